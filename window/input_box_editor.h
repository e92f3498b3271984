#pragma once
// The editing behind the engine-drawn input box, apart from any window: a
// one-line code page 932 text with a caret, typed into from the desktop's
// UTF-8 text input. Characters code page 932 cannot hold are dropped; the
// text never grows past its character limit (when above 0) or the 4095
// bytes a script text takes, and always ends at a character boundary. The
// input method's pending composition is shown at the caret but is not part
// of the text until the input method commits it; while it is pending, the
// editing keys belong to the input method. There is no cancel: only Enter
// (or the box's OK) ends the box.
#include <string>
#include <string_view>
#include <vector>

namespace kivra::window {

enum class BoxKey { none, backspace, erase_forward, left, right, home, end, confirm };

// The box's meaning of a virtual-key code (Escape and the rest: none).
BoxKey box_key(int virtual_key);

class InputBoxEditor {
public:
  InputBoxEditor(std::string_view initial_cp932, int max_chars);

  // Inserts at the caret as much of the text as fits, character by
  // character; true when anything was inserted.
  bool type(std::string_view utf8);
  // The input method's pending text (empty: none pending).
  void compose(std::string_view utf8);
  // True when the key confirms the box.
  bool key(BoxKey k);

  const std::string& text() const { return text_; }         // code page 932
  const std::string& composition() const { return composition_; }  // code page 932
  std::size_t caret() const { return caret_; }               // byte offset into text()
  int characters() const { return static_cast<int>(starts_.size()); }

private:
  void index();  // the byte offset each character starts at
  bool fits(std::size_t bytes) const;

  std::string text_, composition_;
  std::size_t caret_ = 0;
  int max_chars_ = 0;
  std::vector<std::size_t> starts_;
};

}  // namespace kivra::window
