#pragma once
// Movies: the movie commands (slots 70-76), the layer movie advanced by the
// frame stage "movie", the window movie played by FFmpeg (its sound in the
// mixer, its picture laid in the movie rectangle mapped to the drawing area
// over the last game frame, or over every presented frame while scripts let
// the frame step draw during the movie; its end an engine event), and
// closing both at shutdown. Layer-movie files come through the loader
// (packs included); window-movie files are local files of the game folder.
#include <memory>

#include "base/module.h"
#include "movie/ffmpeg_window_player.h"
#include "movie/movie_commands.h"
#include "movie/movie_overlay.h"

namespace kivra::engine {

class Engine;
class GraphicsModule;
class ResourcesModule;
class ScriptsModule;
class SoundModule;

class MovieModule : public Module {
public:
  MovieModule(Engine& engine, ResourcesModule& resources, ScriptsModule& scripts, GraphicsModule& graphics,
              SoundModule& sound);
  ~MovieModule() override;
  const char* name() const override { return "movies"; }
  void bind(ModuleBinder& binder) override;

  // Valid once the commands are installed.
  movie::MovieContext& context() { return *context_; }
  // Null until the commands are installed.
  movie::FfmpegWindowPlayer* window_player() { return player_.get(); }

private:
  void create_context();
  void step_window_movie();
  movie::DrawingArea drawing_area(int client_width, int client_height) const;
  // The movie's picture over a client picture; false when none is shown.
  bool draw_window_movie(movie::BgraImage client) const;
  void window_playing_changed(bool playing);

  Engine& engine_;
  ResourcesModule& resources_;
  ScriptsModule& scripts_;
  GraphicsModule& graphics_;
  SoundModule& sound_;
  std::unique_ptr<movie::FfmpegWindowPlayer> player_;
  std::unique_ptr<movie::MovieContext> context_;
};

}  // namespace kivra::engine
