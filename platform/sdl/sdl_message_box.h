#pragma once
// Message boxes of windowed runs where GTK cannot show them: zenity when it
// is installed (unless KIVRA_DIALOGS=sdl), else SDL_ShowMessageBox. When
// neither can show one, the text goes to stderr and the default button
// answers. Call from the main thread.
#include "platform/message_box.h"

namespace kivra::platform {

class SdlMessageBoxes final : public MessageBoxes {
public:
  int show(const MessageBoxRequest& request) override;
};

}  // namespace kivra::platform
