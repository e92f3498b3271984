#include "vm/core/vm.h"

#include <new>

#include "vm/core/dispatch.h"

#include "vm/compiled/compiled_messages.h"
#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/text_value.h"

namespace kivra::vm {

void Vm::Tap::report(const ReportRequest& request) {
  if (request.fatal) vm_.request_quit();
  inner_.report(request);
}

Vm::Vm(Reporter& reporter, VmServices services)
    : tap_(*this, reporter),
      services_(std::move(services)),
      table_(default_command_table()),
      expr_(*this),
      tasks_(trees::make_root()) {
  tasks_->set_record(std::make_unique<TaskRecord>());
  // The task root holds a group of empty name and the system task, both
  // with key 100 and a record of their own.
  trees::Node* group = trees::link_child(*tasks_, std::make_unique<trees::Node>("", true, 100));
  group->set_record(std::make_unique<TaskRecord>());
  system_node_ = trees::link_child(*tasks_, std::make_unique<trees::Node>("SYSTEM", false, 100));
  auto system = std::make_unique<TaskRecord>();
  system->is_system = true;
  system_node_->set_record(std::move(system));
}

Vm::~Vm() = default;

Handler LoadedFile::handler(std::uint32_t ip) const { return prepared[ip].handler; }
bool LoadedFile::has_quick_form(std::uint32_t ip) const { return prepared[ip].step != nullptr; }

// ---- setting up -------------------------------------------------------------

bool Vm::start_script_system(compiled::FileSource source, const compiled::ScriptKey& key) {
  compiled::ScriptSystemData::Hooks hooks;
  hooks.initialise_globals = [this](const compiled::ScriptSystemData& data) {
    variables_.assign(data.info.variable_table_size(), Variable{});
    return true;  // the declarations are applied once the program is set
  };
  owned_data_ = std::make_unique<compiled::ScriptSystemData>(std::move(source), key, std::move(hooks));
  if (!owned_data_->start(tap_)) return false;
  owned_program_ = std::make_unique<CompiledProgram>(*owned_data_);
  return start_script_system(*owned_program_);
}

bool Vm::start_script_system(ScriptProgram& program) {
  program_ = &program;
  files_.clear();
  variables_.assign(program.info().variable_table_size(), Variable{});
  if (!initialise_declarations(-1)) return false;
  const std::int64_t index = program.labels().find_label(compiled::kSystemStartLabel);
  if (index < 0) {
    error(msg::label_not_found, {std::string(compiled::kSystemStartLabel)});
    return false;
  }
  const compiled::LabelRecord& start = program.labels().labels[static_cast<std::size_t>(index)];
  auto* task = static_cast<TaskRecord*>(system_node_->record());
  if (!enter_label(*task, start)) return false;
  task->block_depth = static_cast<std::int8_t>(start.block_depth);
  task->loop_depth = static_cast<std::int8_t>(start.loop_depth);
  task->call_depth = 0;
  return true;
}

void Vm::bind(Command command, Handler handler) {
  const int slot = catalog::slot(command);
  if (slot >= command_slot_count || !handler) return;
  table_[static_cast<std::size_t>(slot)] = handler;
  contexts_[static_cast<std::size_t>(slot)] = nullptr;
  for (auto& f : files_) {
    if (!f) continue;
    for (std::uint32_t i = 0; i < f->count(); ++i)
      if (f->body->instructions[i].command == slot) {
        // The quick forms belong to the handlers they were chosen for.
        f->prepared[i].handler = handler;
        f->prepared[i].step = nullptr;
      }
  }
}

Handler Vm::handler_of(Command slot) const {
  const int command = catalog::slot(slot);
  if (command >= command_slot_count) return &commands::default_handler;
  return table_[static_cast<std::size_t>(command)];
}

// ---- running ----------------------------------------------------------------

bool Vm::run_frame() {
  ++timers_.frame_counter;
  do {
    restart_flag_ = false;
    ++timers_.walk_counter;
    walk_tasks(*tasks_);
    // A resume key only lives for the walk after the request: a key that no
    // task reached must not freeze every later walk.
    if (!restart_flag_) resume_key_.reset();
  } while (restart_flag_ && !quit_requested());
  ended_.clear();
  return quit_requested();
}

void Vm::walk_tasks(trees::Node& group) {
  // Highest keys first. The cursor steps to the child ordered just below the
  // one visited, so tasks created, ended or re-keyed during a turn neither
  // make a sibling miss its turn nor run one twice (the walk stamp).
  trees::Node* node = group.last_child();
  while (node && !quit_requested()) {
    const std::int64_t key = node->key();
    const std::uint64_t sequence = node->sequence();
    visit(*node);
    if (&group != tasks_.get() && group.parent() == nullptr) return;  // the group ended
    node = group.last_child_below(key, sequence);
  }
}

void Vm::visit(trees::Node& node) {
  auto* task = static_cast<TaskRecord*>(node.record());
  if (!task) return;
  if (!restart_flag_ && resume_key_) {
    if (node.key() > *resume_key_) return;
    resume_key_.reset();
  }
  if (!task->runnable()) return;
  if (node.is_group()) {
    walk_tasks(node);
    return;
  }
  if (task->walk_stamp == timers_.walk_counter) return;
  task->walk_stamp = timers_.walk_counter;
  if (task->clear_message_pending) {
    task->clear_message_pending = false;
    if (shared_.message.flush) shared_.message.clear();
  }
  if (task->wait_frames != 0) --task->wait_frames;
  if (task->wait_until != 0 && static_cast<std::int32_t>(now_ms() - task->wait_until) >= 0)
    task->wait_until = 0;
  if (task->wait_frames != 0 || task->wait_until != 0) return;
  if (quit_requested()) return;
  current_task_ = task;
  current_node_ = &node;
  run_turn(*task);
  current_task_ = nullptr;
  current_node_ = nullptr;
}

void Vm::check_activation() {
  if (timers_.run_while_inactive) {
    set_paused(false);
    return;
  }
  const bool active = services_.window_active ? services_.window_active() : true;
  const bool paused = paused_.load(std::memory_order_relaxed);
  if (!active && !paused) {
    timers_.pause_start = now_ms();
    set_paused(true);
  } else if (active && paused) {
    set_paused(false);
    const std::uint32_t d = now_ms() - timers_.pause_start;
    for (std::size_t k = 0; k < timers_.time_bases.size(); ++k)
      if (timers_.time_base_runs[k]) timers_.time_bases[k] += d;
    timers_.pause_start = 0;
  }
}

void Vm::debug_escape_poll() {
  if (!services_.desktop_mouse || !services_.desktop_size) return;
  const auto pos = services_.desktop_mouse();
  if (!pos) return;
  const auto [w, h] = services_.desktop_size();
  const auto [x, y] = *pos;
  const bool left = x < 8, top = y < 8, right = x >= w - 9, bottom = y >= h - 9;
  if (left && top) debug_.corner_mask |= 1;
  if (left && bottom) debug_.corner_mask |= 2;
  if (right && top) debug_.corner_mask |= 4;
  if (right && bottom) debug_.corner_mask |= 8;
  if (debug_.corner_mask == 15) {
    debug_.corner_mask = 0;
    if (services_.confirm_debug_quit && services_.confirm_debug_quit()) request_quit();
  }
}

// ---- execution context ------------------------------------------------------

const compiled::Instruction& Vm::current_instruction() const {
  return current_task_->code->body->instructions[current_ip()];
}

std::span<const compiled::ArgumentRecord> Vm::current_arguments() const {
  const compiled::ScriptBody& body = *current_task_->code->body;
  return {body.arguments.data() + body.first_argument[current_ip()], body.instructions[current_ip()].argc};
}

ScriptPosition Vm::current_position() const {
  ScriptPosition p;
  if (!current_task_ || !current_task_->code) return p;
  const LoadedFile& f = *current_task_->code;
  p.valid = true;
  p.file = f.name;
  if (current_ip() < f.body->lines.size()) p.line = f.body->lines[current_ip()];
  return p;
}

// ---- arguments --------------------------------------------------------------

namespace {

struct CheckRange {
  std::int64_t min, max;
};

// Codes 3-23: [min, max]. Zero max marks codes without a plain range.
constexpr CheckRange check_ranges[29] = {
    {0, 0},   {0, 0},    {0, 0},    {0, 1},    {0, 2},    {0, 3},   {1, 3},    {0, 4},
    {0, 8},   {1, 8},    {0, 15},   {0, 18},   {0, 256},  {1, 256}, {0, 512},  {0, 1024},
    {1, 1024}, {128, 1024}, {0, 2048}, {1, 2048}, {0, 8192}, {1, 8192}, {16, 8192}, {128, 8192},
    {0, 0},   {0, 0},    {0, 0},    {0, 0},    {0, 0}};

}  // namespace

bool Vm::decode_arguments(Command slot, bool call_variant) {
  const int command = catalog::slot(slot);
  args_.clear();
  const auto records = current_arguments();
  const auto& catalog = program_->commands().commands;
  const compiled::CommandRecord* cmd =
      (command >= 0 && static_cast<std::size_t>(command) < catalog.size())
          ? &catalog[static_cast<std::size_t>(command)]
          : nullptr;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const compiled::ArgumentRecord& rec = records[k];
    const std::size_t pos = k + 1;
    DecodedArgument& a = args_.items_[pos];
    a.record = &rec;
    args_.count_ = pos;
    args_.map_[rec.number] = static_cast<std::uint8_t>(pos);
    const compiled::CommandArgument* spec =
        (cmd && rec.number < cmd->arguments.size()) ? &cmd->arguments[rec.number] : nullptr;
    a.kind = spec ? spec->kind : static_cast<std::uint8_t>(compiled::kKindInteger);
    const std::uint8_t check = spec ? spec->check : 0;
    if (a.kind == compiled::kKindText) {
      if (call_variant) {
        if (!evaluate(rec, false)) return false;
        a.text.assign(expr_.result_text());
      } else if (!eval_text(rec, a.text)) {
        return false;
      }
      continue;
    }
    if (a.kind == compiled::kKindRaw) {
      const auto bytes = current_code()->body->expression_of(rec);
      a.raw = bytes ? *bytes : std::span<const std::uint8_t>();
      continue;
    }
    if (!eval_integer(rec, a.value)) return false;
    a.access = expr_.last();
    // The full 64-bit value is checked: 2^32 + 5 is not "0 to 8".
    const std::int64_t v = a.value;
    auto names = [&]() {
      return std::pair{command_name(slot), spec ? spec->name : std::string()};
    };
    if (check == 1 || check == 2) {
      const std::int64_t min = check == 1 ? 0 : 1;
      if (v < min) {
        auto [c, n] = names();
        tap_.error(msg::check_minimum, true, {c, n, v, min});
        return false;
      }
    } else if (check >= 3 && check <= 27 && check != 24 && check != 25) {
      CheckRange r = check_ranges[check];
      if (check == 26) r = {0, static_cast<std::int64_t>(frame_.screen_width) - 1};
      if (check == 27) r = {0, static_cast<std::int64_t>(frame_.screen_height) - 1};
      if (v < r.min || v > r.max) {
        auto [c, n] = names();
        tap_.error(msg::check_range, true, {c, n, v, r.min, r.max});
        return false;
      }
    } else if (check == 24 || check == 25) {
      const std::int64_t min = check == 24 ? -1 : 0;
      if (v < min || v > 16777215) {
        auto [c, n] = names();
        tap_.error(check == 24 ? msg::check_colour : msg::check_colour_only, true, {c, n, v});
        return false;
      }
    } else if (check == 28) {
      if (v < 0 || v > 3) {
        auto [c, n] = names();
        if (v < 0) tap_.error(msg::check_negative, true, {c, n, v});
        else tap_.error(msg::check_above, true, {c, n, v, std::int64_t{3}});
        return false;
      }
    }
  }
  return true;
}

