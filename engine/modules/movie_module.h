#pragma once
// Movies: the movie commands (slots 70-76), the layer movie advanced by the
// frame stage "movie", the window movie and its player, and closing both at
// shutdown. Layer-movie files come through the loader (packs included);
// window-movie files are local files of the game folder.
#include <memory>

#include "base/module.h"
#include "movie/movie_commands.h"

namespace kivra::engine {

class Engine;
class GraphicsModule;
class ResourcesModule;
class ScriptsModule;

class MovieModule : public Module {
public:
  MovieModule(Engine& engine, ResourcesModule& resources, ScriptsModule& scripts, GraphicsModule& graphics);
  ~MovieModule() override;
  const char* name() const override { return "movies"; }
  void bind(ModuleBinder& binder) override;

  // Valid once the commands are installed.
  movie::MovieContext& context() { return *context_; }

private:
  void create_context();

  Engine& engine_;
  ResourcesModule& resources_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  std::unique_ptr<movie::MovieContext> context_;
};

}  // namespace kivra::engine
