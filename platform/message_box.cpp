#include "platform/message_box.h"

#include "base/cp932.h"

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

int closed_answer(const MessageBoxRequest& request) {
  switch (request.buttons) {
    case MessageButtons::ok: return answer::ok;
    case MessageButtons::ok_cancel:
    case MessageButtons::yes_no_cancel: return answer::cancel;
    case MessageButtons::yes_no: return answer::no;
    case MessageButtons::custom: break;
  }
  return default_answer(request);
}

bool closable(const MessageBoxRequest& request) { return request.buttons != MessageButtons::yes_no; }

std::vector<std::string> button_labels_utf8(const MessageBoxRequest& request) {
  auto standard = [](int id) -> std::string {
    switch (id) {
      case answer::cancel: return "キャンセル";
      case answer::abort: return "中止";
      case answer::retry: return "再試行";
      case answer::ignore: return "無視";
      case answer::yes: return "はい";
      case answer::no: return "いいえ";
      default: return "OK";
    }
  };
  std::vector<std::string> out;
  const auto ids = button_ids(request);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    // A custom request without buttons still has one id, the OK added by button_ids; the index
    // check then avoids reading request.custom[0] and the label becomes "OK".
    if (request.buttons == MessageButtons::custom && i < request.custom.size())
      out.push_back(cp932::to_utf8_lossy(request.custom[i].label));
    else
      out.push_back(standard(ids[i]));
  }
  return out;
}

}  // namespace kivra::platform
