#pragma once
// The script machine: one object holding the variable table, the task
// tree, the command table, the loaded script files, the expression machine
// and the scheduler state. Nothing lives in globals, so a test builds one
// Vm per case.
//
// Driving it:
//   Vm vm(reporter, clock);
//   vm.bind(Command::x, handler) ...     // the core installs its commands
//   vm.bind<&f>(Command::x, context) ... // subsystems install theirs
//   vm.start_script_system(program)      // variables, then "SYSTEM" at SYSTEM_START
//   each frame: vm.run_frame();          // walks the task tree; true once quit
//   at the end: vm.dump_variables(out);
//
// Handlers are int(Vm&), or int(Vm&, C&) for a command installed with its
// context C (the subsystem's state, kept alive by its owner): 0 goes on
// with the task's next instruction, any other value ends the task's turn,
// -1 after a report. A handler reads its instruction through the execution
// context (current_task, current_ip, current_arguments), evaluates its
// arguments with decode_arguments() and stores results with the store
// operations. A few busy commands also get a quick form at load that the
// turn prefers; it gives the handler's results and hands anything unusual
// to the handler. The quick forms and the turn's loop are the machine's
// own (dispatch.h); VmServices::quick_forms turns them off.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/report.h"
#include "tools/catalog/command_ids.h"
#include "vm/compiled/file_source.h"
#include "vm/compiled/script_key.h"
#include "vm/core/arguments.h"
#include "vm/core/expression.h"
#include "vm/core/fast_expression.h"
#include "vm/core/program.h"
#include "vm/core/system_variables.h"
#include "vm/core/task.h"
#include "vm/core/variables.h"
#include "base/trees/tree_ops.h"

