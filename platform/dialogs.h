#pragma once
// Dialogs beyond message boxes: the one-line text input and the file and
// folder choosers. Texts in and out are UTF-8 (the callers convert from and
// to code page 932) and are only ever shown as plain text. An answer of
// nullopt means the dialog was cancelled or could not be shown; available()
// says which.
#include <cstddef>
#include <optional>
#include <string>

namespace kivra::platform {

struct TextInputRequest {
  std::string caption;   // window title
  std::string prompt;    // the text above the field
  std::string initial;   // the field's first contents
  int max_chars = 0;     // above 0: at most this many characters may be typed
  // Above 0: the text, in code page 932, holds at most this many bytes, and
  // only characters code page 932 has can be typed.
  std::size_t max_cp932_bytes = 0;
};

struct FileChooserRequest {
  enum class Kind { save_file, folder };
  Kind kind = Kind::save_file;
  std::string title;
  std::string initial;       // save_file: a file name or path; folder: a folder
  std::string filter_name;   // save_file: "PNG File(*.png)"
  std::string pattern;       // save_file: "*.png"
};

class Dialogs {
public:
  virtual ~Dialogs() = default;
  // False when this backend has no dialogs to show (every answer nullopt).
  virtual bool available() const = 0;
  // Modal; the input dialog has no cancel: nullopt only when it cannot be shown.
  virtual std::optional<std::string> input_text(const TextInputRequest& request) = 0;
  virtual std::optional<std::string> choose_file(const FileChooserRequest& request) = 0;
  // Replayed input: the answer of the next dialog (nothing: cancelled). Only
  // headless dialogs take it.
  virtual bool queue_scripted_answer(std::optional<std::string>) { return false; }
};

// A backend without dialogs.
class NoDialogs final : public Dialogs {
public:
  bool available() const override { return false; }
  std::optional<std::string> input_text(const TextInputRequest&) override { return std::nullopt; }
  std::optional<std::string> choose_file(const FileChooserRequest&) override { return std::nullopt; }
};

}  // namespace kivra::platform
