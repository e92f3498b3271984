#pragma once
// Message boxes without a display: each request is printed (caption and
// text converted to UTF-8) to the given stream, kept for tests, and answered
// at once with the next scripted answer or else the default button.
#include <deque>
#include <iosfwd>
#include <mutex>

#include "platform/message_box.h"

namespace kivra::platform {

class HeadlessMessageBoxes final : public MessageBoxes {
public:
  explicit HeadlessMessageBoxes(std::ostream* out = nullptr);  // nullptr: stderr
  int show(const MessageBoxRequest& request) override;

  void script_answer(int answer);
  bool queue_scripted_answer(int answer) override {
    script_answer(answer);
    return true;
  }
  std::vector<MessageBoxRequest> shown() const;

private:
  std::ostream* out_;
  mutable std::mutex mutex_;
  std::deque<int> answers_;
  std::vector<MessageBoxRequest> shown_;
};

}  // namespace kivra::platform