namespace kivra::vm {

using catalog::Command;
namespace args = catalog::args;

class Vm;
using Handler = int (*)(Vm&);
inline constexpr int command_slot_count = catalog::command_count;

// What a handler may know of the running instruction's record: its
// position. The record itself (PreparedInstruction, with the handler, the
// quick form and the operands) belongs to the machine's fast path.
struct InstructionPosition {
  std::uint32_t ip = 0;
};
struct PreparedInstruction;

// A script file as the machine runs it: the body and each instruction's
// handler, bound from the command table when the file is first entered.
struct LoadedFile {
  std::uint16_t number = 0;
  const compiled::ScriptBody* body = nullptr;
  // By instruction, and one more past the end whose handler reports the
  // position, so running on in sequence needs no bounds check. Only the
  // machine's own units see inside a record.
  std::vector<PreparedInstruction> prepared;
  std::uint32_t instruction_count = 0;
  std::string name;
  // The fast forms of the argument expressions, by argument record.
  std::vector<FastForm> fast;
  std::vector<FastStep> fast_steps;
  std::uint32_t count() const { return instruction_count; }
  Handler handler(std::uint32_t ip) const;
  bool has_quick_form(std::uint32_t ip) const;
};

// The shared message buffer the message commands fill (scripts read it as
// system variables): text and one attribute byte per character.
inline constexpr std::size_t message_buffer_bytes = 8192;
struct MessageBuffer {
  std::string text;
  std::string attributes;
  bool flush = false;
  void clear() {
    text.clear();
    attributes.clear();
    flush = false;
  }
};

// What the commands ask of the engine (the end command's restart, a new
// frame rate); a quit is Vm::quit_requested().
struct EngineRequests {
  bool restart_engine = false;
  bool frame_rate_changed = false;  // the frame step restarts its statistics
};

// The frame pacing the scripts set and the screen size their checks use.
struct FrameSettings {
  int frames_per_second = 60;  // 1..1000
  bool frame_skip_allowed = false;
  int screen_width = 800;
  int screen_height = 600;
};

// The frame and walk counts, the pause and the time bases of the script
// timers.
struct TimerState {
  std::uint64_t frame_counter = 0;
  std::uint64_t walk_counter = 0;
  bool run_while_inactive = true;
  std::uint32_t pause_start = 0;
  std::array<std::uint32_t, 4> time_bases{};
  std::array<std::uint8_t, 4> time_base_runs{1, 1, 1, 1};
};

// The debug escape: with the debug switch on, moving the mouse to the four
// desktop corners offers to quit; the turn counts instructions for it.
struct DebugEscape {
  bool enabled = false;  // set before scripts run
  std::uint64_t executed_instructions = 0;
  std::uint8_t corner_mask = 0;
};

// State the commands share: the option flags, the message buffer, the
// mathematics command's generator (seeded when the library commands are
// installed) and whether the animation player library is loaded.
struct CommandState {
  CommandState() { option_flags.fill(1); }
  std::array<std::uint8_t, 128> option_flags;
  MessageBuffer message;
  std::mt19937 random_generator;
  bool emote_player_loaded = false;
};

// Services the machine is given; every member may stay empty.
struct VmServices {
  std::function<std::uint32_t()> now_ms;            // wrapping millisecond clock
  std::function<void(std::uint32_t)> sleep_ms;      // used while paused
  std::function<bool()> window_active;              // window 0 is the active one
  std::function<bool()> pump_events;                // false when the quit message came
  // Debug escape: desktop mouse position and size, and the Yes/No question.
  std::function<std::optional<std::pair<int, int>>()> desktop_mouse;
  std::function<std::pair<int, int>()> desktop_size;
  std::function<bool()> confirm_debug_quit;
  // A plain message box with an empty caption (CP932 text) for the
  // non-fatal notices of the library commands.
  std::function<void(std::string_view)> show_message;
  // Whether busy commands get their quick forms at load. Off, every
  // instruction runs through its handler: the same results, slower; for
  // telling a fault of the quick forms from one of the handlers.
  bool quick_forms = true;
};

struct ScriptPosition {
  bool valid = false;
  std::string file;
  std::uint32_t line = 0;
};

class Vm {
public:
  explicit Vm(Reporter& reporter, VmServices services = {});
  ~Vm();
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  // ---- setting up ---------------------------------------------------------
  // Reads the compiled files through `source` and starts: the Vm keeps the
  // tables. False after a report.
  bool start_script_system(compiled::FileSource source, const compiled::ScriptKey& key);
  // Starts on a program the caller keeps alive: sizes the variable table,
  // initialises the global variables, and places task "SYSTEM" at the label
  // "SYSTEM_START". False after a report.
  bool start_script_system(ScriptProgram& program);
  // Installs a command handler (also into files already loaded).
  void bind(Command slot, Handler handler);
  // Installs handler F with its context: F(vm, context) runs for the
  // slot's instructions. The caller keeps the context alive while the Vm
  // runs, or binds the slot again.
  template <auto F, class C>
    requires std::is_invocable_r_v<int, decltype(F), Vm&, C&>
  void bind(Command slot, C& context) {
    if (catalog::slot(slot) >= command_slot_count) return;
    bind(slot, &with_context<F, C>);
    contexts_[static_cast<std::size_t>(slot)] = &context;
  }
  Handler handler_of(Command command) const;
  void set_system_variables(SystemVariables& hook) { system_variables_ = &hook; }
  void set_screen_size(int width, int height) {
    frame_.screen_width = width;
    frame_.screen_height = height;
  }

  // ---- running ------------------------------------------------------------
  // One frame step of the scheduler: walks the task tree (again while a
  // task asked for a restart), then frees the tasks ended meanwhile.
  // Returns true once the engine is to stop.
  bool run_frame();
  void walk_tasks(trees::Node& group);
  // The pause state follows window 0 unless scripts run while inactive.
  void check_activation();
  bool paused() const { return paused_.load(std::memory_order_relaxed); }

  // ---- execution context (valid inside a handler) ---------------------
  TaskRecord* current_task() const { return current_task_; }
  trees::Node* current_task_node() const { return current_node_; }
  std::uint32_t current_ip() const { return current_prepared_->ip; }
  const LoadedFile* current_code() const { return current_task_ ? current_task_->code : nullptr; }
  const compiled::Instruction& current_instruction() const;
  Command current_command() const { return static_cast<Command>(current_instruction().command); }
  std::span<const compiled::ArgumentRecord> current_arguments() const;
  ScriptPosition current_position() const;

  // ---- arguments ----------------------------------------------------------
  // Evaluates and checks the current instruction's arguments for command
  // `command` (its kinds and checks); false after a report. The call
  // variant evaluates text arguments with the text evaluator whatever the
  // type byte says (calls reuse it for the label index).
  bool decode_arguments(Command command, bool call_variant = false);
  bool decode_arguments() { return decode_arguments(current_command()); }
  const DecodedArguments& args() const { return args_; }

