#pragma once
// The message and input command (slot 10): a modal message box with OK,
// OK/Cancel, Yes/No or Yes/No/Cancel, a default button and an icon, or the
// one-line input dialog; the pressed button comes back as 1 (OK, Yes),
// 2 (Cancel beside OK, or No) or 3 (Cancel beside Yes and No).
#include <functional>

#include "platform/dialogs.h"
#include "platform/message_box.h"

namespace kivra::vm {
class Vm;
}

namespace kivra::window {

struct DialogContext {
  platform::MessageBoxes* boxes = nullptr;  // null: every box answers its default button
  platform::Dialogs* dialogs = nullptr;     // null: the input dialog cannot be shown
  // Takes the input dialog when `dialogs` has none (the engine-drawn box).
  platform::Dialogs* drawn_input = nullptr;
  std::function<void()> show_cursor;        // before a box opens
  std::function<void()> modal_closed;       // after it closed: re-base the frame pacing
};

// The result number of a box's answer (platform::answer ids).
int message_result(platform::MessageButtons buttons, int answer);

void install_dialog_commands(vm::Vm& vm, DialogContext& context);

}  // namespace kivra::window
