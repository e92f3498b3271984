#pragma once
// The subsystem modules of a game run, listed once: each is built with the
// modules it uses (so a module is listed after those), binds its steps,
// stages and commands into the engine in this order, and is destroyed
// before the modules it uses. Adding a subsystem is one line here.
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/modules/configuration_module.h"
#include "engine/modules/files_module.h"
#include "engine/modules/gpu_module.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/images_module.h"
#include "engine/modules/menus_module.h"
#include "engine/modules/movie_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/save_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/sound_module.h"
#include "engine/modules/system_module.h"
#include "engine/modules/text_module.h"
#include "engine/modules/windows_module.h"
#include "engine/modules/worker_pool_module.h"

namespace kivra::engine {

// A module that puts itself on the list when it is built.
template <class M>
struct Listed final : M {
  template <class... Args>
  explicit Listed(std::vector<Module*>& list, Args&&... args) : M(std::forward<Args>(args)...) {
    list.push_back(this);
  }
};

struct GameModules final : ModuleSet {
  explicit GameModules(Engine& engine) : e(engine) {}
  Engine& e;
  std::vector<Module*> list;  // in the order listed below

  Listed<WorkerPoolModule> workers{list, e};
  Listed<ResourcesModule> resources{list, e};
  Listed<ConfigurationModule> configuration{list, e, resources};
  Listed<ImagesModule> images{list, e, resources, workers};
  Listed<ScriptsModule> scripts{list, e, resources, configuration};
  Listed<GraphicsModule> graphics{list, e, configuration, resources, images, scripts, workers};
  Listed<FilesModule> files{list, e, resources, configuration, images, scripts, graphics};
  Listed<SoundModule> sound{list, e, resources, configuration, scripts};
  Listed<SaveModule> saves{list, configuration, scripts, graphics};
  Listed<SystemUtilityModule> system{list, e, resources, configuration, scripts};
  Listed<MovieModule> movies{list, e, resources, scripts, graphics, sound};
  Listed<TextModule> text{list, e, graphics};
  Listed<GpuModule> gpu{list, e, configuration, scripts, graphics, workers};
  Listed<MenusModule> menus{list, e, scripts, graphics, text};
  Listed<WindowsModule> windows{list, e, configuration, scripts, graphics, menus};
};

// Builds the modules, binds them into the engine and gives it their owner;
// returns them for callers (tests) that look inside.
GameModules& install_game_modules(Engine& engine);

}  // namespace kivra::engine
