#include "engine/modules/game_modules.h"

namespace kivra::engine {

GameModules& install_game_modules(Engine& engine) {
  auto modules = std::make_unique<GameModules>(engine);
  GameModules& m = *modules;
  for (Module* module : m.list) engine.add_module(*module);
  engine.adopt_modules(std::move(modules));
  return m;
}

}  // namespace kivra::engine
