/*
 * Answers message boxes without showing them; one mutex covers answers, output and record, so
 * boxes from several threads do not interleave.
 */
#include "platform/headless/headless_message_box.h"

#include <iostream>

#include "base/cp932.h"

namespace kivra::platform {

HeadlessMessageBoxes::HeadlessMessageBoxes(std::ostream* out) : out_(out ? out : &std::cerr) {}

int HeadlessMessageBoxes::show(const MessageBoxRequest& request) {
  std::lock_guard lock(mutex_);
  // Stands only when no scripted answer is queued; scripted ones are used oldest first and not
  // checked against the request.
  int result = default_answer(request);
  if (!answers_.empty()) {
    result = answers_.front();
    answers_.pop_front();
  }
  *out_ << "[message box] " << cp932::to_utf8_lossy(request.caption) << "\n"
        << cp932::to_utf8_lossy(request.text) << "\n[answer " << result << "]\n";
  out_->flush();
  shown_.push_back(request);
  return result;
}

void HeadlessMessageBoxes::script_answer(int answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(answer);
}

std::vector<MessageBoxRequest> HeadlessMessageBoxes::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace kivra::platform
