#include "window/clipboard_commands.h"

#include "base/cp932.h"
#include "vm/core/vm.h"
#include "vm/library/argument_access.h"
#include "window/clipboard_text.h"
#include "window/dialog_text.h"

namespace kivra::window {
namespace {

int put_text(vm::Vm& vm, ClipboardContext& ctx) {
  if (!vm.decode_arguments(vm::Command::clipboard_set)) return -1;
  namespace a = vm::args::clipboard_set;
  const vm::DecodedArguments& args = vm.args();
  if (!args.given(a::on) || !args.given(a::text)) return 0;
  if (ctx.clipboard && ctx.clipboard->set_text(cp932::to_utf8_lossy(args.text(a::text)))) return 0;
  if (ctx.log) ctx.log("clipboard: the text could not be put on the clipboard");
  return -1;
}

int read_text(vm::Vm& vm, ClipboardContext& ctx) {
  if (!vm.decode_arguments(vm::Command::clipboard_get)) return -1;
  namespace a = vm::args::clipboard_get;
  if (!vm.args().given(a::on)) return 0;
  std::optional<std::string> text = ctx.clipboard ? ctx.clipboard->text() : std::nullopt;
  if (!text) return -1;
  const std::string filtered = filter_clipboard_text(to_cp932_dropping(*text));
  if (auto t = vm::library::target_of(vm, a::var)) vm.store_text(t->variable, t->element, filtered);
  return 0;
}

}  // namespace

void install_clipboard_commands(vm::Vm& vm, ClipboardContext& context) {
  vm.bind<&put_text>(vm::Command::clipboard_set, context);
  vm.bind<&read_text>(vm::Command::clipboard_get, context);
}

}  // namespace kivra::window
