#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <iostream>

#include "base/cp932.h"
#include "platform/zenity_message_box.h"

namespace kivra::platform {

namespace {

std::string without_cr(std::string text) {
  std::erase(text, '\r');
  return text;
}

}  // namespace

int SdlMessageBoxes::show(const MessageBoxRequest& request) {
  const char* choice = std::getenv("KIVRA_DIALOGS");
  if (!choice || std::strcmp(choice, "sdl") != 0) {
    if (auto answer = ZenityMessageBoxes().try_show(request)) return *answer;
  }
  const std::vector<int> ids = button_ids(request);
  const int fallback = default_answer(request);
  const std::vector<std::string> labels = button_labels_utf8(request);
  // Escape answers as closing does, except in a Yes/No box, which stays open.
  const int on_escape = closable(request) && request.buttons != MessageButtons::custom ? closed_answer(request) : 0;
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SDL_MessageBoxButtonData b{};
    b.buttonid = ids[i];
    b.text = labels[i].c_str();
    if (ids[i] == fallback) b.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (ids[i] == on_escape) b.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    buttons.push_back(b);
  }
  Uint32 flags = SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  switch (request.icon) {
    case MessageIcon::warning: flags |= SDL_MESSAGEBOX_WARNING; break;
    case MessageIcon::error: flags |= SDL_MESSAGEBOX_ERROR; break;
    case MessageIcon::information:
    case MessageIcon::question: flags |= SDL_MESSAGEBOX_INFORMATION; break;
    case MessageIcon::none: break;
  }
  const std::string caption = cp932::to_utf8_lossy(request.caption);
  const std::string text = without_cr(cp932::to_utf8_lossy(request.text));
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.window = nullptr;
  data.title = caption.c_str();
  data.message = text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int chosen = -1;
  if (SDL_ShowMessageBox(&data, &chosen) != 0) {
    std::cerr << "[message box] " << caption << "\n" << text << "\n";
    return fallback;
  }
  if (chosen < 0) return closed_answer(request);  // closed without a button (SDL cannot refuse that)
  return chosen;
}

}  // namespace kivra::platform
