#include "window/input_box_editor.h"

#include <algorithm>

#include "base/cp932.h"
#include "window/dialog_text.h"

namespace kivra::window {

BoxKey box_key(int virtual_key) {
  switch (virtual_key) {
    case 0x08: return BoxKey::backspace;
    case 0x2E: return BoxKey::erase_forward;  // Delete
    case 0x25: return BoxKey::left;
    case 0x27: return BoxKey::right;
    case 0x24: return BoxKey::home;
    case 0x23: return BoxKey::end;
    case 0x0D: return BoxKey::confirm;  // Enter (the keypad's too)
    default: return BoxKey::none;
  }
}

InputBoxEditor::InputBoxEditor(std::string_view initial_cp932, int max_chars)
    : text_(cut_input(initial_cp932, max_chars)), max_chars_(max_chars) {
  index();
  caret_ = text_.size();
}

void InputBoxEditor::index() {
  starts_.clear();
  for (std::size_t i = 0; i < text_.size(); i += cp932::char_bytes(text_, i)) starts_.push_back(i);
}

bool InputBoxEditor::fits(std::size_t bytes) const {
  if (max_chars_ > 0 && characters() >= max_chars_) return false;
  return text_.size() + bytes <= kInputTextBytes;
}

bool InputBoxEditor::type(std::string_view utf8) {
  const std::string typed = to_cp932_dropping(utf8);
  bool any = false;
  for (std::size_t i = 0; i < typed.size();) {
    const std::size_t n = cp932::char_bytes(typed, i);
    if (static_cast<unsigned char>(typed[i]) < 0x20) {  // a one-line field holds no control characters
      i += n;
      continue;
    }
    if (!fits(n)) break;
    text_.insert(caret_, typed, i, n);
    caret_ += n;
    i += n;
    index();
    any = true;
  }
  return any;
}

void InputBoxEditor::compose(std::string_view utf8) { composition_ = to_cp932_dropping(utf8); }

bool InputBoxEditor::key(BoxKey k) {
  if (!composition_.empty()) return false;  // the input method's keys
  // The caret's character number (characters() when it is at the end).
  const std::size_t at = static_cast<std::size_t>(std::find(starts_.begin(), starts_.end(), caret_) - starts_.begin());
  auto end_of = [&](std::size_t i) { return i + 1 < starts_.size() ? starts_[i + 1] : text_.size(); };
  switch (k) {
    case BoxKey::confirm: return true;
    case BoxKey::backspace:
      if (at == 0) break;
      caret_ = starts_[at - 1];
      text_.erase(caret_, end_of(at - 1) - caret_);
      index();
      break;
    case BoxKey::erase_forward:
      if (at >= starts_.size()) break;
      text_.erase(caret_, end_of(at) - caret_);
      index();
      break;
    case BoxKey::left:
      if (at > 0) caret_ = starts_[at - 1];
      break;
    case BoxKey::right:
      if (at < starts_.size()) caret_ = end_of(at);
      break;
    case BoxKey::home: caret_ = 0; break;
    case BoxKey::end: caret_ = text_.size(); break;
    case BoxKey::none: break;
  }
  return false;
}

}  // namespace kivra::window
