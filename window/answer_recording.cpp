#include "window/answer_recording.h"

#include <utility>

#include "window/input_script.h"

namespace kivra::window {

namespace {

struct Sink {
  std::function<void(const std::string&)> write;
  std::function<std::uint64_t()> turn;
};

}  // namespace

class AnswerRecording::Boxes final : public platform::MessageBoxes {
public:
  Boxes(std::unique_ptr<platform::MessageBoxes> inner, Sink sink) : inner_(std::move(inner)), sink_(std::move(sink)) {}
  int show(const platform::MessageBoxRequest& request) override {
    const int answer = inner_->show(request);
    sink_.write(input_script_answer_line(sink_.turn(), answer));
    return answer;
  }
  bool queue_scripted_answer(int answer) override { return inner_->queue_scripted_answer(answer); }
  std::unique_ptr<platform::MessageBoxes> release() { return std::move(inner_); }

private:
  std::unique_ptr<platform::MessageBoxes> inner_;
  Sink sink_;
};

class AnswerRecording::Dialogs final : public platform::Dialogs {
public:
  Dialogs(std::unique_ptr<platform::Dialogs> inner, Sink sink) : inner_(std::move(inner)), sink_(std::move(sink)) {}
  bool available() const override { return inner_->available(); }
  std::optional<std::string> input_text(const platform::TextInputRequest& request) override {
    return told(inner_->input_text(request));
  }
  std::optional<std::string> choose_file(const platform::FileChooserRequest& request) override {
    return told(inner_->choose_file(request));
  }
  bool queue_scripted_answer(std::optional<std::string> answer) override {
    return inner_->queue_scripted_answer(std::move(answer));
  }
  std::unique_ptr<platform::Dialogs> release() { return std::move(inner_); }

private:
  std::optional<std::string> told(std::optional<std::string> answer) {
    sink_.write(input_script_dialog_line(sink_.turn(), answer));
    return answer;
  }
  std::unique_ptr<platform::Dialogs> inner_;
  Sink sink_;
};

AnswerRecording::AnswerRecording(platform::Platform& platform, std::function<void(const std::string&)> write,
                                 std::function<std::uint64_t()> turn)
    : platform_(platform) {
  const Sink sink{std::move(write), std::move(turn)};
  if (platform_.message_boxes) {
    auto boxes = std::make_unique<Boxes>(std::move(platform_.message_boxes), sink);
    boxes_ = boxes.get();
    platform_.message_boxes = std::move(boxes);
  }
  if (platform_.dialogs) {
    auto dialogs = std::make_unique<Dialogs>(std::move(platform_.dialogs), sink);
    dialogs_ = dialogs.get();
    platform_.dialogs = std::move(dialogs);
  }
}

AnswerRecording::~AnswerRecording() {
  // Only while the platform still holds ours (nobody replaced them since).
  if (boxes_ && platform_.message_boxes.get() == boxes_) platform_.message_boxes = boxes_->release();
  if (dialogs_ && platform_.dialogs.get() == dialogs_) platform_.dialogs = dialogs_->release();
}

}  // namespace kivra::window
