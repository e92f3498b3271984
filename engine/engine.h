#pragma once
// The Engine object: owns the shell's state (the process-wide flags of the
// original design as members, atomic where threads share them), the message
// table and reporter, and the platform services it is given. It runs the
// entry checks (start guard, instance and folder locks), the start-up
// sequence, the main loop with its frame step and pacing, and the shutdown.
//
// Subsystems hook in without editing this file:
//  - start-up: each of the 39 steps is an entry of startup_steps(), in order;
//    replace_startup_step("start script system", fn) swaps a stand-in for the
//    real thing. A step returns false to end start-up.
//  - frame: frame_stages() holds the stages the frame step calls in its fixed
//    order (movie, input, task walk, layers, compose, E-mote, menu strip,
//    present, pop-up menu).
//  - shutdown: shutdown_steps() run in order after `quit requested` is set
//    and the started threads have ended.
#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "engine/command_line.h"
#include "engine/debug_log.h"
#include "engine/embedded_data.h"
#include "engine/engine_reporter.h"
#include "engine/engine_settings.h"
#include "engine/frame_pacer.h"
#include "engine/message_table.h"
#include "platform/platform.h"

namespace kivra::engine {

class Engine;

// What the run was given: the game, its arguments and the run options.
struct EngineOptions {
  std::filesystem::path game_folder;
  std::vector<std::string> argv;          // the whole original argument vector (restart)
  std::vector<std::string> game_args;     // what scripts see after the program name
  std::optional<std::uint64_t> max_frames;
  std::string screenshot;                 // PNG of the screen at the end of the run
  bool dump_variables = false;
  std::string dump_variables_file;
  EngineSettings settings;
  std::ostream* diagnostics = nullptr;    // report log and notes; nullptr: stderr
};

// The game's engine configuration (its compiled settings file fills this;
// until that reader lands these defaults are used).
struct GameConfig {
  int screen_width = 640;
  int screen_height = 480;
  bool visible_at_start = true;
  std::string title = "KIVRA";  // code page 932
  bool debug_mode = false;
  bool threaded_frames = false;
  bool resizable = false;
  bool window_frame = true;
};

// State bytes of the background threads: 0xFF not started.
inline constexpr std::uint8_t kThreadNotStarted = 0xFF;

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 1;       // a fatal report or a failed start-up
inline constexpr int kExitUsage = 2;       // bad command line or game folder

// State of the subsystems bound into an engine (see install_subsystems);
// the engine releases it first when it ends.
struct SubsystemState {
  virtual ~SubsystemState() = default;
};

struct StartupStep {
  const char* name;
  std::function<bool(Engine&)> run;
  bool stand_in = true;  // succeeds without doing its subsystem's work yet
};

struct ShutdownStep {
  const char* name;
  std::function<void(Engine&)> run;
};

// The frame step's stages. A stage returning int returns nonzero to stop.
struct FrameStages {
  std::function<void(Engine&)> movie;         // advance a movie decoded into a layer
  std::function<void(Engine&)> input;         // update the input state
  std::function<int(Engine&)> walk_tasks;     // one scheduler walk; may set walk_restart
  std::function<void(Engine&)> update_layers; // animation and dirty state
  std::function<int(Engine&)> compose;        // compose the windows
  std::function<void(Engine&)> emote;         // advance E-mote objects
  std::function<void(Engine&)> menu_strip;    // show or hide the full-screen menu strip
  std::function<int(Engine&)> present;        // present the windows, clear dirty state
  std::function<void(Engine&)> popup_menu;    // track a requested pop-up menu
  // Every platform event of the main loop, after the engine's own handling.
  std::function<void(Engine&, const platform::Event&)> event;
};

class Engine {
public:
  Engine(platform::Platform& platform, EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Entry, start-up, main loop and shutdown; returns the exit code.
  int run();

  // The pieces of run(), for tests and for callers that drive frames.
  bool enter();             // start guard, instance lock, appended data; false: end now
  bool start_up();          // the start-up sequence; false: go to shutdown
  void main_loop();
  int frame_step();         // nonzero when the engine must stop
  int shut_down();          // returns the exit code
  void request_close();
  // One turn of window events, for code that waits inside a frame (a
  // started program): the window keeps answering and a close is seen.
  void pump_window_events() { pump_events(); }

  std::vector<StartupStep>& startup_steps() { return startup_; }
  bool replace_startup_step(std::string_view name, std::function<bool(Engine&)> run);
  // Name of the step that ended start-up, empty when all succeeded.
  const std::string& failed_step() const { return failed_step_; }
  FrameStages& frame_stages() { return stages_; }
  std::vector<ShutdownStep>& shutdown_steps() { return shutdown_; }
  bool replace_shutdown_step(std::string_view name, std::function<void(Engine&)> run);

  // Services.
  platform::Platform& platform() { return platform_; }
  const EngineOptions& options() const { return options_; }
  const EngineSettings& settings() const { return options_.settings; }
  MessageTable& messages() { return messages_; }
  EngineReporter& reporter() { return reporter_; }
  DebugLog& debug_log() { return debug_log_; }
  FramePacer& pacer() { return pacer_; }
  platform::Window* main_window() { return window_.get(); }
  GameConfig& config() { return config_; }
  bool headless() const { return headless_; }
  bool debug_mode() const;

  // `show message`: formats (never as printf) into at most 1023 bytes and
  // shows an OK box; texts are code page 932.
  void show_message(std::string_view caption, std::string_view format, std::span<const ReportArg> args = {});
  void show_message_utf8(const char* caption, const char* text);

  // The process-wide flags.
  std::atomic<bool> quit_requested{false};
  std::atomic<bool> running{true};
  bool present_skipped = false;
  bool walk_restart = false;             // set by the scheduler to walk again
  std::uint64_t frame_counter = 0;
  std::uint64_t walk_counter = 0;
  std::uint8_t os_version_code = 255;
  std::uint8_t processor_count = 1;
  std::uint8_t worker_thread_count = 1;
  std::uint8_t worker_threads_min = 1, worker_threads_max = 4;
  platform::DesktopMetrics desktop;
  std::array<std::uint32_t, 4> time_bases{};
  EmbeddedData embedded;
  bool embedded_data_mode = false;
  bool packaged_mode = false;
  bool screen_saver_mode = false;
  ScriptCommandLine command_line_table;
  std::filesystem::path data_folder;     // the compiler-link path
  bool data_folder_read_only = false;
  int window_width = 0, window_height = 0;  // displayed size of window 0
  // 4 x width x (height + 1) + 4 bytes: what the shell presents while no
  // subsystem presents, and the screenshot before any present.
  std::vector<std::uint8_t> screen_buffer;
  std::tm start_time{};
  bool window_movie_playing = false;
  bool draw_during_movie = false;
  std::atomic<bool> restart_requested{false};
  std::atomic<bool> minimised{false};
  bool first_frame_done = false;
  std::atomic<std::uint8_t> cache_worker_state{kThreadNotStarted};
  std::atomic<std::uint8_t> sound_thread_state{kThreadNotStarted};
  std::atomic<std::uint8_t> frame_thread_state{kThreadNotStarted};
  std::array<std::uint8_t, 256> pack_name_table{};
  std::uint32_t script_key = 0;

  // Runs a program and waits for it; returns its exit status (-1: not started).
  // The platform's process service unless a test sets another.
  using CommandRunner = std::function<int(const std::vector<std::string>& argv, const std::string& folder)>;
  void set_command_runner(CommandRunner runner) { run_command_ = std::move(runner); }
  // The picture presented last, as the player saw it: window 0's surface
  // (the --screenshot source); nothing before the first present, when the
  // screen buffer is written instead.
  struct PresentedFrame {
    std::span<const std::uint8_t> pixels;  // BGRA rows without padding
    int width = 0, height = 0;
  };
  std::optional<PresentedFrame> presented_frame() const;
  // Writes the script variables for --dump-variables (the script system sets it).
  std::function<void(Engine&, std::ostream&)> variable_dumper;
  // The bound subsystems' state; their steps and stages refer to it.
  std::unique_ptr<SubsystemState> subsystems;
  std::ostream& diagnostics() { return *diag_; }

  // Names of the locks of this run (game folder + program name; game folder).
  std::string instance_lock_name() const;
  std::string folder_lock_name() const;

private:
  void build_steps();
  void pump_events();
  bool handle_kvcfg_and_info();
  bool link_compiler();
  bool take_folder_lock();
  void second_start();
  bool check_screen_saver_arguments();
  void finish_run_outputs();
  void end_start_up(int exit_code) { pending_exit_ = exit_code; }

  platform::Platform& platform_;
  EngineOptions options_;
  MessageTable messages_;
  EngineReporter reporter_;
  std::unique_ptr<ReportLog> report_log_;
  std::unique_ptr<ErrorDialog> dialog_;
  DebugLog debug_log_;
  FramePacer pacer_;
  GameConfig config_;
  bool headless_ = true;
  std::unique_ptr<platform::Window> window_;
  std::vector<StartupStep> startup_;
  std::vector<ShutdownStep> shutdown_;
  FrameStages stages_;
  std::string failed_step_;
  std::ostream* diag_;
  int exit_code_ = kExitOk;
  int pending_exit_ = -1;
  bool entered_ = false;
  bool started_ = false;
  CommandRunner run_command_;
};

}  // namespace kivra::engine
