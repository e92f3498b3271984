#pragma once
// Scripted input: a small text format that gives, per event turn, the
// platform events that arrive and the clock reading, so a run can be
// replayed frame for frame (--input-script) and a real run recorded in the
// same format (--record-input). One line per item; a line starting with '#' is a comment:
//
//   TURN clock MS              the millisecond clock at that turn
//   TURN key_down KEY          KEY: a virtual-key code, a letter or digit,
//   TURN key_up KEY              or a name (escape, return, space, tab, ...)
//   TURN mouse_move X Y        client coordinates of window 0
//   TURN mouse_down BUTTON X Y BUTTON: 1 left, 2 right, 4 middle, 5, 6 extra
//   TURN mouse_up BUTTON X Y
//   TURN wheel NOTCHES         +1 forward, -1 backward (120 per notch inside)
//   TURN touch
//   TURN resize W H            the client area is now W x H
//   TURN drop PATH             a file or folder dropped on the window
//   TURN focus_lost | focus_gained | minimise | maximise | restore | close | quit
//   TURN close N               the close box of window N (0 main, 1-3 sub-windows)
//   TURN answer N              the next message box is answered N (1 OK, 2 cancel, 6 yes, 7 no)
//   TURN text TEXT             the next input dialog or file chooser gives TEXT (UTF-8)
//   TURN text_escaped TEXT     the same, TEXT with \\ \n \r \t and \s (a space) escaped
//   TURN cancel                the next input dialog or file chooser is cancelled
//   TURN display_modes MODE... the display lists these modes from then on
//                              (MODE: WxHxBITS or WxHxBITS@HZ; none: an empty list)
//   TURN refuse_display_mode [N]  the next N (default 1) display mode changes fail
//   TURN tray_menu ID          the notification icon's menu is opened and item ID
//                              chosen (0: closed without a choice)
//   TURN tray_click            a left click on the notification icon
//
// An event's window is a window number (0-3), not the platform's window id:
// the engine turns one into the other when it replays or records.
//
// Turn N is the N-th event pump: the one before frame N, as long as the
// game is not paused (a paused game pumps while its frame waits, and each
// of those pumps is a turn of its own). Turn 0 is start-up, before the
// first pump: it takes only answers, for the boxes start-up shows.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tray_icon.h"
#include "platform/window.h"

namespace kivra::window {

struct InputScriptTurn {
  std::optional<std::uint32_t> clock_ms;
  std::vector<platform::Event> events;
  std::vector<int> box_answers;                           // message boxes, in order
  std::vector<std::optional<std::string>> dialog_answers;  // input dialogs and choosers
  std::optional<std::vector<platform::DisplayMode>> display_modes;  // the display's list from this turn on
  int display_mode_refusals = 0;                           // mode changes the display refuses from now
  std::vector<platform::TrayEvent> tray;                   // the notification icon, in order
};

struct InputScript {
  std::map<std::uint64_t, InputScriptTurn> turns;
};

struct InputScriptResult {
  InputScript script;
  std::string error;  // "line 3: ..." when the text is not understood
};

InputScriptResult parse_input_script(std::string_view text);
// The lines of one event (empty when the format has no such event).
std::string input_script_line(std::uint64_t turn, const platform::Event& event);
std::string input_script_clock_line(std::uint64_t turn, std::uint32_t ms);
// The line of a message box's answer, and of an input dialog's or file
// chooser's (nothing: cancelled); texts a plain line would change are escaped.
std::string input_script_answer_line(std::uint64_t turn, int answer);
std::string input_script_dialog_line(std::uint64_t turn, const std::optional<std::string>& text);
// A key name or number to its virtual-key code; 0 when unknown.
int virtual_key_from_name(std::string_view name);

}  // namespace kivra::window
