#include "platform/headless/headless_dialogs.h"

#include <iostream>

namespace kivra::platform {

HeadlessDialogs::HeadlessDialogs(std::ostream* out) : out_(out ? out : &std::cerr) {}

std::optional<std::optional<std::string>> HeadlessDialogs::next() {
  if (answers_.empty()) return std::nullopt;
  std::optional<std::string> a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

std::optional<std::string> HeadlessDialogs::input_text(const TextInputRequest& request) {
  std::lock_guard lock(mutex_);
  inputs_.push_back(request);
  std::optional<std::string> answer = next().value_or(request.initial);
  if (!answer) answer = request.initial;  // the input dialog cannot be cancelled
  *out_ << "[input] " << request.caption << "\n" << request.prompt << "\n[answer " << *answer << "]\n";
  out_->flush();
  return answer;
}

std::optional<std::string> HeadlessDialogs::choose_file(const FileChooserRequest& request) {
  std::lock_guard lock(mutex_);
  choosers_.push_back(request);
  std::optional<std::string> answer = next().value_or(std::nullopt);
  *out_ << "[chooser] " << request.title << "\n[answer " << (answer ? *answer : "(cancelled)") << "]\n";
  out_->flush();
  return answer;
}

void HeadlessDialogs::script_answer(std::optional<std::string> answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

std::vector<TextInputRequest> HeadlessDialogs::inputs() const {
  std::lock_guard lock(mutex_);
  return inputs_;
}

std::vector<FileChooserRequest> HeadlessDialogs::choosers() const {
  std::lock_guard lock(mutex_);
  return choosers_;
}

}  // namespace kivra::platform
