#include "engine/subsystems.h"

#include "engine/engine.h"

namespace kivra::engine {

void install_subsystems(Engine& engine) {
  // Nothing is bound yet: every step and stage is the engine's stand-in.
  (void)engine;
}

}  // namespace kivra::engine