bool Vm::evaluate_tokens(std::span<const std::uint8_t> tokens, bool real_arithmetic, EvalMode mode) {
  return expr_.run(tokens, real_arithmetic, mode);
}

bool Vm::evaluate(const compiled::ArgumentRecord& record, bool real_arithmetic, EvalMode mode) {
  const LoadedFile& code = *current_code();
  const auto& records = code.body->arguments;
  if (mode == EvalMode::normal && &record >= records.data() && &record < records.data() + records.size()) {
    const FastForm form = code.fast[static_cast<std::size_t>(&record - records.data())];
    if (form.count != 0 &&
        expr_.run_fast(std::span<const FastStep>(code.fast_steps).subspan(form.first, form.count),
                       real_arithmetic))
      return true;
  }
  const auto bytes = code.body->expression_of(record);
  if (!bytes) {
    error(msg::bad_expression, {});
    return false;
  }
  return expr_.run(*bytes, real_arithmetic, mode);
}

namespace {
bool real_type(std::uint8_t type) { return type == 2 || type == 4; }
}  // namespace

bool Vm::eval_integer(const compiled::ArgumentRecord& record, std::int64_t& out) {
  const bool real = real_type(record.type);
  if (!evaluate(record, real)) return false;
  out = real ? real_to_int(expr_.result_real()) : expr_.result_integer();
  return true;
}

