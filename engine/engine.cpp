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
#include "engine/startup_table.h"
#include "engine/stream_report_log.h"
#include "platform/local_time.h"
#include "platform/single_instance.h"

namespace kivra::engine {
namespace {

// Lock names are built from this text, so different spellings of one folder have to come out
// alike. Started in /games, both "b" and "/games/a/../b" become "/games/b/".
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
  bind_shell_steps();
  bind_frame_thread();
}

Engine::~Engine() {
  stop_frame_thread();  // a run driven without shut_down()
  // The subsystems go first: they use the reporter, the platform and the window.
  variable_dumper = nullptr;
  close_rule = nullptr;
  waiting_flags_.clear();
  thread_releases_.clear();
  for (auto& s : stages_) s = nullptr;
  event_handlers_.clear();
  modules_.reset();
  // A run that was entered but not shut down still gives its locks back.
  for (auto& w : sub_windows_) w.reset();
  window_.reset();
  if (entered_ && platform_.instance) platform_.instance->release_all();
}

// The user's setting wins over the game's configuration. The choice is made on each call, so a
// later change to config_ still counts.
bool Engine::debug_mode() const { return options_.settings.debug_mode.value_or(config_.debug_mode); }

std::string Engine::instance_lock_name() const {
  // One program may serve several games: the instance is the game folder
  // together with the program's name.
  std::string program = std::filesystem::path(platform_.process->program_path()).filename().string();
  return platform::lock_name_from_path(folder_with_slash(options_.game_folder) + program);
}

// Without the program's name in it, this lock is shared by differently named programs that serve
// the same game folder, although their instance locks differ.
std::string Engine::folder_lock_name() const {
  return platform::lock_name_from_path(folder_with_slash(options_.game_folder));
}

// The text is a format: a literal '%' has to be doubled, or the whole text passed as an argument
// to "%s". Without message boxes the call does nothing.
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
  // Each '%' is doubled so that "100% done" comes through formatting unchanged. Going byte by byte
  // cannot split a character, since trail bytes in code page 932 start at 0x40 and '%' is 0x25.
  for (char c : t) {
    escaped += c;
    if (c == '%') escaped += '%';
  }
  show_message(cp932::from_utf8_lossy(caption), escaped);
}

// ---------------------------------------------------------------- modules

class Engine::Binder final : public ModuleBinder {
public:
  Binder(Engine& engine, const char* module) : e_(engine), module_(module) {}

  void startup(StartupStepId step, std::function<bool()> run) override {
    const StartupStepInfo& info = startup_step_info(step);
    BoundStep& slot = e_.startup_[static_cast<std::size_t>(step)];
    // A wrong binding is kept out, so the step does what the table says.
    bool sound = true;
    if (slot.module) sound = problem("start-up step", info.name, std::string("already bound by ") + slot.module);
    if (info.nothing_here) sound = problem("start-up step", info.name, "has nothing to do on this platform");
    if (std::string_view(info.owner) != module_)
      sound = problem("start-up step", info.name, std::string("belongs to ") + info.owner);
    if (sound) slot = BoundStep{std::move(run), module_};
  }
  void shutdown(ShutdownStepId step, std::function<void()> run) override {
    const ShutdownStepInfo& info = shutdown_step_info(step);
    auto& slot = e_.shutdown_[static_cast<std::size_t>(step)];
    bool sound = true;
    if (slot) sound = problem("shutdown step", info.name, "already bound");
    if (std::string_view(info.owner) != module_)
      sound = problem("shutdown step", info.name, std::string("belongs to ") + info.owner);
    if (sound) slot = std::move(run);
  }
  void frame(FrameStageId stage, std::function<int()> run) override {
    const FrameStageInfo& info = frame_stage_info(stage);
    auto& slot = e_.stages_[static_cast<std::size_t>(stage)];
    bool sound = true;
    if (slot) sound = problem("frame stage", info.name, "already bound");
    if (std::string_view(info.owner) != module_)
      sound = problem("frame stage", info.name, std::string("belongs to ") + info.owner);
    if (sound) slot = std::move(run);
  }
  void event(std::function<void(const platform::Event&)> handle) override {
    e_.event_handlers_.push_back(std::move(handle));
  }
  void commands(std::function<void(vm::Vm&)> install) override {
    e_.command_installers_.push_back(std::move(install));
  }

private:
  bool problem(const char* what, const char* name, const std::string& why) {
    e_.binding_problems_.push_back(std::string(module_) + " binds the " + what + " \"" + name + "\", which " + why);
    return false;
  }
  Engine& e_;
  const char* module_;
};

