#pragma once
// Message boxes: caption, text, buttons and icon in, the chosen button out.
// Texts are code page 932. Answers use the button numbers scripts know
// (1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No); a box with its
// own buttons (the error dialog's "終了"/"編集") answers the id given.
#include <string>
#include <vector>

namespace kivra::platform {

enum class MessageIcon { none, information, question, warning, error };
enum class MessageButtons { ok, ok_cancel, yes_no, yes_no_cancel, custom };

namespace answer {
inline constexpr int ok = 1, cancel = 2, abort = 3, retry = 4, ignore = 5, yes = 6, no = 7;
}

struct CustomButton {
  int id = 0;
  std::string label;  // code page 932
};

struct MessageBoxRequest {
  std::string caption;  // code page 932; empty for none
  std::string text;     // code page 932
  MessageButtons buttons = MessageButtons::ok;
  std::vector<CustomButton> custom;  // buttons when `buttons` is custom
  MessageIcon icon = MessageIcon::none;
  int default_button = 0;  // 0-based position among the buttons
};

// The ids of the buttons of a request, in the order shown.
std::vector<int> button_ids(const MessageBoxRequest& request);
// The answer of the default button (the first when out of range).
int default_answer(const MessageBoxRequest& request);
// The answer when the player presses Escape or closes the box: OK for a
// box with OK only, Cancel where there is one, No for Yes/No (a box that
// can stay open keeps it open instead), the default for custom buttons.
int closed_answer(const MessageBoxRequest& request);
// Whether Escape and the close button may end the box: a Yes/No box has
// no answer meaning "neither", so where it can it stays open.
bool closable(const MessageBoxRequest& request);
// The labels (UTF-8) of those buttons, as the desktop shows them: the
// Japanese names of the standard buttons, or the custom labels.
std::vector<std::string> button_labels_utf8(const MessageBoxRequest& request);

class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;
  // Shows the box and waits for the answer (headless never waits).
  virtual int show(const MessageBoxRequest& request) = 0;
  // Replayed input: the answer of the next box shown. Only headless boxes
  // take it; boxes a player answers refuse.
  virtual bool queue_scripted_answer(int) { return false; }
};

}  // namespace kivra::platform
