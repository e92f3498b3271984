#include "text/text_system.h"

#include "base/cp932.h"

namespace kivra::text {

TextSystem::TextSystem(FontList fonts, std::unique_ptr<GlyphSource> source, bool cache)
    : fonts_(std::move(fonts)),
      source_(std::move(source)),
      cache_(cache ? std::optional<GlyphCache>(std::in_place) : std::nullopt),
      renderer_(*source_, fonts_, cache_ ? &*cache_ : nullptr) {
  slots_.set_default_font(fonts_.default_font());
}

void TextSystem::use_cache(bool on) {
  if (on && !cache_) cache_.emplace();
  if (!on) cache_.reset();
  renderer_.set_cache(cache_ ? &*cache_ : nullptr);
}

void TextSystem::release() {
  renderer_.release();
  if (cache_) cache_->clear();
}

std::string_view first_character(std::string_view text) {
  if (text.empty()) return {};
  if (cp932::is_lead_byte(static_cast<std::uint8_t>(text[0]))) return text.size() >= 2 ? text.substr(0, 2) : std::string_view();
  return text.substr(0, 1);
}

}  // namespace kivra::text