void Engine::add_module(Module& module) {
  Binder binder(*this, module.name());
  module.bind(binder);
}

StepStatus Engine::startup_status(StartupStepId step) const {
  if (startup_[static_cast<std::size_t>(step)].module) return StepStatus::bound;
  return startup_step_info(step).nothing_here ? StepStatus::nothing_here : StepStatus::not_built;
}

void Engine::install_module_commands(vm::Vm& vm) {
  for (auto& install : command_installers_) install(vm);
}

// ---------------------------------------------------------------- entry

void Engine::second_start() {
  // Another start of this game is running: bring it forward, or say so.
  if (options_.settings.activate_running_instance) {
    // The wait follows only when a running instance answered.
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

  source_.embedded = inspect_embedded_data(std::filesystem::path(platform_.process->program_path()));
  switch (source_.embedded.status) {
    case EmbeddedStatus::absent:
      break;
    case EmbeddedStatus::present:
      source_.embedded_data_mode = true;
      source_.packaged_mode = true;
      source_.screen_saver_mode = source_.embedded.screen_saver;
      break;
    default:
      show_message_utf8("", (std::string("The game data appended to the program is damaged: ") +
                             describe(source_.embedded.status) + ".").c_str());
      guard.release_all();
      exit_code_ = kExitFatal;
      return false;
  }
  source_.command_line_table = script_command_line(platform_.process->program_path(), options_.game_args);
  if (source_.screen_saver_mode && !check_screen_saver_arguments()) {
    guard.release_all();
    return false;
  }
  return true;
}

// Returns true when the screen saver is to run. The paths that return false set the exit code
// first, because run() returns it directly when enter() fails.
bool Engine::check_screen_saver_arguments() {
  const auto& args = options_.game_args;
  // Only the first letter after '/' or '-' counts, in either case, so "/p" and "-Preview" both
  // give 'p'. Zero means the argument is not an option.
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
  // No arguments, or a lone 'c' option, shows the information box; "/s" matches neither test and
  // goes on to start.
  if (args.empty() || (args.size() == 1 && first == 'c')) {
    show_message_utf8("情報", "スクリーンセーバー\n\nVersion 1.00");
    exit_code_ = kExitOk;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- start-up

bool Engine::handle_kvcfg_and_info() {
  const std::string& first = source_.command_line_table[1];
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
  if (source_.embedded_data_mode) return true;  // a bundled game is its own program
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
  if (source_.packaged_mode) {
    source_.data_folder = game;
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
    source_.data_folder = game;
    return true;
  }
  *diag_ << "kivra: " << game.string() << " has no kvbin folder and no appended game data\n";
  show_message(cp932::from_utf8_lossy("License Information"), "%s",
               std::vector<ReportArg>{messages_.text(kLicenceMessage)});
  return false;
}

void Engine::bind_shell_steps() {
  using S = StartupStepId;
  Binder b(*this, kShellOwner);
  b.startup(S::copy_command_line,
            [this] {
             source_.command_line_table = script_command_line(platform_.process->program_path(), options_.game_args);
             return true;
           });
  b.startup(S::query_system,
            [this] {
             system_.processor_count = static_cast<std::uint8_t>(std::min(255u, platform_.process->processor_count()));
             system_.worker_thread_count =
                 std::min(system_.worker_threads_max, std::max(system_.worker_threads_min, system_.processor_count));
             if (platform_.windows) system_.desktop = platform_.windows->desktop();
             if (system_.desktop.refresh_rate < 60) system_.desktop.refresh_rate = -1;
             return true;
           });
  b.startup(S::check_system_version,
            [this] {
             if (system_.os_version_code >= 1 && system_.os_version_code <= 19) {
               show_message_utf8("エラー", "Windows95/NT3.5/NT4 では起動できません。");
               return false;
             }
             return true;
           });
  b.startup(S::handle_settings_tool_and_info,
            [this] { return handle_kvcfg_and_info(); });
  b.startup(S::take_folder_lock,
            [this] { return take_folder_lock(); });
  b.startup(S::link_compiler,
            [this] { return link_compiler(); });
  b.startup(S::test_data_folder,
            [this] {
             std::random_device rd;
             auto probe = source_.data_folder / ("ini" + std::to_string(rd()) + ".tmp");
             {
               std::ofstream out(probe, std::ios::binary | std::ios::trunc);
               source_.data_folder_read_only = !out;
             }
             std::error_code ec;
             std::filesystem::remove(probe, ec);
             return true;
           });
  b.startup(S::window_geometry,
            [this] {
             int w = config_.screen_width, h = config_.screen_height;
             if (source_.screen_saver_mode && system_.desktop.width > 0) {
               w = system_.desktop.width;
               h = system_.desktop.height;
             }
             window_width = w;
             window_height = h;
             if (system_.desktop.width > 0 && system_.desktop.height > 0 && (w > system_.desktop.width || h > system_.desktop.height)) {
               window_width = system_.desktop.width / 2;
               window_height = system_.desktop.height / 2;
             }
             return true;
           });
  b.startup(S::allocate_screen_buffer,
            [this] {
             const int w = config_.screen_width, h = config_.screen_height;
             if (w > 8192) {
               const std::vector<ReportArg> a{std::int64_t{w}, std::int64_t{h}};
               show_message("", cp932::from_utf8_lossy("ＣＧサイズが大きすぎます。X=%d, Y=%d"), a);
               reporter_.simple_plain(100010, true);
               return true;
             }
             try {
               screen_buffer.assign(4 * static_cast<std::size_t>(std::max(w, 0)) *
                                              (static_cast<std::size_t>(std::max(h, 0)) + 1) + 4, 0);
             } catch (const std::bad_alloc&) {
               reporter_.error_plain(104030, true, {std::string(), std::int64_t{w}, std::int64_t{h}});
             }
             return true;
           });
  b.startup(S::create_main_window,
            [this] {
             platform::WindowOptions o;
             o.title = config_.title.empty() ? " " : config_.title;
             o.width = window_width;
             o.height = window_height;
             o.resizable = config_.resizable;
             o.borderless = !config_.window_frame;
             o.visible = false;
             if (platform_.windows) window_ = platform_.windows->create_window(o);
             if (!window_) {
               show_message_utf8("エラー", "ウィンドウが生成できませんでした。");
               return false;
             }
             return true;
           });
  b.startup(S::sync_cursor,
            [this] {
             platform_.windows->set_cursor_visible(false);
             platform_.windows->set_cursor_visible(true);
             return true;
           });
  b.startup(S::raise_timer_resolution,
            [this] {
             pacer_.reset();
             return true;
           });
  b.startup(S::record_start_time,
            [this] {
             system_.start_time = platform::local_calendar_now();
             return true;
           });
}

void Engine::report_skipped_steps() {
  if (!headless_ && !options_.verbose) return;
  for (const StartupStepInfo& info : startup_table())
    if (startup_status(info.id) == StepStatus::not_built)
      *diag_ << "kivra: debug: start-up step " << info.number << " (" << info.name << ") skipped: "
             << info.owner << " is not built yet\n";
}

bool Engine::start_up() {
  started_ = true;
  report_skipped_steps();
  for (const StartupStepInfo& info : startup_table()) {
    const BoundStep& step = startup_[static_cast<std::size_t>(info.id)];
    if (step.run && !step.run()) {
      failed_step_ = info.name;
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
    // Only the main window's minimising stops the frames, not a sub-window's.
    const bool main = !window_ || ev.window == 0 || ev.window == window_->id();
    switch (ev.type) {
      case platform::EventType::quit:
        request_close();
        break;
      case platform::EventType::close_request:
        if (!close_rule || close_rule(ev)) request_close();
        break;
      case platform::EventType::minimised:
        if (main) minimised.store(true);
        break;
      case platform::EventType::restored:
      case platform::EventType::maximised:
      case platform::EventType::shown:
        if (main) minimised.store(false);
        break;
      case platform::EventType::activate_request:
        if (window_) window_->raise();
        break;
      default:
        break;
    }
    for (auto& handle : event_handlers_) handle(ev);
  }
}

void Engine::main_loop() {
  pump_events();
  if (frame_gate_) {
    threaded_main_loop();
    return;
  }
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
  auto stage = [this](FrameStageId id) {
    const auto& run = stages_[static_cast<std::size_t>(id)];
    return run ? run() : 0;
  };
  ++frame_counter;
  if (minimised.load()) {
    // Nothing runs while minimised; sleeping a period keeps the loop from
    // spinning, and on the frame thread lets the main thread see the restore.
    if (frame_gate_) frame_gate_->pacing_wait_begins();
    platform_.clock->sleep_ms(frame_period_ms(pacer_.frames_per_second));
    if (frame_gate_) frame_gate_->pacing_wait_ends();
    return 0;
  }
  if (quit_requested.load()) return 1;
  stage(FrameStageId::movie);
  stage(FrameStageId::input);
  do {
    walk_restart = false;
    ++walk_counter;
    if (stage(FrameStageId::walk_tasks) != 0) quit_requested.store(true);
    if (quit_requested.load()) return 1;
  } while (walk_restart);
  stage(FrameStageId::update_layers);
  const bool draw = !present_skipped && (!window_movie_playing || draw_during_movie);
  if (draw && stage(FrameStageId::compose) != 0) return 1;
  if (!first_frame_done) {
    first_frame_done = true;
    if (window_ && config_.visible_at_start) window_->show();
  }
  const bool skip = pacer_.pace();
  stage(FrameStageId::emote);
  stage(FrameStageId::menu_strip);
  if (draw) {
    if (stages_[static_cast<std::size_t>(FrameStageId::present)]) {
      if (stage(FrameStageId::present) != 0) return 1;
    } else if (window_ && !screen_buffer.empty() && config_.screen_width > 0 && config_.screen_height > 0) {
      // No presentation bound: the window shows the screen buffer.
      window_->present_bgra(screen_buffer.data(), config_.screen_width, config_.screen_height,
                            config_.screen_width * 4);
    }
    pacer_.count_present();
  }
  stage(FrameStageId::popup_menu);
  present_skipped = skip;
  return quit_requested.load() ? 1 : 0;
}

// ---------------------------------------------------------------- frame thread

void Engine::bind_frame_thread() {
  Binder b(*this, "frame thread");
  b.startup(StartupStepId::start_frame_thread, [this] {
    if (!config_.threaded_frames) return true;
    // A simulated clock moves only when slept on: the two threads go in
    // lockstep, so the run is the same as an unthreaded one.
    frame_gate_ = std::make_unique<FrameGate>(platform_.clock->simulated());
    pacer_.wait_begins = [this] { frame_gate_->pacing_wait_begins(); };
    pacer_.wait_ends = [this] { frame_gate_->pacing_wait_ends(); };
    main_thread_id_ = std::this_thread::get_id();
    // The thread waits at the gate until the main loop begins, so the
    // start-up steps after this one never run beside a frame.
    frame_thread_ = std::thread([this] { frame_thread_main(); });
    return true;
  });
}

void Engine::frame_thread_main() {
  frame_thread_state.store(0);
  if (frame_gate_->wait_for_start()) {
    // Presentation stays on this thread. The SDL window surface has no
    // thread of its own on X11 (it is an image put over the display
    // connection); what must not happen is two threads inside the window
    // system at once, and the gate sees to that: the main thread pumps
    // events and runs window handlers only while this thread is parked,
    // and this thread leaves a park only after the turn ended. Handing
    // each frame to the main thread instead would cost a copy of the
    // picture and a second wait per frame for the same guarantee.
    for (;;) {
      if (options_.max_frames && frame_counter >= *options_.max_frames) break;  // --frames
      if (frame_step() != 0) break;
    }
  }
  for (auto& release : thread_releases_) release();
  request_close();
  frame_thread_state.store(9);
}

bool Engine::background_threads_waiting() const {
  for (const auto& waiting : waiting_flags_)
    if (!waiting()) return false;
  return true;
}

void Engine::threaded_main_loop() {
  FrameGate& gate = *frame_gate_;
  for (auto& release : thread_releases_) release();
  gate.start();
  // The frame thread ends the run (its frame step returned nonzero); until
  // then every turn it parks for is served, also after a close request.
  while (frame_thread_state.load() != 9)
    gate.serve(1, [this] { return background_threads_waiting(); }, [this] { pump_events(); });
  running.store(false);
}

void Engine::stop_frame_thread() {
  if (!frame_thread_.joinable()) return;
  quit_requested.store(true);
  frame_gate_->close();
  frame_thread_.join();
}

void Engine::pump_window_events() {
  if (frame_gate_ && std::this_thread::get_id() != main_thread_id_) {
    frame_gate_->pump_turn();
    return;
  }
  pump_events();
}

bool Engine::run_on_main_thread(const std::function<void()>& work) {
  if (frame_gate_ && std::this_thread::get_id() != main_thread_id_) return frame_gate_->run_on_main(work);
  work();
  return true;
}

// ---------------------------------------------------------------- shutdown

std::optional<Engine::PresentedFrame> Engine::presented_frame() const {
  if (!window_) return std::nullopt;
  const platform::Surface s = window_->current_surface();
  if (s.empty()) return std::nullopt;
  return PresentedFrame{{s.pixels, static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4},
                        s.width, s.height};
}

platform::Window* Engine::window(int number) {
  if (number == 0) return window_.get();
  return number >= 1 && number <= 3 ? sub_windows_[static_cast<std::size_t>(number - 1)].get() : nullptr;
}

void Engine::set_sub_window(int number, std::unique_ptr<platform::Window> window) {
  if (number >= 1 && number <= 3) sub_windows_[static_cast<std::size_t>(number - 1)] = std::move(window);
}

void Engine::finish_run_outputs() {
  for (const auto& [number, file] : options_.window_screenshots) {
    const platform::Window* w = window(number);
    const platform::Surface s = w ? w->current_surface() : platform::Surface{};
    if (s.empty()) {
      *diag_ << "kivra: no screenshot of window " << number << ": it was not shown\n";
      exit_code_ = kExitFatal;
    } else if (!write_png_bgra(file, {s.pixels, static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4},
                               s.width, s.height)) {
      *diag_ << "kivra: could not write the screenshot " << file << "\n";
      exit_code_ = kExitFatal;
    }
  }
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
  if (frame_gate_) frame_gate_->close();  // a parked frame thread goes on to its end
  wait_for(frame_thread_state, 9);
  if (frame_thread_.joinable()) frame_thread_.join();
  for (auto& step : shutdown_)
    if (step) step();
  reporter_.show_pending();  // a background thread's last report is still shown
  if (started_ && failed_step_.empty()) finish_run_outputs();
  for (auto& w : sub_windows_) w.reset();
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
    // A failed entry skips shut_down(): no step has run, so there are only locks to give back.
    if (platform_.instance) platform_.instance->release_all();
    entered_ = false;
    return exit_code_;
  }
  if (start_up()) {
    main_loop();
  } else if (pending_exit_ >= 0) {
    // A step that ended start-up on purpose left its code here; a negative value means none was
    // given and the run counts as failed.
    exit_code_ = pending_exit_;
  } else {
    exit_code_ = kExitFatal;
  }
  return shut_down();
}

}  // namespace kivra::engine
