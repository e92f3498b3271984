#pragma once
// The system clipboard through SDL (needs SDL's video subsystem running).
#include "platform/clipboard.h"

namespace kivra::platform {

class SdlClipboard final : public Clipboard {
public:
  std::optional<std::string> text() override;
  bool set_text(std::string_view utf8) override;
};

}  // namespace kivra::platform
