#include "window/dialog_commands.h"

#include "base/cp932.h"
#include "vm/core/vm.h"
#include "vm/library/argument_access.h"
#include "window/dialog_text.h"

namespace kivra::window {
namespace {

namespace a = vm::args::message_box;
using platform::MessageButtons;

MessageButtons buttons_of(const vm::DecodedArguments& args) {
  if (args.given(a::yes_no_cancel)) return MessageButtons::yes_no_cancel;
  if (args.given(a::yes_no)) return MessageButtons::yes_no;
  if (args.given(a::ok_cancel)) return MessageButtons::ok_cancel;
  return MessageButtons::ok;
}

platform::MessageIcon icon_of(std::int64_t v) {
  switch (v) {
    case 1: return platform::MessageIcon::information;
    case 2: return platform::MessageIcon::question;
    case 3: return platform::MessageIcon::warning;
    case 4: return platform::MessageIcon::error;
    default: return platform::MessageIcon::none;
  }
}

// An integer or real element takes the number; a text element reports.
void store_result(vm::Vm& vm, const std::optional<vm::library::Target>& t, int result) {
  if (t) vm.store_integer(t->variable, t->element, result);
}

class ScopedModal {
public:
  explicit ScopedModal(DialogContext& ctx) : ctx_(ctx) {
    if (ctx_.show_cursor) ctx_.show_cursor();
  }
  ~ScopedModal() {
    if (ctx_.modal_closed) ctx_.modal_closed();
  }
  ScopedModal(const ScopedModal&) = delete;
  ScopedModal& operator=(const ScopedModal&) = delete;

private:
  DialogContext& ctx_;
};

int message_and_input(vm::Vm& vm, DialogContext& ctx) {
  if (!vm.decode_arguments(vm::Command::message_box)) return -1;
  const vm::DecodedArguments& args = vm.args();
  const std::string caption(args.text(a::caption)), text(args.text(a::text)), initial(args.text(a::initial));
  const auto text_target = vm::library::target_of(vm, a::text_var);
  const auto result_target = vm::library::target_of(vm, a::result_var);
  if (args.given(a::quiet)) return 0;

  if (args.given(a::input)) {
    platform::Dialogs* dialogs = ctx.dialogs && ctx.dialogs->available() ? ctx.dialogs : ctx.drawn_input;
    if (!dialogs || !dialogs->available()) return -1;
    platform::TextInputRequest r;
    r.caption = cp932::to_utf8_lossy(caption);
    r.prompt = cp932::to_utf8_lossy(text);
    r.initial = cp932::to_utf8_lossy(initial);
    const std::int64_t limit = args.integer(a::max_chars);
    r.max_chars = limit > 0 ? static_cast<int>(std::min<std::int64_t>(limit, kInputTextBytes)) : 0;
    r.max_cp932_bytes = kInputTextBytes;
    std::optional<std::string> answer;
    {
      ScopedModal modal(ctx);
      answer = dialogs->input_text(r);
    }
    if (!answer) return -1;
    store_result(vm, result_target, 1);
    if (text_target) vm.store_text(text_target->variable, text_target->element, cut_input(to_cp932_dropping(*answer), r.max_chars));
    return 0;
  }

  platform::MessageBoxRequest r;
  r.caption = caption;
  r.text = text;
  r.buttons = buttons_of(args);
  r.icon = icon_of(args.integer(a::icon));
  const std::int64_t def = args.integer(a::default_button, 1);
  const std::size_t count = platform::button_ids(r).size();
  r.default_button = def >= 1 && static_cast<std::size_t>(def) <= count ? static_cast<int>(def - 1) : 0;
  int answer = platform::default_answer(r);
  if (ctx.boxes) {
    ScopedModal modal(ctx);
    answer = ctx.boxes->show(r);
  }
  store_result(vm, result_target, message_result(r.buttons, answer));
  return 0;
}

}  // namespace

int message_result(MessageButtons buttons, int answer) {
  switch (answer) {
    case platform::answer::yes:
    case platform::answer::ok: return 1;
    case platform::answer::no: return 2;
    case platform::answer::cancel: return buttons == MessageButtons::yes_no_cancel ? 3 : 2;
    default: return 1;
  }
}

void install_dialog_commands(vm::Vm& vm, DialogContext& context) {
  vm.bind<&message_and_input>(vm::Command::message_box, context);
}

}  // namespace kivra::window