bool Vm::eval_real(const compiled::ArgumentRecord& record, double& out) {
  const bool real = real_type(record.type);
  if (!evaluate(record, real)) return false;
  out = real ? expr_.result_real() : static_cast<double>(expr_.result_integer());
  return true;
}

bool Vm::eval_real_always(const compiled::ArgumentRecord& record, double& out) {
  if (!evaluate(record, true)) return false;
  out = expr_.result_real();
  return true;
}

bool Vm::eval_text(const compiled::ArgumentRecord& record, std::string& out) {
  if (!evaluate(record, record.type == 4)) return false;
  out.assign(expr_.result_text());
  return true;
}

// ---- variables --------------------------------------------------------------

bool Vm::store_integer(std::uint32_t var, std::int64_t element, std::int64_t value) {
  Variable* v = variable(var);
  if (!v) return true;
  if (v->type == type_text) {
    error(msg::wrong_type, {});
    return false;
  }
  if (var < first_script_variable) {
    if (v->type == type_real)
      return stored_system_variables_.write_real(*this, var, static_cast<std::uint32_t>(element), 0,
                                           static_cast<double>(value)) == 0;
    return stored_system_variables_.write_integer(*this, var, static_cast<std::uint32_t>(element), 0, value) == 0;
  }
  if (!v->has_element(element)) return true;
  const auto e = static_cast<std::size_t>(element);
  if (v->type == type_integer) v->integers[e] = value;
  else if (v->type == type_real) v->reals[e] = static_cast<double>(value);
  return true;
}

