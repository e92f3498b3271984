#pragma once
// The answers of a recorded run (--record-input): while it lives, the
// platform's message boxes and dialogs pass every answer the player gives
// on as a line of the input-script format (answer, text, cancel) before
// returning it, so a replay of the record gives the same answers. Made
// before the scripts' commands take the boxes and dialogs; its end puts
// the platform's own ones back.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"

namespace kivra::window {

class AnswerRecording {
public:
  // `write` takes each line; `turn` is the event turn the answer belongs to.
  AnswerRecording(platform::Platform& platform, std::function<void(const std::string&)> write,
                  std::function<std::uint64_t()> turn);
  ~AnswerRecording();
  AnswerRecording(const AnswerRecording&) = delete;
  AnswerRecording& operator=(const AnswerRecording&) = delete;

private:
  class Boxes;
  class Dialogs;
  platform::Platform& platform_;
  Boxes* boxes_ = nullptr;      // owned by the platform while this lives
  Dialogs* dialogs_ = nullptr;
};

}  // namespace kivra::window
