#include "engine/drawn_input_box.h"

#include <algorithm>

#include "base/cp932.h"
#include "engine/engine.h"
#include "platform/virtual_keys.h"
#include "window/dialog_text.h"

namespace kivra::engine {
namespace {

constexpr std::uint32_t kTurnMs = 16;  // one drawing turn, about a frame
constexpr std::uint32_t kCaretBlinkMs = 530;

}  // namespace

InputBoxSession::InputBoxSession(platform::Window& window, text::TextSystem& text,
                                 const platform::TextInputRequest& request)
    : window_(window),
      painter_(text),
      editor_(window::to_cp932_dropping(request.initial), request.max_chars),
      caption_(window::to_cp932_dropping(request.caption)) {
  platform::Surface shown = window.current_surface();
  if (shown.empty()) {  // before the first frame: over black
    const platform::Size size = window.size();
    if (size.width > 0 && size.height > 0) shown = window.surface(size.width, size.height);
  }
  if (shown.empty()) return;
  width_ = shown.width, height_ = shown.height;
  backdrop_.assign(shown.pixels, shown.pixels + static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4);
  layout_ = painter_.layout(width_, height_, window::to_cp932_dropping(request.prompt));
}

bool InputBoxSession::turn(const std::vector<platform::Event>& events, bool caret_shown) {
  for (const platform::Event& e : events) {
    if (done_) break;
    switch (e.type) {
      case platform::EventType::text_input: editor_.type(e.text); break;
      case platform::EventType::text_editing: editor_.compose(e.text); break;
      case platform::EventType::key_down:
        if (e.key == 'V' && control_held && control_held() && clipboard_text && editor_.composition().empty()) {
          if (auto pasted = clipboard_text()) editor_.type(*pasted);
          break;
        }
        done_ = editor_.key(window::box_key(e.key));
        break;
      case platform::EventType::mouse_button_down:
        done_ = e.button == 1 && layout_.ok.contains(e.x, e.y) && editor_.composition().empty();
        break;
      default: break;  // close requests too: the box cannot be closed
    }
  }
  if (done_ || !ready()) return done_;
  platform::Surface s = window_.surface(width_, height_);
  if (s.empty()) return done_;
  std::copy(backdrop_.begin(), backdrop_.end(), s.pixels);
  painter_.paint(s, layout_, caption_, editor_, caret_shown);
  window_.present_surface();
  return false;
}

void InputBoxSession::finish() {
  if (!ready()) return;
  platform::Surface s = window_.surface(width_, height_);
  if (s.empty()) return;
  std::copy(backdrop_.begin(), backdrop_.end(), s.pixels);
  window_.present_surface();
}

std::string InputBoxSession::answer() const { return cp932::to_utf8_lossy(editor_.text()); }

DrawnInputBox::DrawnInputBox(Engine& engine, std::function<text::TextSystem*()> text)
    : engine_(engine), text_(std::move(text)) {}

bool DrawnInputBox::available() const {
  platform::Window* w = engine_.main_window();
  return w && engine_.platform().windows && text_ && text_();
}

std::optional<std::string> DrawnInputBox::input_text(const platform::TextInputRequest& request) {
  if (!available()) return std::nullopt;
  platform::Platform& p = engine_.platform();
  platform::Window& window = *engine_.main_window();
  InputBoxSession box(window, *text_(), request);
  if (!box.ready()) return std::nullopt;
  if (!window.visible()) window.show();  // asked before the first frame showed it
  if (p.clipboard) box.clipboard_text = [&p] { return p.clipboard->text(); };
  box.control_held = [&p] { return (p.windows->keyboard_state()[platform::vk::control] & 0x80) != 0; };
  const BoxRect& field = box.layout().field;
  p.windows->set_text_input_area(field.x, field.y, field.width, field.height);
  p.windows->set_text_input(true);
  const std::uint32_t opened = p.clock->now_ms();
  for (;;) {
    std::vector<platform::Event> events = platform::poll_platform_events(p);
    const bool quit = std::any_of(events.begin(), events.end(),
                                  [](const platform::Event& e) { return e.type == platform::EventType::quit; });
    if (quit) engine_.request_close();
    const bool caret = ((p.clock->now_ms() - opened) / kCaretBlinkMs) % 2 == 0;
    if (box.turn(events, caret) || engine_.quit_requested.load()) break;
    p.clock->sleep_ms(kTurnMs);
  }
  p.windows->set_text_input(false);
  box.finish();
  return box.answer();
}

}  // namespace kivra::engine
