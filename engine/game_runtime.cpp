#include "engine/game_runtime.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "resources/pack_scan.h"
#include "resources/pack_settings.h"
#include "vm/compiled/script_key.h"

namespace kivra::engine {

void EngineNotices::message(std::string_view text) {
  // The text is data, never a format.
  engine_.show_message("", "%s", std::vector<ReportArg>{std::string(text)});
}

void EngineNotices::trace(std::string_view text) {
  if (engine_.debug_mode()) engine_.diagnostics() << "kivra: trace: " << text << "\n";
}

GameRuntime::GameRuntime(Engine& e) : engine(e), notices(e) {}

GameRuntime::~GameRuntime() {
  // The reporter outlives this object: it must not ask a gone machine
  // where the script stands.
  engine.reporter().set_position_source({});
  if (pool) pool->stop();
  if (loader) loader->quit();
}

// ---------------------------------------------------------------- start-up

bool GameRuntime::open_packs() {
  const EngineSettings& s = engine.settings();
  files = std::make_unique<FolderFileAccess>(engine.options().game_folder);
  packs = std::make_unique<PackTable>(PackSettings::from(s.pack_name_mask, s.pack_name_swaps),
                                      engine.reporter(), notices);
  int r;
  if (engine.embedded_data_mode) {
    // A one-file game: the pack appended to the program, and nothing else.
    r = open_game_packs(*packs, *files, engine.reporter(),
                        std::filesystem::path(engine.platform().process->program_path()),
                        engine.embedded.pack_offset);
  } else {
    r = open_game_packs(*packs, *files, engine.reporter());
  }
  if (r < 0) return false;
  // The engine configuration inside a pack makes this a finished game.
  if (packs->packaged()) engine.packaged_mode = true;
  return true;
}

bool GameRuntime::start_file_threads() {
  LoaderSettings ls;
  ls.embedded_pack = engine.embedded_data_mode;
  loader = std::make_unique<Loader>(*packs, *files, engine.reporter(), notices, ls);
  return true;
}

std::optional<std::vector<std::uint8_t>> GameRuntime::read_game_file(std::string_view name) {
  if (!loader) return std::nullopt;
  LoadRecord record;
  if (loader->load(record, name, true, true) != 0) return std::nullopt;
  return std::move(record.data);
}

bool GameRuntime::create_object_trees() {
  const GameConfig& c = engine.config();
  forest = trees::make_forest();
  // The window layer set "W0" is window 0's target, of the game's screen size.
  layers = std::make_unique<graphics::LayerTree>(*forest.layers, c.screen_width, c.screen_height,
                                                 engine.reporter());
  vm::VmServices services;
  platform::Clock* clock = engine.platform().clock.get();
  services.now_ms = [clock] { return clock->now_ms(); };
  services.sleep_ms = [clock](std::uint32_t ms) { clock->sleep_ms(ms); };
  // The task root, its unnamed group and the task "SYSTEM" come with the machine.
  vm = std::make_unique<vm::Vm>(engine.reporter(), std::move(services));
  vm->set_screen_size(c.screen_width, c.screen_height);
  vm->debug_mode = engine.debug_mode();
  vm->frames_per_second = engine.pacer().frames_per_second;
  vm->frame_skip_allowed = engine.pacer().frame_skip_allowed;
  return true;
}

bool GameRuntime::start_script_system() {
  compiled::ScriptSystemData::Hooks hooks;
  hooks.messages_loaded = [this](const compiled::MessageFile& file) {
    std::vector<std::pair<int, std::string>> entries;
    entries.reserve(file.entries.size());
    for (const auto& m : file.entries) entries.emplace_back(static_cast<int>(m.number), m.text);
    engine.messages().load(entries);
  };
  script_data = std::make_unique<compiled::ScriptSystemData>(
      [this](std::string_view name) { return read_game_file(name); },
      compiled::ScriptKey::from_text(engine.settings().script_key_text), std::move(hooks));
  engine.reporter().set_position_source([machine = vm.get()]() -> std::optional<ScriptPosition> {
    const vm::ScriptPosition p = machine->current_position();
    if (!p.valid) return std::nullopt;
    return ScriptPosition{p.file, static_cast<int>(p.line)};
  });
  if (!script_data->start(vm->reporter())) {
    engine.request_close();
    return false;
  }
  program = std::make_unique<vm::CompiledProgram>(*script_data);
  if (!vm->start_script_system(*program)) {
    engine.request_close();
    return false;
  }
  engine.variable_dumper = [machine = vm.get()](Engine&, std::ostream& out) { machine->dump_variables(out); };
  return true;
}

bool GameRuntime::start_worker_pool() {
  pool = std::make_unique<WorkerPool>(engine.worker_thread_count);
  compositor = std::make_unique<graphics::Compositor>(*layers, *pool, *routines, engine.reporter());
  compositor->set_warning_sink([this](std::string_view text) {
    engine.diagnostics() << "kivra: warning: " << text << "\n";
  });
  return true;
}

// ---------------------------------------------------------------- frames

int GameRuntime::walk_tasks() {
  const bool quit = vm->run_frame();
  // The frame-rate command changes the pacing from the next frame on.
  FramePacer& pacer = engine.pacer();
  pacer.frame_skip_allowed = vm->frame_skip_allowed;
  if (vm->frame_rate_changed) {
    vm->frame_rate_changed = false;
    pacer.frames_per_second = vm->frames_per_second;
    pacer.reset();
  }
  if (vm->restart_engine) engine.restart_requested.store(true);
  return quit ? 1 : 0;
}

int GameRuntime::compose() {
  compositor->begin_frame(static_cast<std::int64_t>(engine.frame_counter));
  if (!compositor->compose_window(0)) return 1;
  // The screen buffer is what presentation and the screenshot read.
  const trees::Node* target = layers->display_target(0);
  const graphics::LayerRecord* record = target ? graphics::layer_of(*target) : nullptr;
  const graphics::PixelBuffer* pixels = record ? record->current_pixels() : nullptr;
  const GameConfig& c = engine.config();
  if (pixels && pixels->width() == c.screen_width && pixels->height() == c.screen_height &&
      engine.screen_buffer.size() >= pixels->stride() * static_cast<std::size_t>(pixels->height()))
    std::memcpy(engine.screen_buffer.data(), pixels->data(), pixels->stride() * static_cast<std::size_t>(pixels->height()));
  return 0;
}

int GameRuntime::present() {
  platform::Window* window = engine.main_window();
  const GameConfig& c = engine.config();
  if (window && !engine.screen_buffer.empty() && c.screen_width > 0 && c.screen_height > 0)
    window->present_bgra(engine.screen_buffer.data(), c.screen_width, c.screen_height, c.screen_width * 4);
  layers->reset_after_present();
  return 0;
}

// ---------------------------------------------------------------- shutdown

void GameRuntime::stop_worker_pool() {
  if (pool) pool->stop();
}

void GameRuntime::stop_file_threads() {
  if (loader) loader->quit();
}

}  // namespace kivra::engine
