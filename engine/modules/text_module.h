#pragma once
// Text: the font list from the system's fonts (with the face aliases of
// the engine settings), the eight font slots, FreeType glyphs with their
// cache, the font commands (26, 27) and the layer effect command (2),
// whose text operation draws into layers.
#include <memory>

#include "base/module.h"
#include "graphics/effects/effect_command.h"
#include "text/text_system.h"

namespace kivra::engine {

class Engine;
class GraphicsModule;

class TextModule : public Module {
public:
  TextModule(Engine& engine, GraphicsModule& graphics) : engine_(engine), graphics_(graphics) {}
  const char* name() const override { return "text"; }
  void bind(ModuleBinder& binder) override;

  // Valid once the commands are installed.
  text::TextSystem* text() { return text_.get(); }

private:
  void install_commands(vm::Vm& vm);

  Engine& engine_;
  GraphicsModule& graphics_;
  std::unique_ptr<text::TextSystem> text_;
  std::unique_ptr<graphics::EffectContext> effects_;
};

}  // namespace kivra::engine
