#pragma once
// The Engine object: owns the shell's state (the process-wide flags of the
// original design as members, atomic where threads share them), the message
// table and reporter, and the platform services it is given. It runs the
// entry checks (start guard, instance and folder locks), the start-up
// sequence, the main loop with its frame step and pacing, and the shutdown.
//
// Subsystems plug in as modules (base/module.h): add_module() binds the
// start-up steps, frame stages, shutdown steps, event handlers and command
// installers a module offers, by the ids of engine/startup_table.h. The
// shell binds its own steps the same way; a step nobody binds either has
// nothing to do on this platform or waits for its subsystem (reported as
// skipped in headless and verbose runs).
//
// In threaded-frames mode (the game's configuration asks for it) a frame
// thread of the engine runs the frame steps and the main thread only takes
// the window system's turns, meeting it at a FrameGate (engine/frame_gate.h).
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
#include <thread>
#include <vector>

#include "base/module.h"
#include "base/report.h"
#include "engine/command_line.h"
#include "engine/debug_log.h"
#include "engine/embedded_data.h"
#include "engine/engine_reporter.h"
#include "engine/engine_settings.h"
#include "engine/frame_gate.h"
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
  std::vector<std::pair<int, std::string>> window_screenshots;  // PNGs of sub-windows by number
  std::string audio_out;                  // WAV of what the mixer produced during the run
  bool dump_variables = false;
  std::string dump_variables_file;
  EngineSettings settings;
  std::ostream* diagnostics = nullptr;    // report log and notes; nullptr: stderr
  bool verbose = false;                   // debug-level notes (always on in headless runs)
  std::string input_script;               // --input-script
  std::string record_input;               // --record-input
  bool fullscreen = false;                // --fullscreen
  std::optional<std::pair<int, int>> window_size;  // --window-size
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

// What start-up learnt about the machine.
struct SystemFacts {
  std::uint8_t os_version_code = 255;
  std::uint8_t processor_count = 1;
  std::uint8_t worker_thread_count = 1;
  std::uint8_t worker_threads_min = 1, worker_threads_max = 4;
  platform::DesktopMetrics desktop;
  std::tm start_time{};
};

// Where the game comes from and how it runs.
struct GameSource {
  EmbeddedData embedded;                 // game data appended to the program
  bool embedded_data_mode = false;
  bool packaged_mode = false;            // a finished game
  bool screen_saver_mode = false;
  ScriptCommandLine command_line_table;  // what scripts see as the command line
  std::filesystem::path data_folder;     // the compiler-link path
  bool data_folder_read_only = false;
};

// Exit codes of the program.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 1;       // a fatal report or a failed start-up
inline constexpr int kExitUsage = 2;       // bad command line or game folder

// Where a start-up step stands in this engine.
enum class StepStatus : std::uint8_t {
  bound,         // a module carries it out
  nothing_here,  // nothing to do on this platform
  not_built,     // its subsystem is not built yet: the step is skipped
};

// A module that owns the engine's subsystem modules (engine/modules): the
// engine releases it first when it ends.
struct ModuleSet {
  virtual ~ModuleSet() = default;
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
  // Decides what a close request of window 0 does (the windows subsystem's
  // close modes); true: the engine ends. Unset: every close ends it.
  std::function<bool(const platform::Event&)> close_rule;
  // One turn of window events, for code that waits inside a frame (a
  // started program): the window keeps answering and a close is seen. On
  // the frame thread the turn is the main thread's, taken while it waits.
  void pump_window_events();
  // Runs `work` on the main thread, where the window system lives: at once
  // there, else in a turn while the frame thread waits. False when it could
  // not run (the engine is shutting down).
  bool run_on_main_thread(const std::function<void()>& work);
  // A background thread's waiting flag (true while it waits for work): in
  // threaded-frames mode the main thread takes a turn only while all are set.
  void add_waiting_flag(std::function<bool()> waiting) { waiting_flags_.push_back(std::move(waiting)); }
  bool background_threads_waiting() const;
  // Lets go of what is bound to the calling thread (a GL context current on
  // it): called on the main thread before the frame thread runs frames, and
  // on the frame thread as it ends, so the other thread can take it over.
  void add_thread_release(std::function<void()> release) { thread_releases_.push_back(std::move(release)); }
  // The meeting point of the two threads, while the frame thread runs
  // (nullptr in the plain mode).
  FrameGate* frame_gate() { return frame_gate_.get(); }

