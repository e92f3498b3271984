#pragma once
// The system clipboard's plain text, in UTF-8.
#include <optional>
#include <string>
#include <string_view>

namespace kivra::platform {

class Clipboard {
public:
  virtual ~Clipboard() = default;
  // nullopt when the clipboard holds no text (or cannot be read).
  virtual std::optional<std::string> text() = 0;
  // False when the text could not be put on the clipboard.
  virtual bool set_text(std::string_view utf8) = 0;
};

// The headless clipboard: a text in memory; a test may make writes fail.
class MemoryClipboard final : public Clipboard {
public:
  std::optional<std::string> text() override { return text_; }
  bool set_text(std::string_view utf8) override {
    if (refuse_writes) return false;
    text_ = std::string(utf8);
    return true;
  }
  void clear() { text_.reset(); }
  bool refuse_writes = false;

private:
  std::optional<std::string> text_;
};

}  // namespace kivra::platform