  // The evaluators, chosen by the record's type byte (2 and 4 real
  // arithmetic); each false after a report. The expression is the record's
  // bytes in the current file.
  bool eval_integer(const compiled::ArgumentRecord& record, std::int64_t& out);
  bool eval_real(const compiled::ArgumentRecord& record, double& out);
  bool eval_real_always(const compiled::ArgumentRecord& record, double& out);
  bool eval_text(const compiled::ArgumentRecord& record, std::string& out);
  // Runs the record's tokens; the result and the last access stay in
  // expressions(). Null expression bytes (out of the area) report 900030.
  bool evaluate(const compiled::ArgumentRecord& record, bool real_arithmetic,
                EvalMode mode = EvalMode::normal);
  bool evaluate_tokens(std::span<const std::uint8_t> tokens, bool real_arithmetic,
                       EvalMode mode = EvalMode::normal);
  ExpressionMachine& expressions() { return expr_; }

  // ---- variables ----------------------------------------------------------
  std::vector<Variable>& variables() { return variables_; }
  const std::vector<Variable>& variables() const { return variables_; }
  SystemVariables& system_variables() { return *system_variables_; }
  Variable* variable(std::uint32_t number) {
    return number < variables_.size() ? &variables_[number] : nullptr;
  }
  // Store operations (results of commands). Integer and real variables
  // take numbers converted to their type; a text variable taking a number
  // or a numeric one taking a text reports 101140. An element outside the
  // variable does nothing. Numbers below 1000 write the system variable's
  // own record, which reads never consult: such a store has no effect.
  bool store_integer(std::uint32_t var, std::int64_t element, std::int64_t value);
  bool store_real(std::uint32_t var, std::int64_t element, double value);
  bool store_text(std::uint32_t var, std::int64_t element, std::string_view text);
  // 0, 0.0 or "" by the variable's type.
  bool store_zero(std::uint32_t var, std::int64_t element);
  // Re-initialises a variable to a new type and shape with every element
  // set to the value; the count is checked before anything changes.
  bool declare_variable(std::uint32_t var, std::uint8_t type, std::span<const std::int64_t> dims,
                        std::int64_t int_value, double real_value, std::string_view text_value);
  // Initialises the declarations of a scope: file -1 the globals (scopes 1
  // and 3), otherwise the file-scope variables of that file.
  bool initialise_declarations(int file);
  // Every script variable as JSON (number, type, dimensions, values).
  void dump_variables(std::ostream& out) const;

  // ---- tasks --------------------------------------------------------------
  trees::Node& task_root() { return *tasks_; }
  trees::Node* system_task() const { return system_node_; }
  // Enters a file: loads it on first use (binding handlers, initialising its
  // file-scope variables). On failure the task keeps its old file.
  bool enter_file(TaskRecord& task, std::uint16_t file);
  const LoadedFile* load_file(std::uint16_t file);
  // Jumps a task to a label (entering its file); false after a report.
  bool enter_label(TaskRecord& task, const compiled::LabelRecord& label);
  const compiled::LabelRecord* label(std::int64_t index) const;
  // Creates a task node (and record) under the task root by a resolved path.
  trees::Node* create_task(std::string_view path, std::int64_t key);
  // Unlinks a task; its node stays alive until the frame's walks are done.
  void end_task(trees::Node& node);
  // Ended tasks not freed yet (the walk and the running handler may still
  // use them; they go once the frame's walks are done).
  std::size_t ended_tasks_pending() const { return ended_.size(); }
  // Restart request: walk again after this walk, passing over the tasks
  // above the resume key.
  void request_restart(std::optional<std::int64_t> resume_key);

  // ---- reports ------------------------------------------------------------
  // Every report goes through here (or reporter()): a fatal one stops the
  // machine (quit_requested).
  Reporter& reporter() { return tap_; }
  void error(int number, std::initializer_list<ReportArg> args) { tap_.error(number, true, args); }
  std::string command_name(Command command) const;
  std::string argument_name(Command command, int argument) const;

  ScriptProgram* program() const { return program_; }

