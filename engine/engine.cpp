#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>

#include "base/cp932.h"
#include "engine/error_dialog.h"
#include "engine/message_format.h"
#include "engine/screenshot.h"
#include "engine/stream_report_log.h"
#include "platform/local_time.h"
#include "platform/single_instance.h"

namespace kivra::engine {
namespace {

std::string folder_with_slash(const std::filesystem::path& p) {
  std::string s = std::filesystem::absolute(p).lexically_normal().string();
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}

}  // namespace

Engine::Engine(platform::Platform& platform, EngineOptions options)
    : platform_(platform),
      options_(std::move(options)),
      reporter_(messages_, quit_requested),
      debug_log_(options_.game_folder, [this](const std::string& text) { show_message("", text); }, platform::local_calendar_now),
      pacer_([this] { return platform_.clock->now_ms(); }, [this](std::uint32_t ms) { platform_.clock->sleep_ms(ms); }),
      diag_(options_.diagnostics ? options_.diagnostics : &std::cerr),
      run_command_([this](const std::vector<std::string>& argv, const std::string& folder) {
        return platform_.process ? platform::run_and_wait(*platform_.process, argv, folder) : -1;
      }) {
  headless_ = !platform_.capabilities.real_window;
  report_log_ = std::make_unique<StreamReportLog>(*diag_);
  reporter_.set_log(report_log_.get());
  if (platform_.capabilities.native_message_boxes && platform_.message_boxes && platform_.process) {
    dialog_ = std::make_unique<MessageBoxErrorDialog>(*platform_.message_boxes, *platform_.process,
                                                      options_.game_folder, options_.settings.editor,
                                                      [this] { return debug_mode(); });
    reporter_.set_dialog(dialog_.get());
  }
  build_steps();
}

Engine::~Engine() {
  // The subsystems go first: they use the reporter, the platform and the window.
  variable_dumper = nullptr;
  subsystems.reset();
  // A run that was entered but not shut down still gives its locks back.
  window_.reset();
  if (entered_ && platform_.instance) platform_.instance->release_all();
}

bool Engine::debug_mode() const { return options_.settings.debug_mode.value_or(config_.debug_mode); }

std::string Engine::instance_lock_name() const {
  // One program may serve several games: the instance is the game folder
  // together with the program's name.
  std::string program = std::filesystem::path(platform_.process->program_path()).filename().string();
  return platform::lock_name_from_path(folder_with_slash(options_.game_folder) + program);
}

std::string Engine::folder_lock_name() const {
  return platform::lock_name_from_path(folder_with_slash(options_.game_folder));
}

void Engine::show_message(std::string_view caption, std::string_view format, std::span<const ReportArg> args) {
  platform::MessageBoxRequest r;
  r.caption = caption;
  r.text = cut_text(format_message(format, args), 1023);
  r.buttons = platform::MessageButtons::ok;
  if (platform_.message_boxes) platform_.message_boxes->show(r);
}

void Engine::show_message_utf8(const char* caption, const char* text) {
  // Fixed engine texts: '%' has no meaning in them.
  std::string t = cp932::from_utf8_lossy(text);
  std::string escaped;
  for (char c : t) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  show_message(cp932::from_utf8_lossy(caption), escaped);
}

bool Engine::replace_startup_step(std::string_view name, std::function<bool(Engine&)> run) {
  for (auto& s : startup_)
    if (name == s.name) {
      s.run = std::move(run);
      s.stand_in = false;
      return true;
    }
  return false;
}

bool Engine::replace_shutdown_step(std::string_view name, std::function<void(Engine&)> run) {
  for (auto& s : shutdown_)
    if (name == s.name) {
      s.run = std::move(run);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- entry

void Engine::second_start() {
  // Another start of this game is running: bring it forward, or say so.
  if (options_.settings.activate_running_instance) {
    if (platform_.instance->activate_running(instance_lock_name())) platform_.clock->sleep_ms(1000);
    // Nobody listening (the other run is starting or ending): end silently.
  } else {
    show_message_utf8("", "ソフトウェアが起動中です。");
  }
}

bool Engine::enter() {
  entered_ = true;
  platform::InstanceGuard& guard = *platform_.instance;
  auto start = guard.take_start_guard(*platform_.clock, options_.settings.start_guard_timeout_ms);
  if (start != platform::LockResult::acquired) {
    // Every game shares the start guard; a busy one is waited for, not a
    // reason to end silently.
    *diag_ << "kivra: another game kept the start guard for "
           << options_.settings.start_guard_timeout_ms << " ms; giving up\n";
    exit_code_ = kExitFatal;
    return false;
  }
  switch (guard.take_instance(instance_lock_name())) {
    case platform::LockResult::acquired:
      break;
    case platform::LockResult::busy:
      second_start();
      guard.release_all();
      exit_code_ = kExitOk;
      return false;
    case platform::LockResult::error:
      *diag_ << "kivra: cannot use the lock folder " << guard.lock_folder() << "\n";
      guard.release_all();
      exit_code_ = kExitFatal;
      return false;
  }
  guard.listen_for_activation(instance_lock_name());
  guard.release_start_guard();

  embedded = inspect_embedded_data(std::filesystem::path(platform_.process->program_path()));
  switch (embedded.status) {
    case EmbeddedStatus::absent:
      break;
    case EmbeddedStatus::present:
      embedded_data_mode = true;
      packaged_mode = true;
      screen_saver_mode = embedded.screen_saver;
      break;
    default:
      show_message_utf8("", (std::string("The game data appended to the program is damaged: ") +
                             describe(embedded.status) + ".").c_str());
      guard.release_all();
      exit_code_ = kExitFatal;
      return false;
  }
  command_line_table = script_command_line(platform_.process->program_path(), options_.game_args);
  if (screen_saver_mode && !check_screen_saver_arguments()) {
    guard.release_all();
    return false;
  }
  return true;
}

bool Engine::check_screen_saver_arguments() {
  const auto& args = options_.game_args;
  auto letter = [](const std::string& a) -> char {
    if (a.size() < 2 || (a[0] != '/' && a[0] != '-')) return 0;
    char c = a[1];
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  };
  char first = args.empty() ? 0 : letter(args[0]);
  if (first == 'p' || first == 'a') {
    // No preview inside another program's window on this platform.
    exit_code_ = kExitOk;
    return false;
  }
  if (args.empty() || (args.size() == 1 && first == 'c')) {
    show_message_utf8("情報", "スクリーンセーバー\n\nVersion 1.00");
    exit_code_ = kExitOk;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- start-up

bool Engine::handle_kvcfg_and_info() {
  const std::string& first = command_line_table[1];
  if (option_equals(first, "/kvcfg")) {
    std::filesystem::path tool = options_.settings.settings_tool;
    if (tool.is_relative()) tool = options_.game_folder / tool;
    std::error_code ec;
    if (std::filesystem::is_regular_file(tool, ec) &&
        platform_.process->start(tool.string(), {"/kvcfg"}, options_.game_folder.string())) {
      end_start_up(kExitOk);
    } else {
      show_message_utf8("", ("The settings tool " + tool.string() +
                             " is not there or could not be started (set settings_tool in " +
                             kSettingsFileName + ").").c_str());
      end_start_up(kExitFatal);
    }
    return false;
  }
  if (option_equals(first, "/info")) {
    show_message(cp932::from_utf8_lossy("License Information"), "%s",
                 std::vector<ReportArg>{messages_.text(kLicenceMessage)});
    end_start_up(kExitOk);
    return false;
  }
  return true;
}

bool Engine::take_folder_lock() {
  if (embedded_data_mode) return true;  // a bundled game is its own program
  switch (platform_.instance->take_folder(folder_lock_name())) {
    case platform::LockResult::acquired:
      platform_.instance->release_instance();
      return true;
    case platform::LockResult::busy:
      // Another program runs this folder's game.
      second_start();
      end_start_up(kExitOk);
      return false;
    case platform::LockResult::error:
      *diag_ << "kivra: cannot take the folder lock in " << platform_.instance->lock_folder() << "\n";
      return false;
  }
  return false;
}

bool Engine::link_compiler() {
  const auto& game = options_.game_folder;
  if (packaged_mode) {
    data_folder = game;
    return true;
  }
  if (!options_.settings.compile_command.empty()) {
    auto argv = expand_command(options_.settings.compile_command, {{"folder", game.string()}});
    int rc = run_command_ ? run_command_(argv, game.string()) : -1;
    if (rc != 0) {
      show_message_utf8("", ("The compile command \"" + options_.settings.compile_command + "\" failed (" +
                             (rc < 0 ? std::string("could not run") : "exit status " + std::to_string(rc)) + ").")
                                .c_str());
      return false;
    }
  }
  std::error_code ec;
  if (std::filesystem::is_directory(game / "kvbin", ec)) {
    data_folder = game;
    return true;
  }
  *diag_ << "kivra: " << game.string() << " has no kvbin folder and no appended game data\n";
  show_message(cp932::from_utf8_lossy("License Information"), "%s",
               std::vector<ReportArg>{messages_.text(kLicenceMessage)});
  return false;
}

void Engine::build_steps() {
  auto stand_in = [](const char* name) { return StartupStep{name, [](Engine&) { return true; }, true}; };
  auto step = [](const char* name, std::function<bool(Engine&)> run) { return StartupStep{name, std::move(run), false}; };
  startup_ = {
      step("copy command line",
           [](Engine& e) {
             e.command_line_table = script_command_line(e.platform_.process->program_path(), e.options_.game_args);
             return true;
           }),
      stand_in("read user settings"),
      stand_in("read save location"),
      stand_in("select pixel routines"),
      step("query system",
           [](Engine& e) {
             e.processor_count = static_cast<std::uint8_t>(std::min(255u, e.platform_.process->processor_count()));
             e.worker_thread_count =
                 std::min(e.worker_threads_max, std::max(e.worker_threads_min, e.processor_count));
             if (e.platform_.windows) e.desktop = e.platform_.windows->desktop();
             if (e.desktop.refresh_rate < 60) e.desktop.refresh_rate = -1;
             return true;
           }),
      step("check system version",
           [](Engine& e) {
             if (e.os_version_code >= 1 && e.os_version_code <= 19) {
               e.show_message_utf8("エラー", "Windows95/NT3.5/NT4 では起動できません。");
               return false;
             }
             return true;
           }),
      step("build keys",
           [](Engine& e) {
             e.pack_name_table = pack_name_permutation(e.options_.settings);
             e.script_key = kivra::engine::script_key(e.options_.settings);
             return true;
           }),
      step("handle kvcfg and info", [](Engine& e) { return e.handle_kvcfg_and_info(); }),
      stand_in("load libraries"),
      stand_in("open packs"),
      stand_in("check compression library"),
      step("take folder lock", [](Engine& e) { return e.take_folder_lock(); }),
      step("link compiler", [](Engine& e) { return e.link_compiler(); }),
      stand_in("build lookup tables"),
      step("test data folder",
           [](Engine& e) {
             std::random_device rd;
             auto probe = e.data_folder / ("ini" + std::to_string(rd()) + ".tmp");
             {
               std::ofstream out(probe, std::ios::binary | std::ios::trunc);
               e.data_folder_read_only = !out;
             }
             std::error_code ec;
             std::filesystem::remove(probe, ec);
             return true;
           }),
      stand_in("check program resource"),
      stand_in("start file threads"),
      stand_in("create window records"),
      stand_in("read engine configuration"),
      stand_in("desktop composition"),
      step("window geometry",
           [](Engine& e) {
             int w = e.config_.screen_width, h = e.config_.screen_height;
             if (e.screen_saver_mode && e.desktop.width > 0) {
               w = e.desktop.width;
               h = e.desktop.height;
             }
             e.window_width = w;
             e.window_height = h;
             if (e.desktop.width > 0 && e.desktop.height > 0 && (w > e.desktop.width || h > e.desktop.height)) {
               e.window_width = e.desktop.width / 2;
               e.window_height = e.desktop.height / 2;
             }
             return true;
           }),
      step("allocate screen buffer",
           [](Engine& e) {
             const int w = e.config_.screen_width, h = e.config_.screen_height;
             if (w > 8192) {
               const std::vector<ReportArg> a{std::int64_t{w}, std::int64_t{h}};
               e.show_message("", cp932::from_utf8_lossy("ＣＧサイズが大きすぎます。X=%d, Y=%d"), a);
               e.reporter_.simple_plain(100010, true);
               return true;
             }
             try {
               e.screen_buffer.assign(4 * static_cast<std::size_t>(std::max(w, 0)) *
                                              (static_cast<std::size_t>(std::max(h, 0)) + 1) + 4, 0);
             } catch (const std::bad_alloc&) {
               e.reporter_.error_plain(104030, true, {std::string(), std::int64_t{w}, std::int64_t{h}});
             }
             return true;
           }),
      step("create main window",
           [](Engine& e) {
             platform::WindowOptions o;
             o.title = e.config_.title.empty() ? " " : e.config_.title;
             o.width = e.window_width;
             o.height = e.window_height;
             o.resizable = e.config_.resizable;
             o.borderless = !e.config_.window_frame;
             o.visible = false;
             if (e.platform_.windows) e.window_ = e.platform_.windows->create_window(o);
             if (!e.window_) {
               e.show_message_utf8("エラー", "ウィンドウが生成できませんでした。");
               return false;
             }
             return true;
           }),
      step("sync cursor",
           [](Engine& e) {
             e.platform_.windows->set_cursor_visible(false);
             e.platform_.windows->set_cursor_visible(true);
             return true;
           }),
      step("raise timer resolution",
           [](Engine& e) {
             e.pacer_.reset();
             return true;
           }),
      stand_in("create object trees"),
      stand_in("count joysticks"),
      step("record start time",
           [](Engine& e) {
             e.start_time = platform::local_calendar_now();
             return true;
           }),
      stand_in("load emote player"),
      stand_in("start touch input"),
      stand_in("load webp library"),
      stand_in("write environment report"),
      stand_in("start script system"),
      stand_in("start worker pool"),
      stand_in("start sound system"),
      stand_in("start frame thread"),
      stand_in("apply full screen"),
      step("set time bases",
           [](Engine& e) {
             e.time_bases.fill(e.platform_.clock->now_ms());
             return true;
           }),
      stand_in("start gpu renderer"),
  };

  stages_.movie = [](Engine&) {};
  stages_.input = [](Engine&) {};
  stages_.walk_tasks = [](Engine&) { return 0; };
  stages_.update_layers = [](Engine&) {};
  stages_.compose = [](Engine&) { return 0; };
  stages_.emote = [](Engine&) {};
  stages_.menu_strip = [](Engine&) {};
  stages_.present = [](Engine& e) {
    if (e.window_ && !e.screen_buffer.empty() && e.config_.screen_width > 0 && e.config_.screen_height > 0)
      e.window_->present_bgra(e.screen_buffer.data(), e.config_.screen_width, e.config_.screen_height,
                              e.config_.screen_width * 4);
    return 0;
  };
  stages_.popup_menu = [](Engine&) {};

  auto quiet = [](const char* name) { return ShutdownStep{name, [](Engine&) {}}; };
  shutdown_ = {
      quiet("stop worker pool"),   quiet("stop file threads"), quiet("release gpu renderer"),
      quiet("close movies"),       quiet("destroy menus"),     quiet("restore display mode"),
      quiet("release text and caches"), quiet("free libraries"),
  };
}

bool Engine::start_up() {
  started_ = true;
  for (auto& s : startup_) {
    if (!s.run(*this)) {
      failed_step_ = s.name;
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- running

void Engine::request_close() { quit_requested.store(true); }

void Engine::pump_events() {
  reporter_.show_pending();
  for (const auto& ev : platform::poll_platform_events(platform_)) {
    switch (ev.type) {
      case platform::EventType::quit:
      case platform::EventType::close_request:
        request_close();
        break;
      case platform::EventType::minimised:
        minimised.store(true);
        break;
      case platform::EventType::restored:
      case platform::EventType::maximised:
      case platform::EventType::shown:
        minimised.store(false);
        break;
      case platform::EventType::activate_request:
        if (window_) window_->raise();
        break;
      default:
        break;
    }
    if (stages_.event) stages_.event(*this, ev);
  }
}

void Engine::main_loop() {
  pump_events();
  while (running.load()) {
    if (quit_requested.load()) {
      // Nothing waits for a quit message here: the loop ends at once.
      running.store(false);
      break;
    }
    if (options_.max_frames && frame_counter >= *options_.max_frames) {
      request_close();  // --frames: a clean end, like the player closing the window
      continue;
    }
    if (frame_step() != 0) request_close();
    pump_events();
  }
}

int Engine::frame_step() {
  ++frame_counter;
  if (minimised.load()) {
    // Nothing runs while minimised; sleeping a period keeps the loop from spinning.
    platform_.clock->sleep_ms(frame_period_ms(pacer_.frames_per_second));
    return 0;
  }
  if (quit_requested.load()) return 1;
  stages_.movie(*this);
  stages_.input(*this);
  do {
    walk_restart = false;
    ++walk_counter;
    if (stages_.walk_tasks(*this) != 0) quit_requested.store(true);
    if (quit_requested.load()) return 1;
  } while (walk_restart);
  stages_.update_layers(*this);
  const bool draw = !present_skipped && (!window_movie_playing || draw_during_movie);
  if (draw && stages_.compose(*this) != 0) return 1;
  if (!first_frame_done) {
    first_frame_done = true;
    if (window_ && config_.visible_at_start) window_->show();
  }
  const bool skip = pacer_.pace();
  stages_.emote(*this);
  stages_.menu_strip(*this);
  if (draw) {
    if (stages_.present(*this) != 0) return 1;
    pacer_.count_present();
  }
  stages_.popup_menu(*this);
  present_skipped = skip;
  return quit_requested.load() ? 1 : 0;
}

// ---------------------------------------------------------------- shutdown

std::optional<Engine::PresentedFrame> Engine::presented_frame() const {
  if (!window_) return std::nullopt;
  const platform::Surface s = window_->current_surface();
  if (s.empty()) return std::nullopt;
  return PresentedFrame{{s.pixels, static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4},
                        s.width, s.height};
}

void Engine::finish_run_outputs() {
  if (!options_.screenshot.empty()) {
    const std::optional<PresentedFrame> shown = presented_frame();
    bool written;
    if (shown) {
      written = write_png_bgra(options_.screenshot, shown->pixels, shown->width, shown->height);
    } else {
      written = !screen_buffer.empty() &&
                write_png_bgra(options_.screenshot, screen_buffer, config_.screen_width, config_.screen_height);
    }
    if (!written) {
      *diag_ << "kivra: could not write the screenshot " << options_.screenshot << "\n";
      exit_code_ = kExitFatal;
    }
  }
  if (options_.dump_variables) {
    if (!variable_dumper) *diag_ << "kivra: --dump-variables: no script variables to write yet\n";
    if (options_.dump_variables_file.empty()) {
      if (variable_dumper) variable_dumper(*this, std::cout);
      std::cout.flush();
    } else {
      std::ofstream out(options_.dump_variables_file, std::ios::binary | std::ios::trunc);
      if (!out) {
        *diag_ << "kivra: could not write " << options_.dump_variables_file << "\n";
        exit_code_ = kExitFatal;
      } else if (variable_dumper) {
        variable_dumper(*this, out);
      }
    }
  }
}

int Engine::shut_down() {
  // Set first: threads that end only on it (the cache worker) must see it
  // before they are waited for, or a failed start-up would hang here.
  quit_requested.store(true);
  auto wait_for = [](const std::atomic<std::uint8_t>& state, std::uint8_t finished) {
    while (state.load() != kThreadNotStarted && state.load() != finished)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  wait_for(cache_worker_state, 9);
  wait_for(sound_thread_state, 1);
  wait_for(frame_thread_state, 9);
  for (auto& s : shutdown_) s.run(*this);
  reporter_.show_pending();  // a background thread's last report is still shown
  if (started_ && failed_step_.empty()) finish_run_outputs();
  window_.reset();
  if (platform_.instance) platform_.instance->release_all();
  entered_ = false;
  if (restart_requested.load() && platform_.process) {
    std::vector<std::string> args;
    if (options_.argv.size() > 1) args.assign(options_.argv.begin() + 1, options_.argv.end());
    if (!platform_.process->restart(args)) *diag_ << "kivra: the restart failed\n";
  }
  if (reporter_.fatal_seen()) return kExitFatal;
  return exit_code_;
}

int Engine::run() {
  if (!enter()) {
    if (platform_.instance) platform_.instance->release_all();
    entered_ = false;
    return exit_code_;
  }
  if (start_up()) {
    main_loop();
  } else if (pending_exit_ >= 0) {
    exit_code_ = pending_exit_;
  } else {
    exit_code_ = kExitFatal;
  }
  return shut_down();
}

}  // namespace kivra::engine