  // Modules. add_module binds what the module offers; the module must
  // outlive the engine's run. adopt_modules hands the engine the owner of
  // the listed modules.
  void add_module(Module& module);
  void adopt_modules(std::unique_ptr<ModuleSet> modules) { modules_ = std::move(modules); }
  StepStatus startup_status(StartupStepId step) const;
  // The module that bound the step, or nullptr.
  const char* startup_binder(StartupStepId step) const { return startup_[static_cast<std::size_t>(step)].module; }
  // Binding mistakes (a step bound twice, by a module that does not own it,
  // or one that has nothing to do here); empty when the wiring is sound.
  const std::vector<std::string>& binding_problems() const { return binding_problems_; }
  // A frame stage's bound work (empty: the stage does nothing); tests may
  // wrap or replace it.
  std::function<int()>& frame_stage(FrameStageId stage) { return stages_[static_cast<std::size_t>(stage)]; }
  // Every module's commands into the machine (the script system calls it
  // before the scripts load).
  void install_module_commands(vm::Vm& vm);
  // Name of the step that ended start-up, empty when all succeeded.
  const std::string& failed_step() const { return failed_step_; }

  // Services.
  platform::Platform& platform() { return platform_; }
  const EngineOptions& options() const { return options_; }
  const EngineSettings& settings() const { return options_.settings; }
  MessageTable& messages() { return messages_; }
  EngineReporter& reporter() { return reporter_; }
  DebugLog& debug_log() { return debug_log_; }
  FramePacer& pacer() { return pacer_; }
  platform::Window* main_window() { return window_.get(); }
  // Window 0 is the main window, 1-3 the sub-windows the windows subsystem
  // opens (null while closed, and for other numbers). The engine owns them
  // all, so they end before the window system.
  platform::Window* window(int number);
  void set_sub_window(int number, std::unique_ptr<platform::Window> window);
  GameConfig& config() { return config_; }
  bool headless() const { return headless_; }
  bool debug_mode() const;

  // `show message`: formats (never as printf) into at most 1023 bytes and
  // shows an OK box; texts are code page 932.
  void show_message(std::string_view caption, std::string_view format, std::span<const ReportArg> args = {});
  void show_message_utf8(const char* caption, const char* text);

  // What start-up learnt about the machine and where the game comes from
  // (the shell's steps fill them; modules read them).
  SystemFacts& system() { return system_; }
  const SystemFacts& system() const { return system_; }
  GameSource& source() { return source_; }
  const GameSource& source() const { return source_; }

  // The process-wide flags, shared with the window and the threads.
  std::atomic<bool> quit_requested{false};
  std::atomic<bool> running{true};
  std::atomic<bool> restart_requested{false};
  std::atomic<bool> minimised{false};
  std::atomic<std::uint8_t> cache_worker_state{kThreadNotStarted};
  std::atomic<std::uint8_t> sound_thread_state{kThreadNotStarted};
  std::atomic<std::uint8_t> frame_thread_state{kThreadNotStarted};
  // The frame step's own state.
  bool present_skipped = false;
  bool walk_restart = false;             // set by the scheduler to walk again
  bool first_frame_done = false;
  bool window_movie_playing = false;
  bool draw_during_movie = false;
  bool direct3d_presentation = false;    // scripts ask for window 0's picture to be scaled by the GPU
  std::uint64_t frame_counter = 0;
  std::uint64_t walk_counter = 0;
  // Window 0's displayed size and the screen buffer of 4 x width x
  // (height + 1) + 4 bytes: what the shell presents while no subsystem
  // presents, and the screenshot before any present.
  int window_width = 0, window_height = 0;
  std::vector<std::uint8_t> screen_buffer;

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
  std::ostream& diagnostics() { return *diag_; }

  // Names of the locks of this run (game folder + program name; game folder).
  std::string instance_lock_name() const;
  std::string folder_lock_name() const;

private:
  class Binder;
  void bind_shell_steps();
  void report_skipped_steps();
  void pump_events();
  void bind_frame_thread();
  void frame_thread_main();
  void threaded_main_loop();
  void stop_frame_thread();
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
  std::array<std::unique_ptr<platform::Window>, 3> sub_windows_;
  struct BoundStep {
    std::function<bool()> run;
    const char* module = nullptr;
  };
  std::array<BoundStep, startup_step_count> startup_{};
  std::array<std::function<void()>, shutdown_step_count> shutdown_{};
  std::array<std::function<int()>, frame_stage_count> stages_{};
  std::vector<std::function<void(const platform::Event&)>> event_handlers_;
  std::vector<std::function<void(vm::Vm&)>> command_installers_;
  std::vector<std::string> binding_problems_;
  std::unique_ptr<ModuleSet> modules_;
  std::string failed_step_;
  std::ostream* diag_;
  int exit_code_ = kExitOk;
  int pending_exit_ = -1;
  SystemFacts system_;
  GameSource source_;
  bool entered_ = false;
  bool started_ = false;
  CommandRunner run_command_;
  std::vector<std::function<bool()>> waiting_flags_;
  std::vector<std::function<void()>> thread_releases_;
  // Threaded frames: the gate, the thread and which thread is the main one.
  std::unique_ptr<FrameGate> frame_gate_;
  std::thread frame_thread_;
  std::thread::id main_thread_id_;
};

}  // namespace kivra::engine
