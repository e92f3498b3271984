#pragma once
// The movie commands (slots 70-76) and the state they drive: the window
// movie (file, rectangle, volume, playing; played by a WindowMoviePlayer)
// and the layer movie. The context carries the services the commands use;
// each may stay empty, with the default given beside it, so a test sets
// only what it looks at.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "graphics/layers/layer_tree.h"
#include "movie/layer_movie.h"
#include "movie/movie_laws.h"

namespace kivra::vm {
class Vm;
}

namespace kivra::movie {

// Plays a window movie over the game picture.
class WindowMoviePlayer {
public:
  virtual ~WindowMoviePlayer() = default;
  // Starts the local file at this attenuation (volume_attenuation); 0, or
  // the negative code of the step that failed.
  virtual int start(const std::string& path, int attenuation) = 0;
  // Stops playing and hides the picture.
  virtual void stop() = 0;
  virtual void set_attenuation(int attenuation) = 0;
};

struct WindowMovieState {
  std::string file;  // the last file given, as prepared
  MovieRect rect;    // game-screen pixels
  std::int32_t volume = 256;
  bool playing = false;
};

// Messages of the movie commands.
inline constexpr int msg_no_movie_file = 101510;   // report, not fatal
inline constexpr int msg_no_such_layer = 101250;   // fatal: command name, layer path

struct MovieContext {
  explicit MovieContext(graphics::LayerTree& t) : tree(t) {}

  graphics::LayerTree& tree;
  // The scripts' current layer path. Empty: "W0".
  std::function<std::string_view()> layer_path;
  // The engine clock in milliseconds. Empty: always 0.
  std::function<std::uint32_t()> now_ms;
  // The game screen size. Empty: the layer tree root's size.
  std::function<std::pair<int, int>()> game_size;
  // A window-movie file (prepared name) as a local path, or nothing when it
  // cannot be opened. Empty: no file can.
  std::function<std::optional<std::string>(std::string_view name)> window_file;
  // A layer-movie file's bytes through the game's loader (packs included);
  // nothing when it is missing or could not be read (the loader reports).
  // Empty: no file is there.
  std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)> read_file;
  // The first bytes (up to five) of a file for the kind probe; nothing when
  // it cannot be opened. Empty: no file can.
  std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)> first_bytes;
  // A plain message box. Empty: none is shown.
  std::function<void(std::string_view text)> message_box;
  // The trace. Empty: dropped.
  std::function<void(const std::string& line)> log;
  // Told whenever the window movie starts or stops playing (the engine
  // skips composing meanwhile). Empty: nobody is told.
  std::function<void(bool playing)> window_playing_changed;
  // Null: every start fails with the code of the first step (-2).
  WindowMoviePlayer* player = nullptr;

  WindowMovieState window;
  std::unique_ptr<LayerMovie> layer_movie;

  std::uint32_t now() const { return now_ms ? now_ms() : 0; }
  void set_window_playing(bool playing);
  // The window movie ended by itself: released, no longer playing.
  void window_movie_ended();
  // The per-frame layer-movie step.
  void step_layer_movie();
  void release_layer_movie();
  // Shutdown: both movies released (stored values kept).
  void close();
};

void install_movie_commands(vm::Vm& vm, MovieContext& context);

}  // namespace kivra::movie
