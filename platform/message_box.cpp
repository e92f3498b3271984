#include "platform/message_box.h"

namespace kivra::platform {

std::vector<int> button_ids(const MessageBoxRequest& request) {
  switch (request.buttons) {
    case MessageButtons::ok: return {answer::ok};
    case MessageButtons::ok_cancel: return {answer::ok, answer::cancel};
    case MessageButtons::yes_no: return {answer::yes, answer::no};
    case MessageButtons::yes_no_cancel: return {answer::yes, answer::no, answer::cancel};
    case MessageButtons::custom: {
      std::vector<int> ids;
      for (const auto& b : request.custom) ids.push_back(b.id);
      if (ids.empty()) ids.push_back(answer::ok);
      return ids;
    }
  }
  return {answer::ok};
}

int default_answer(const MessageBoxRequest& request) {
  auto ids = button_ids(request);
  if (request.default_button < 0 || static_cast<std::size_t>(request.default_button) >= ids.size())
    return ids.front();
  return ids[static_cast<std::size_t>(request.default_button)];
}

}  // namespace kivra::platform