bool Vm::store_real(std::uint32_t var, std::int64_t element, double value) {
  Variable* v = variable(var);
  if (!v) return true;
  if (v->type == type_text) {
    error(msg::wrong_type, {});
    return false;
  }
  if (var < first_script_variable) {
    if (v->type == type_real)
      return stored_system_variables_.write_real(*this, var, static_cast<std::uint32_t>(element), 0, value) == 0;
    return stored_system_variables_.write_integer(*this, var, static_cast<std::uint32_t>(element), 0,
                                            real_to_int(value)) == 0;
  }
  if (!v->has_element(element)) return true;
  const auto e = static_cast<std::size_t>(element);
  if (v->type == type_integer) v->integers[e] = real_to_int(value);
  else if (v->type == type_real) v->reals[e] = value;
  return true;
}

bool Vm::store_text(std::uint32_t var, std::int64_t element, std::string_view text) {
  Variable* v = variable(var);
  if (!v) return true;
  if (v->type != type_text && !(var < first_script_variable && v->type == type_none)) {
    error(msg::wrong_type, {});
    return false;
  }
  if (var < first_script_variable)
    return stored_system_variables_.write_text(*this, var, static_cast<std::uint32_t>(element), 0, text) == 0;
  if (!v->has_element(element)) return true;
  v->texts[static_cast<std::size_t>(element)].assign(text);
  return true;
}

bool Vm::store_zero(std::uint32_t var, std::int64_t element) {
  Variable* v = variable(var);
  if (!v) return true;
  if (v->type == type_text) return store_text(var, element, {});
  return store_integer(var, element, 0);
}

bool Vm::declare_variable(std::uint32_t var, std::uint8_t type, std::span<const std::int64_t> dims,
                          std::int64_t int_value, double real_value, std::string_view text_value) {
  Variable* v = variable(var);
  if (!v) {
    error(msg::undeclared_variable, {});
    return false;
  }
  if (dims.size() > max_dimensions) {
    error(msg::index_count, {});
    return false;
  }
  int message = 0;
  const std::uint32_t count = element_count_of(dims, message);
  if (message == msg::array_too_large) {
    error(message, {max_elements});
    return false;
  }
  if (message != 0) {
    error(message, {});
    return false;
  }
  try {
    redeclare(*v, type, dims, count, int_value, real_value, text_value);
  } catch (const std::bad_alloc&) {
    error(msg::no_memory, {});
    return false;
  }
  return true;
}