  // ---- engine state the commands change ---------------------------------
  // A quit asked for (by a command, a fatal report or the debug escape):
  // the machine stops before the next instruction. It is never taken back.
  bool quit_requested() const { return (attention_ & attention_quit) != 0; }
  void request_quit() { attention_ |= attention_quit; }
  // What the engine reads from the machine after a frame step, and sets
  // in it at start-up; the commands change it.
  EngineRequests& requests() { return requests_; }
  const EngineRequests& requests() const { return requests_; }
  FrameSettings& frame() { return frame_; }
  const FrameSettings& frame() const { return frame_; }
  TimerState& timers() { return timers_; }
  const TimerState& timers() const { return timers_; }
  DebugEscape& debug() { return debug_; }
  const DebugEscape& debug() const { return debug_; }
  // State the commands share among themselves.
  CommandState& shared() { return shared_; }
  const CommandState& shared() const { return shared_; }

  std::uint32_t now_ms() const { return services_.now_ms ? services_.now_ms() : 0; }
  void show_message(std::string_view text) const {
    if (services_.show_message) services_.show_message(text);
  }

private:
  friend struct Dispatch;  // the fast path (dispatch.h)

  // Ahead of the machine's own members: placed after them, the handlers'
  // path measured a tenth slower (vm_bench's calls).
  EngineRequests requests_;
  FrameSettings frame_;
  TimerState timers_;
  DebugEscape debug_;
  CommandState shared_;

  class Tap final : public Reporter {
  public:
    Tap(Vm& vm, Reporter& inner) : vm_(vm), inner_(inner) {}
    void report(const ReportRequest& request) override;

  private:
    Vm& vm_;
    Reporter& inner_;
  };

  // The handler a context-bound command is installed as: it finds the
  // context by the running instruction's slot.
  template <auto F, class C>
  static int with_context(Vm& vm) {
    return F(vm, *static_cast<C*>(vm.contexts_[vm.current_instruction().command]));
  }
  void visit(trees::Node& node);
  int run_turn(TaskRecord& task);
  template <bool escape>
  int run_instructions(TaskRecord& task);
  int pause_stub();
  void debug_escape_poll();
  void reset_tables();

  Tap tap_;
  VmServices services_;
  ScriptProgram* program_ = nullptr;
  std::unique_ptr<compiled::ScriptSystemData> owned_data_;
  std::unique_ptr<ScriptProgram> owned_program_;
  StoredSystemVariables stored_system_variables_;
  SystemVariables* system_variables_ = &stored_system_variables_;
  std::array<Handler, command_slot_count> table_{};
  std::array<void*, command_slot_count> contexts_{};  // of the handlers bound with one
  std::vector<std::unique_ptr<LoadedFile>> files_;  // by file number
  std::vector<Variable> variables_;
  ExpressionMachine expr_;
  DecodedArguments args_;
  std::unique_ptr<trees::Node> tasks_;
  trees::Node* system_node_ = nullptr;
  std::vector<std::unique_ptr<trees::Node>> ended_;

  TaskRecord* current_task_ = nullptr;
  trees::Node* current_node_ = nullptr;
  // The running instruction's record; outside a turn, and for a position
  // with no record, a stand-in that holds only the position.
  InstructionPosition position_only_;
  const InstructionPosition* current_prepared_ = &position_only_;
  int handler_result_ = 0;  // of the handler a quick form handed its instruction to
  bool restart_flag_ = false;
  std::optional<std::int64_t> resume_key_;
  // What the turn looks at before every instruction, one byte so one load
  // sees both: a quit asked for, and the machine's own copy of paused_
  // (only this thread writes it, in check_activation).
  static constexpr std::uint8_t attention_quit = 1, attention_paused = 2;
  std::uint8_t attention_ = 0;
  std::atomic<bool> paused_{false};
  void set_paused(bool p) {
    attention_ = static_cast<std::uint8_t>((attention_ & ~attention_paused) | (p ? attention_paused : 0));
    paused_.store(p, std::memory_order_relaxed);
  }
};

// The argument names, kinds and checks of the commands this machine
// carries out, for programs built without a kvc.kbn (tests, tools).
compiled::CommandCatalog builtin_command_catalog();

}  // namespace kivra::vm
