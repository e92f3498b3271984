#include "engine/game_runtime.h"

#include <algorithm>
#include <utility>

#include "engine/config/config_messages.h"
#include "engine/config/loader_settings.h"
#include "graphics/present/window_presenter.h"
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

// Only references are bound here, so the engine must outlive this object; the subsystems stay null
// until their start-up step makes them.
GameRuntime::GameRuntime(Engine& e) : engine(e), notices(e) {}

GameRuntime::~GameRuntime() {
  // The reporter outlives this object: it must not ask a gone machine
  // where the script stands.
  engine.reporter().set_position_source({});
  // A start-up that ended early leaves some of these null, hence the tests. The preloader stops
  // before the decoder because it uses it.
  if (pool) pool->stop();
  if (preloader) preloader->stop();
  if (decoder) decoder->quit();
  if (loader) loader->quit();
}

// ---------------------------------------------------------------- start-up

platform::HostFiles& GameRuntime::game_files() {
  if (!program_folder) program_folder = std::make_unique<platform::HostFiles>(engine.options().game_folder.string());
  return *program_folder;
}

bool GameRuntime::read_user_settings() {
  // kvcfg.dat lies in the program folder; the settings tool writes it.
  if (!config::read_user_settings(game_files(), configuration.user)) {
    engine.show_message_utf8("", std::string(config::kUserSettingsUnreadableText).c_str());
    return false;
  }
  if (configuration.user.single_worker) engine.worker_threads_max = 1;
  return true;
}

bool GameRuntime::read_save_location() {
  const config::SaveIdentity identity{engine.settings().save_maker, engine.settings().save_game};
  configuration.save =
      config::read_save_location(game_files(), engine.platform().process->special_folders(), identity);
  if (!configuration.save.problem.empty())
    engine.diagnostics() << "kivra: saves go to " << configuration.save.path << ": " << configuration.save.problem
                         << "\n";
  return true;
}

bool GameRuntime::read_engine_configuration() {
  // Through the loader: in a finished game the file lies in a pack.
  const auto game = config::read_engine_configuration(
      [this](std::string_view name) { return read_game_file(name); },
      config::DesktopSize{engine.desktop.width, engine.desktop.height}, engine.reporter());
  if (!game) {
    engine.request_close();
    return false;
  }
  // The whole result is kept here, while the engine gets its own copy of the fields below;
  // create_object_trees() and compose() take the screen size from that copy.
  configuration.game = *game;
  GameConfig& c = engine.config();
  c.screen_width = game->screen_width;
  c.screen_height = game->screen_height;
  c.visible_at_start = game->visible_at_start;
  c.title = game->title;
  c.debug_mode = game->debug_mode;
  c.threaded_frames = game->threaded_frames;
  c.resizable = game->resizable;
  c.window_frame = game->window_frame;
  // The loader had to exist before this file could be read, so start_file_threads() gives it only
  // the embedded flag and the full settings follow now.
  loader->set_settings(config::loader_settings_for(*game, engine.embedded_data_mode));
  return true;
}

config::StoreResult GameRuntime::store_user_value(int value) {
  // With no program_folder yet there is nothing to write to; this counts as unreadable, so the
  // player still gets a message.
  const config::StoreResult r = program_folder
                                    ? config::store_user_value(*program_folder, value, configuration.user)
                                    : config::StoreResult::unreadable;
  if (r == config::StoreResult::unreadable)
    engine.show_message_utf8("", std::string(config::kUserSettingsUnreadableText).c_str());
  if (r == config::StoreResult::unwritable)
    engine.show_message_utf8("", std::string(config::kUserSettingsUnwritableText).c_str());
  return r;
}

bool GameRuntime::open_packs() {
  const EngineSettings& s = engine.settings();
  files = std::make_unique<FolderFileAccess>(game_files());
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
  // Takes references to the tables made by open_packs(), so that step must have run first.
  loader = std::make_unique<Loader>(*packs, *files, engine.reporter(), notices, ls);
  return true;
}

std::optional<std::vector<std::uint8_t>> GameRuntime::read_game_file(std::string_view name) {
  // A call before start_file_threads() gives nothing instead of using a null loader.
  if (!loader) return std::nullopt;
  LoadRecord record;
  if (loader->load(record, name, true, true) != 0) return std::nullopt;
  // The record is local, so its bytes are moved out; without the move the whole file would be
  // copied into the result.
  return std::move(record.data);
}

// Must follow read_engine_configuration(), since the layer tree and the machine both get the
// screen size here.
bool GameRuntime::create_object_trees() {
  const GameConfig& c = engine.config();
  forest = trees::make_forest();
  // The window layer set "W0" is window 0's target, of the game's screen size.
  layers = std::make_unique<graphics::LayerTree>(*forest.layers, c.screen_width, c.screen_height,
                                                 engine.reporter());
  vm::VmServices services;
  // The callbacks keep a bare pointer to the clock, which the engine's platform owns and which
  // must therefore outlive the machine.
  platform::Clock* clock = engine.platform().clock.get();
  services.now_ms = [clock] { return clock->now_ms(); };
  services.sleep_ms = [clock](std::uint32_t ms) { clock->sleep_ms(ms); };
  // The task root, its unnamed group and the task "SYSTEM" come with the machine.
  vm = std::make_unique<vm::Vm>(engine.reporter(), std::move(services));
  vm->set_screen_size(c.screen_width, c.screen_height);
  vm->debug_mode = engine.debug_mode();
  // The pacer supplies the starting values; from the first frame on walk_tasks() copies the other
  // way, from the machine to the pacer.
  vm->frames_per_second = engine.pacer().frames_per_second;
  vm->frame_skip_allowed = engine.pacer().frame_skip_allowed;
  return true;
}

