#pragma once
// Message boxes through SDL_ShowMessageBox. When SDL cannot show one, the
// text goes to stderr and the default button answers, so a box never hangs
// a run that has no display.
#include "platform/message_box.h"

namespace kivra::platform {

class SdlMessageBoxes final : public MessageBoxes {
public:
  int show(const MessageBoxRequest& request) override;
};

}  // namespace kivra::platform
