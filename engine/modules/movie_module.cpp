#include "engine/modules/movie_module.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/scripts_module.h"
#include "engine/modules/sound_module.h"
#include "platform/clock.h"
#include "resources/file_access.h"
#include "resources/name_resolution.h"

namespace kivra::engine {

MovieModule::MovieModule(Engine& engine, ResourcesModule& resources, ScriptsModule& scripts,
                         GraphicsModule& graphics, SoundModule& sound)
    : engine_(engine), resources_(resources), scripts_(scripts), graphics_(graphics), sound_(sound) {}

MovieModule::~MovieModule() {
  if (context_) context_->close();
}

void MovieModule::bind(ModuleBinder& b) {
  b.commands([this](vm::Vm& vm) {
    create_context();
    movie::install_movie_commands(vm, *context_);
  });
  b.frame(FrameStageId::movie, [this] {
    if (context_) context_->step_layer_movie();
    step_window_movie();
    return 0;
  });
  b.shutdown(ShutdownStepId::close_movies, [this] {
    if (context_) context_->close();
  });
}

void MovieModule::create_context() {
  if (context_) return;
  context_ = std::make_unique<movie::MovieContext>(graphics_.layers());
  movie::MovieContext& ctx = *context_;
  movie::FfmpegWindowPlayer::Settings settings;
  settings.now_ms = [this] { return engine_.platform().clock->now_ms(); };
  // On a fake clock (headless runs, tests) each time shows one frame.
  settings.wait_for_frames = engine_.platform().clock->simulated();
  settings.mixer = &sound_.system().mixer();
  settings.log = [this](const std::string& line) { engine_.diagnostics() << "kivra: " << line << "\n"; };
  player_ = std::make_unique<movie::FfmpegWindowPlayer>(std::move(settings));
  ctx.player = player_.get();
  ctx.layer_path = [this]() -> std::string_view { return scripts_.layer_path(); };
  ctx.now_ms = [this] { return engine_.platform().clock->now_ms(); };
  ctx.game_size = [this] { return std::pair<int, int>{engine_.config().screen_width, engine_.config().screen_height}; };
  ctx.read_file = [this](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    Loader& loader = resources_.loader();
    LoadRecord record;
    std::string found;
    if (loader.resolve_with_fallback(record, found, name, kAnyClass) != 0) return std::nullopt;
    if (loader.load(record, found, true, false) < 0) return std::nullopt;
    return std::move(record.data);
  };
  ctx.window_file = [this](std::string_view name) -> std::optional<std::string> {
    FolderFileAccess folder(engine_.options().game_folder);
    std::optional<std::string> host = folder.host_path(name);
    if (!host || !folder.open(name)) return std::nullopt;
    return host;
  };
  ctx.first_bytes = [this](std::string_view name) -> std::optional<std::vector<std::uint8_t>> {
    const GameSource& s = engine_.source();
    FolderFileAccess folder(s.embedded_data_mode || s.data_folder.empty() ? engine_.options().game_folder
                                                                          : s.data_folder);
    std::unique_ptr<RandomAccessFile> f = folder.open(name);
    if (!f) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(f->size(), 5)));
    if (!f->read_at(0, bytes)) return std::nullopt;
    return bytes;
  };
  ctx.message_box = [this](std::string_view text) { engine_.show_message_utf8("", std::string(text).c_str()); };
  ctx.log = [this](const std::string& line) { engine_.diagnostics() << "kivra: " << line << "\n"; };
  ctx.window_playing_changed = [this](bool playing) { window_playing_changed(playing); };
}

void MovieModule::window_playing_changed(bool playing) {
  engine_.window_movie_playing = playing;
  graphics::Presentation* p = graphics_.presentation();
  if (!p) return;
  if (playing) {
    // Used while the frame step draws during the movie: presentation lays
    // the picture over each frame before it is shown.
    p->set_overlay([this](MutableImageView client) {
      return draw_window_movie({client.pixels, client.width, client.height, client.stride});
    });
  } else {
    // The game's picture comes back where the movie was.
    p->set_overlay({});
    p->repaint(0);
  }
}

movie::DrawingArea MovieModule::drawing_area(int client_width, int client_height) const {
  const int gw = engine_.config().screen_width, gh = engine_.config().screen_height;
  const graphics::Presentation* p = graphics_.presentation();
  if (!p || p->current_mode() == graphics::WindowMode::windowed) return {0, 0, gw, gh};
  const graphics::FitSize d = p->display_size();
  return {(client_width - d.width) / 2, (client_height - d.height) / 2, d.width, d.height};
}

// The movie rectangle is mapped at each draw, so a resize repositions it.
bool MovieModule::draw_window_movie(movie::BgraImage client) const {
  const movie::MovieFrame* frame = player_ ? player_->picture() : nullptr;
  if (!frame || !client.pixels) return false;
  const movie::MovieRect rect = movie::map_to_client(context_->window.rect, engine_.config().screen_width,
                                                     engine_.config().screen_height,
                                                     drawing_area(client.width, client.height));
  movie::draw_overlay(client, frame->bgra.data(), frame->width, frame->height, rect);
  return true;
}

// The window movie's frame: the end becomes the engine's end event. While
// composition is skipped, the picture goes over the last game frame here;
// otherwise presentation lays it over the frame it presents.
void MovieModule::step_window_movie() {
  if (!player_ || !player_->playing()) return;
  if (player_->advance()) {
    context_->window_movie_ended();
    return;
  }
  platform::Window* window = engine_.main_window();
  if (!window || engine_.draw_during_movie) return;
  const platform::Size size = window->size();
  const platform::Surface s = window->surface(size.width, size.height);
  if (s.empty() || !draw_window_movie({s.pixels, s.width, s.height, static_cast<std::size_t>(s.width) * 4})) return;
  window->present_surface();
}

}  // namespace kivra::engine
