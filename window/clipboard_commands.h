#pragma once
// The clipboard commands: slot 5 puts a text on the system clipboard, slot 6
// reads the clipboard's text (filtered as clipboard_text.h says) into a
// variable. The desktop's text is UTF-8; scripts see code page 932, without
// the characters it cannot hold. A write the clipboard refuses is logged and
// ends the command with -1, like a read that finds no text.
#include <functional>
#include <string_view>

#include "platform/clipboard.h"

namespace kivra::vm {
class Vm;
}

namespace kivra::window {

struct ClipboardContext {
  platform::Clipboard* clipboard = nullptr;  // null: no clipboard (writes fail, reads find nothing)
  std::function<void(std::string_view)> log;  // one line, UTF-8
};

void install_clipboard_commands(vm::Vm& vm, ClipboardContext& context);

}  // namespace kivra::window
