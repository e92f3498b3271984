#pragma once
// The system's fonts through fontconfig: one entry per family name (a
// family known under several names, such as "IPAGothic" and "IPAゴシック",
// is listed under each), Japanese when the font covers "ja", fixed pitch
// for monospaced and dual-width spacing.
#include "text/font_list.h"

namespace kivra::text {

class FontconfigFonts final : public FontEnumerator {
public:
  std::vector<FontEntry> fonts() override;
};

}  // namespace kivra::text
