#include "platform/sdl/sdl_clipboard.h"

#include <SDL.h>

namespace kivra::platform {

std::optional<std::string> SdlClipboard::text() {
  if (!SDL_HasClipboardText()) return std::nullopt;
  char* t = SDL_GetClipboardText();
  if (!t) return std::nullopt;
  std::string out(t);
  SDL_free(t);
  return out;
}

bool SdlClipboard::set_text(std::string_view utf8) {
  const std::string copy(utf8);  // NUL-terminated
  return SDL_SetClipboardText(copy.c_str()) == 0;
}

}  // namespace kivra::platform