bool GameRuntime::start_script_system() {
  compiled::ScriptSystemData::Hooks hooks;
  // Runs when a message file has been loaded and passes its numbers and texts on to the engine's
  // message table.
  hooks.messages_loaded = [this](const compiled::MessageFile& file) {
    std::vector<std::pair<int, std::string>> entries;
    entries.reserve(file.entries.size());
    for (const auto& m : file.entries) entries.emplace_back(static_cast<int>(m.number), m.text);
    engine.messages().load(entries);
  };
  script_data = std::make_unique<compiled::ScriptSystemData>(
      [this](std::string_view name) { return read_game_file(name); },
      compiled::ScriptKey::from_text(engine.settings().script_key_text), std::move(hooks));
  // Set before the script data starts, so that reports made during the start can already ask for a
  // position. The bare machine pointer is why the destructor clears this source.
  engine.reporter().set_position_source([machine = vm.get()]() -> std::optional<ScriptPosition> {
    const vm::ScriptPosition p = machine->current_position();
    if (!p.valid) return std::nullopt;
    return ScriptPosition{p.file, static_cast<int>(p.line)};
  });
  if (!script_data->start(vm->reporter())) {
    engine.request_close();
    return false;
  }
  // The commands go in after the script data has started and before the machine starts the program
  // that may call them.
  install_script_commands();
  program = std::make_unique<vm::CompiledProgram>(*script_data);
  if (!vm->start_script_system(*program)) {
    engine.request_close();
    return false;
  }
  engine.variable_dumper = [machine = vm.get()](Engine&, std::ostream& out) { machine->dump_variables(out); };
  return true;
}

// Expects layers, routines and layer_context to be set, as all three are dereferenced without a
// test.
bool GameRuntime::start_worker_pool() {
  pool = std::make_unique<WorkerPool>(engine.worker_thread_count);
  compositor = std::make_unique<graphics::Compositor>(*layers, *pool, *routines, engine.reporter());
  // The layer context exists before the compositor does, so the link is filled in afterwards.
  layer_context->compositor = compositor.get();
  compositor->set_warning_sink([this](std::string_view text) {
    engine.diagnostics() << "kivra: warning: " << text << "\n";
  });
  return start_presentation();
}

bool GameRuntime::start_presentation() {
  // Window 0's picture is the window's own surface, on a display or (headless)
  // only kept, for the screenshot; without a window nothing is presented.
  if (platform::Window* window = engine.main_window())
    presenter = std::make_unique<graphics::WindowPresenter>(*window);
  presentation = std::make_unique<graphics::Presentation>(*layers, pool.get());
  presentation->attach(0, presenter.get());
  return true;
}

// ---------------------------------------------------------------- frames

int GameRuntime::walk_tasks() {
  const bool quit = vm->run_frame();
  // The frame-rate command changes the pacing from the next frame on.
  FramePacer& pacer = engine.pacer();
  // The skip permission can be copied every frame at no cost. The rate is copied only when
  // flagged, because reset() drops the carried fraction and the statistics, and doing that each
  // frame would spoil the pacing.
  pacer.frame_skip_allowed = vm->frame_skip_allowed;
  if (vm->frame_rate_changed) {
    // Cleared at once so that one change causes one reset.
    vm->frame_rate_changed = false;
    pacer.frames_per_second = vm->frames_per_second;
    pacer.reset();
  }
  if (vm->restart_engine) engine.restart_requested.store(true);
  return quit ? 1 : 0;
}

int GameRuntime::compose() {
  compositor->begin_frame(static_cast<std::int64_t>(engine.frame_counter));
  // Mask names resolve against the scripts' current layer path.
  if (system_variables) compositor->set_current_layer_path(system_variables->layer_path());
  if (!compositor->compose_window(0)) return 1;
  if (layer_context) layer_context->frame_changed = false;
  // Presentation reads the layer set itself, straight into the window.
  return 0;
}

int GameRuntime::present() {
  presentation->present_frame(engine.quit_requested.load());
  layers->reset_after_present();
  return 0;
}

// ---------------------------------------------------------------- shutdown

void GameRuntime::stop_worker_pool() {
  if (pool) pool->stop();
}

// Keeps the destructor's order, and the tests let it run after a start-up that never made these
// parts.
void GameRuntime::stop_file_threads() {
  if (preloader) preloader->stop();
  if (decoder) decoder->quit();
  if (loader) loader->quit();
}

}  // namespace kivra::engine
