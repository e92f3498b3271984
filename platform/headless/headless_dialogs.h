#pragma once
// Dialogs without a display: each request is kept for tests, printed to the
// given stream (UTF-8), and answered at once with the next scripted answer.
// Without one, the input dialog confirms its initial text and a file chooser
// is cancelled. A scripted nullopt cancels a chooser.
#include <deque>
#include <iosfwd>
#include <mutex>
#include <vector>

#include "platform/dialogs.h"

namespace kivra::platform {

class HeadlessDialogs final : public Dialogs {
public:
  explicit HeadlessDialogs(std::ostream* out = nullptr);  // nullptr: stderr
  bool available() const override { return true; }
  std::optional<std::string> input_text(const TextInputRequest& request) override;
  std::optional<std::string> choose_file(const FileChooserRequest& request) override;

  void script_answer(std::optional<std::string> answer);
  bool queue_scripted_answer(std::optional<std::string> answer) override {
    script_answer(std::move(answer));
    return true;
  }
  std::vector<TextInputRequest> inputs() const;
  std::vector<FileChooserRequest> choosers() const;

private:
  std::optional<std::optional<std::string>> next();

  std::ostream* out_;
  mutable std::mutex mutex_;
  std::deque<std::optional<std::string>> answers_;
  std::vector<TextInputRequest> inputs_;
  std::vector<FileChooserRequest> choosers_;
};

}  // namespace kivra::platform
