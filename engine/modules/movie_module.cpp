#include "engine/modules/movie_module.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/modules/graphics_module.h"
#include "engine/modules/resources_module.h"
#include "engine/modules/scripts_module.h"
#include "resources/file_access.h"
#include "resources/name_resolution.h"

namespace kivra::engine {

MovieModule::MovieModule(Engine& engine, ResourcesModule& resources, ScriptsModule& scripts,
                         GraphicsModule& graphics)
    : engine_(engine), resources_(resources), scripts_(scripts), graphics_(graphics) {}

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
  ctx.window_playing_changed = [this](bool playing) { engine_.window_movie_playing = playing; };
}

}  // namespace kivra::engine
