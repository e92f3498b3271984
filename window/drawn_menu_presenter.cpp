#include "window/drawn_menu_presenter.h"

#include <cstring>

#include "base/report.h"

namespace kivra::window {
namespace {

using platform::EventType;

// A menu without glyphs still works: every character is 8 wide and blank.
struct NoGlyphs final : MenuGlyphs {
  int advance(std::string_view) override { return 8; }
  void draw(graphics::PixelBuffer&, std::string_view, int, int, std::uint32_t) override {}
};

void copy_rows(std::uint8_t* to, const std::uint8_t* from, int width, int height) {
  std::memcpy(to, from, static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

}  // namespace

MenuMeasure DrawnMenuPresenter::measure() {
  return [this](std::string_view text) {
    MenuGlyphs* g = host_.glyphs ? host_.glyphs() : nullptr;
    NoGlyphs none;
    return menu_text_width(g ? *g : none, text);
  };
}

std::uint32_t DrawnMenuPresenter::track(const BuiltMenuSet& set, int menu, MenuPoint at) {
  platform::Window* w = host_.window ? host_.window() : nullptr;
  if (!w) return 0;
  const platform::Size size = w->size();
  MenuTracker tracker(set, metrics_, measure(), size.width, size.height);
  tracker.open_popup(menu, at.x, at.y);
  return run(set, tracker, *w).value_or(0);
}

std::optional<std::uint32_t> DrawnMenuPresenter::track_bar(int x, int y) {
  platform::Window* w = host_.window ? host_.window() : nullptr;
  if (!w || inset() == 0) return std::nullopt;
  const platform::Size size = w->size();
  MenuTracker tracker(bar_, metrics_, measure(), size.width, size.height);
  if (!tracker.open_bar(x, y)) return std::nullopt;
  return run(bar_, tracker, *w);
}

void DrawnMenuPresenter::set_menu_bar(const BuiltMenuSet& set) { bar_ = set; }

void DrawnMenuPresenter::draw_bar(platform::Surface s) {
  if (s.empty() || inset() == 0) return;
  RecordingReporter quiet;
  auto strip = graphics::PixelBuffer::allocate(s.width, std::min(s.height, inset()), quiet);
  if (!strip) return;
  NoGlyphs none;
  MenuGlyphs* g = host_.glyphs ? host_.glyphs() : nullptr;
  paint_menu_bar(*strip, bar_.menus[0], layout_menu_bar(bar_.menus[0], s.width, metrics_, measure()), -1,
                 g ? *g : none, metrics_);
  copy_rows(s.pixels, strip->data(), strip->width(), strip->height());
}

std::optional<std::uint32_t> DrawnMenuPresenter::run(const BuiltMenuSet& set, MenuTracker& tracker,
                                                     platform::Window& w) {
  const platform::Size size = w.size();
  platform::Surface shown = w.current_surface();
  if (shown.empty() || shown.width != size.width || shown.height != size.height) shown = w.surface(size.width, size.height);
  if (shown.empty()) return std::nullopt;
  RecordingReporter quiet;
  auto kept = graphics::PixelBuffer::allocate(shown.width, shown.height, quiet);
  auto picture = graphics::PixelBuffer::allocate(shown.width, shown.height, quiet);
  if (!kept || !picture) return std::nullopt;
  copy_rows(kept->data(), shown.pixels, shown.width, shown.height);
  NoGlyphs none;
  bool changed = true;
  bool gone = false;  // the window changed under the menu: nothing more is drawn
  while (!tracker.finished()) {
    if (changed) {
      copy_rows(picture->data(), kept->data(), kept->width(), kept->height());
      MenuGlyphs* g = host_.glyphs ? host_.glyphs() : nullptr;
      paint_tracker(*picture, set, tracker, g ? *g : none, metrics_);
      const platform::Surface out = w.surface(kept->width(), kept->height());
      if (out.empty()) break;
      copy_rows(out.pixels, picture->data(), picture->width(), picture->height());
      w.present_surface();
      changed = false;
    }
    const std::vector<platform::Event> events = host_.poll ? host_.poll() : std::vector<platform::Event>{};
    for (const platform::Event& e : events) {
      const bool request = e.type == EventType::quit || e.type == EventType::close_request;
      // Once the menu has ended, only what the engine must still hear counts.
      if (gone || tracker.finished()) {
        if (request && host_.pass_on) host_.pass_on(e);
        continue;
      }
      if (e.window != 0 && e.window != w.id() && e.type != EventType::quit) continue;
      switch (e.type) {
        case EventType::mouse_move: tracker.move(e.x, e.y); break;
        // Left and right buttons both work a menu (the right, for a popup opened by a right click).
        case EventType::mouse_button_down:
          if (e.button == 1 || e.button == 2) tracker.press(e.x, e.y);
          break;
        case EventType::mouse_button_up:
          if (e.button == 1 || e.button == 2) tracker.release(e.x, e.y);
          break;
        case EventType::key_down: tracker.key(e.key); break;
        case EventType::quit:
        case EventType::close_request:
          if (host_.pass_on) host_.pass_on(e);
          gone = true;
          break;
        case EventType::focus_lost:
        case EventType::resized:
        case EventType::minimised:
        case EventType::hidden: gone = true; break;
        case EventType::exposed: break;  // drawn and shown again below
        default: continue;
      }
      changed = true;
    }
    if (gone) break;
    if (!changed && host_.idle) host_.idle();
  }
  // The window shows its own picture again.
  if (!gone) {
    const platform::Surface out = w.surface(kept->width(), kept->height());
    if (!out.empty()) {
      copy_rows(out.pixels, kept->data(), kept->width(), kept->height());
      w.present_surface();
    }
  }
  return tracker.finished() ? tracker.choice() : std::nullopt;
}

}  // namespace kivra::window
