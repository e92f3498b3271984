#include "engine/modules/text_module.h"

#include "base/cp932.h"
#include "engine/engine.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/worker_pool_module.h"
#include "text/fontconfig_fonts.h"
#include "text/freetype_source.h"
#include "text/text_commands.h"

namespace kivra::engine {

void TextModule::bind(ModuleBinder& b) {
  b.commands([this](vm::Vm& vm) { install_commands(vm); });
  b.shutdown(ShutdownStepId::release_text_and_caches, [this] {
    if (text_) text_->release();
  });
}

void TextModule::install_commands(vm::Vm& vm) {
  std::vector<std::string> problems;
  const auto aliases = text::parse_face_aliases(engine_.settings().font_aliases, problems);
  for (const std::string& p : problems) engine_.diagnostics() << "kivra: warning: " << p << "\n";
  text::FontconfigFonts system_fonts;
  text::FontList fonts = text::FontList::build(system_fonts, aliases);
  auto source = std::make_unique<text::FreetypeSource>();
  // One warning for what makes text missing or unlike the game's fonts.
  if (!source->ready() || fonts.empty())
    engine_.diagnostics() << "kivra: warning: no fonts could be found; text draws nothing\n";
  else if (!fonts.aliases_resolved())
    engine_.diagnostics() << "kivra: warning: no Japanese font found (install fonts-ipafont-gothic and "
                             "fonts-ipafont-mincho); text uses \""
                          << cp932::to_utf8_lossy(fonts[static_cast<std::size_t>(fonts.default_font())].face)
                          << "\"\n";
  text_ = std::make_unique<text::TextSystem>(std::move(fonts), std::move(source));
  text::install_text_commands(vm, *text_);
  if (graphics::LayerContext* layers = graphics_.layer_context()) {
    effects_ = std::make_unique<graphics::EffectContext>(*layers, text_.get());
    effects_->log = [this](std::string_view line) { engine_.diagnostics() << line << "\n"; };
    effects_->pool = [this] { return graphics_.workers().pool(); };
    graphics::install_effect_command(vm, *effects_);
  }
}

}  // namespace kivra::engine
