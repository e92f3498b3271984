#pragma once
// The file command: saving layer pictures, copying and deleting files and
// running programs, each kept inside the game and save folders; a started
// program is waited for while the window keeps answering.
#include <memory>

#include "base/module.h"
#include "files/file_commands.h"
#include "files/shell_launch.h"
#include "platform/confined_folders.h"

namespace kivra::engine {

class Engine;
class ConfigurationModule;
class GraphicsModule;
class ImagesModule;
class ResourcesModule;
class ScriptsModule;

class FilesModule : public Module {
public:
  FilesModule(Engine& engine, ResourcesModule& resources, ConfigurationModule& configuration, ImagesModule& images,
              ScriptsModule& scripts, GraphicsModule& graphics)
      : engine_(engine),
        resources_(resources),
        configuration_(configuration),
        images_(images),
        scripts_(scripts),
        graphics_(graphics) {}
  const char* name() const override { return "files"; }
  void bind(ModuleBinder& binder) override;

private:
  void install_commands(vm::Vm& vm);

  Engine& engine_;
  ResourcesModule& resources_;
  ConfigurationModule& configuration_;
  ImagesModule& images_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  std::unique_ptr<platform::ConfinedFolders> folders_;
  std::unique_ptr<files::ProcessLauncher> launcher_;
  std::unique_ptr<files::FileCommandContext> context_;
};

}  // namespace kivra::engine