bool Vm::initialise_declarations(int file) {
  std::string text;
  for (const compiled::VariableDecl& d : program_->declarations().decls) {
    const bool selected = file < 0 ? d.is_global() : (d.scope == compiled::kScopeFile && d.file == file);
    if (!selected) continue;
    if (d.var >= variables_.size()) {
      error(compiled::kMsgVariableOutsideTable, {static_cast<std::int64_t>(d.var)});
      return false;
    }
    std::vector<std::int64_t> dims(d.dims.begin(), d.dims.end());
    text.clear();
    if (d.type == type_text && !d.initial_tokens.empty()) {
      if (!expr_.run(d.initial_tokens, false)) return false;
      text.assign(expr_.result_text());
    }
    if (!declare_variable(d.var, d.type, dims, d.initial_integer, d.initial_real, text)) return false;
    variables_[d.var].var_class = d.var_class;
  }
  return true;
}

// ---- tasks ------------------------------------------------------------------

const LoadedFile* Vm::load_file(std::uint16_t file) {
  if (file < files_.size() && files_[file]) return files_[file].get();
  const compiled::ScriptBody* body = program_->load_body(file, tap_);
  if (!body) return nullptr;
  auto loaded = std::make_unique<LoadedFile>();
  loaded->number = file;
  loaded->body = body;
  loaded->fast.resize(body->arguments.size());
  for (std::size_t k = 0; k < body->arguments.size(); ++k) {
    // Length fields that hold jump targets or marks point anywhere; only
    // real expressions inside the area get a fast form.
    if (const auto bytes = body->expression_of(body->arguments[k]))
      loaded->fast[k] = compile_fast_form(*bytes, loaded->fast_steps);
  }
  loaded->instruction_count = static_cast<std::uint32_t>(body->instructions.size());
  loaded->prepared.resize(body->instructions.size() + 1);
  for (std::uint32_t i = 0; i < loaded->instruction_count; ++i) {
    loaded->prepared[i].ip = i;
    const Handler general = handler_of(static_cast<Command>(body->instructions[i].command));
    loaded->prepared[i].handler = commands::fast_handler_for(general, *loaded, i, variables_);
    if (services_.quick_forms) loaded->prepared[i].step = commands::step_for(general, *loaded, i);
  }
  loaded->prepared.back().ip = loaded->instruction_count;
  loaded->prepared.back().handler = &past_the_end;
  const std::string* name = program_->files().name_of(file);
  loaded->name = name ? *name : std::string();
  if (files_.size() <= file) files_.resize(static_cast<std::size_t>(file) + 1);
  files_[file] = std::move(loaded);
  // File-scope variables are initialised when their file is first loaded.
  if (!initialise_declarations(file)) return nullptr;
  return files_[file].get();
}

bool Vm::enter_file(TaskRecord& task, std::uint16_t file) {
  if (task.code && task.file == file) return true;
  const LoadedFile* code = load_file(file);
  if (!code) return false;
  task.file = file;
  task.set_code(code);
  return true;
}

bool Vm::enter_label(TaskRecord& task, const compiled::LabelRecord& label) {
  if (!enter_file(task, label.file)) return false;
  task.ip = label.ip;
  return true;
}

const compiled::LabelRecord* Vm::label(std::int64_t index) const {
  const auto& labels = program_->labels().labels;
  if (index < 0 || static_cast<std::uint64_t>(index) >= labels.size()) return nullptr;
  return &labels[static_cast<std::size_t>(index)];
}

trees::Node* Vm::create_task(std::string_view path, std::int64_t key) {
  trees::Node* node = trees::create(*tasks_, path, trees::Kind::leaf, key, tap_);
  if (node) node->set_record(std::make_unique<TaskRecord>());
  return node;
}

void Vm::end_task(trees::Node& node) {
  if (auto owned = trees::unlink(node)) ended_.push_back(std::move(owned));
}

void Vm::request_restart(std::optional<std::int64_t> resume_key) {
  restart_flag_ = true;
  if (resume_key) resume_key_ = resume_key;
}

// ---- names for messages -----------------------------------------------------

std::string Vm::command_name(Command slot) const {
  const int command = catalog::slot(slot);
  if (!program_) return {};
  const auto& c = program_->commands().commands;
  if (command < 0 || static_cast<std::size_t>(command) >= c.size()) return {};
  return c[static_cast<std::size_t>(command)].name;
}

std::string Vm::argument_name(Command slot, int argument) const {
  const int command = catalog::slot(slot);
  if (!program_) return {};
  const auto& c = program_->commands().commands;
  if (command < 0 || static_cast<std::size_t>(command) >= c.size()) return {};
  const auto& a = c[static_cast<std::size_t>(command)].arguments;
  if (argument < 0 || static_cast<std::size_t>(argument) >= a.size()) return {};
  return a[static_cast<std::size_t>(argument)].name;
}

}  // namespace kivra::vm
