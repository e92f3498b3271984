// Commands that create, restart, end and describe tasks.
#include "base/cp932.h"
#include "vm/core/command_table.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/task_state_text.h"
#include "vm/core/text_value.h"

namespace kivra::vm::commands {

namespace {

// A null node with ok still true means the path is valid but names no task. Each caller settles
// that case itself: create_task may create the task, end_task reports it and task_info stores
// zero.
struct FoundTask {
  bool ok = true;          // false after a report
  std::string path;        // resolved
  trees::Node* node = nullptr;
};

// Resolves a task path against the task root ("" base) and finds it.
FoundTask find_task(Vm& vm, std::string_view text, bool refuse_groups, Command command) {
  FoundTask f;
  const trees::ResolvedPath r = trees::resolve_path(text, "", false, vm.reporter());
  if (r.result == trees::PathResult::error) {
    f.ok = false;
    return f;
  }
  f.path = r.path;
  if (r.result == trees::PathResult::group) {
    if (refuse_groups) {
      vm.error(msg::task_group_named, {vm.command_name(command), f.path});
      f.ok = false;
      return f;
    }
    f.node = trees::find(vm.task_root(), f.path, trees::Kind::group);
    return f;
  }
  f.node = trees::find(vm.task_root(), f.path, trees::Kind::leaf);
  return f;
}

// Climbs the parent links until it meets the root or runs out, so a null or detached node gives
// false. The node itself must still exist, as end_task calls this after the ending.
bool attached(const trees::Node* node, const trees::Node& root) {
  while (node && node != &root) node = node->parent();
  return node == &root;
}

// Folds only A to Z, byte by byte, so the result does not depend on the locale.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// Applies a task state text: the stacks, mark and position, entering the
// named file. Everything is checked before the task changes.
bool apply_state_text(Vm& vm, TaskRecord& t, std::string_view text) {
  const std::optional<TaskState> s = decode_task_state(text);
  if (!s) {
    vm.error(msg::bad_state_text, {});
    return false;
  }
  const auto& files = vm.program()->files();
  std::optional<std::uint16_t> file;
  for (const auto& rec : files.records)
    if (equal_ignoring_case(rec.name, s->file_name)) file = static_cast<std::uint16_t>(rec.number);
  if (!file) {
    vm.error(msg::unknown_file, {vm.command_name(Command::task), std::string(text)});
    return false;
  }
  const LoadedFile* code = vm.load_file(*file);
  if (!code) return false;
  if (s->ip >= code->count()) {
    vm.error(msg::bad_state_text, {});
    return false;
  }
  // Each level of calls runs in its own file: a frame's return file holds
  // the positions of the blocks and loops opened below its saved depths.
  // Every position must lie inside the file it belongs to, and the saved
  // depths may only grow from the outermost call inward.
  std::vector<const LoadedFile*> level_files;
  int blocks_below = 0, loops_below = 0;
  for (const TaskStateFrame& f : s->frames) {
    const LoadedFile* back = f.return_file < files.file_count() ? vm.load_file(f.return_file) : nullptr;
    if (!back || f.return_ip >= back->count() || f.block_depth < blocks_below || f.loop_depth < loops_below ||
        static_cast<std::size_t>(f.block_depth) > s->blocks.size() ||
        static_cast<std::size_t>(f.loop_depth) > s->loops.size()) {
      if (!vm.quit_requested()) vm.error(msg::bad_state_text, {});
      return false;
    }
    level_files.push_back(back);
    blocks_below = f.block_depth;
    loops_below = f.loop_depth;
  }
  auto owner = [&](std::size_t depth, bool loop) {
    for (std::size_t j = 0; j < s->frames.size(); ++j)
      if (static_cast<int>(depth) < (loop ? s->frames[j].loop_depth : s->frames[j].block_depth))
        return level_files[j];
    return code;
  };
  for (std::size_t k = 0; k < s->blocks.size(); ++k) {
    const std::uint32_t n = owner(k, false)->count();
    if (s->blocks[k].head >= n || s->blocks[k].end >= n) {
      vm.error(msg::bad_state_text, {});
      return false;
    }
  }
  for (std::size_t k = 0; k < s->loops.size(); ++k) {
    const std::uint32_t n = owner(k, true)->count();
    if (s->loops[k].body >= n || s->loops[k].end >= n) {
      vm.error(msg::bad_state_text, {});
      return false;
    }
  }
  if (!vm.enter_file(t, *file)) return false;
  t.block_depth = static_cast<std::int8_t>(s->blocks.size());
  for (std::size_t k = 0; k < s->blocks.size(); ++k) t.blocks[k] = s->blocks[k];
  t.call_depth = static_cast<std::int8_t>(s->frames.size());
  for (std::size_t k = 0; k < s->frames.size(); ++k) {
    CallFrame& f = t.frame(static_cast<int>(k));
    f.caller_block_depth = s->frames[k].block_depth;
    f.caller_loop_depth = s->frames[k].loop_depth;
    f.return_ip = s->frames[k].return_ip;
    f.return_file = s->frames[k].return_file;
  }
  t.loop_depth = static_cast<std::int8_t>(s->loops.size());
  for (std::size_t k = 0; k < s->loops.size(); ++k) t.loops[k] = s->loops[k];
  t.message_mark_a = s->message_mark;
  t.ip = s->ip;
  return true;
}

}  // namespace

int create_task(Vm& vm) {
  if (!vm.decode_arguments(Command::task)) return -1;
  const DecodedArguments& a = vm.args();
  namespace ta = args::task;
  trees::Node* node = vm.current_task_node();
  std::string path;
  if (a.given(ta::path)) {
    FoundTask f = find_task(vm, a.text(ta::path), true, Command::task);
    if (!f.ok) return -1;
    node = f.node;
    path = f.path;
  }
  std::optional<std::int64_t> key;
  if (a.given(ta::order) && !a.given(ta::run_now)) {
    const std::int64_t base = node ? static_cast<std::int64_t>(static_cast<std::uint32_t>(node->key())) : 1;
    key = apply_key_operator(base, a.record(ta::order)->op, a.integer(ta::order));
    if (node) trees::set_key(*node, *key);
  }
  if (!node && !a.given(ta::label)) {
    vm.error(msg::no_such_task, {vm.command_name(Command::task), path});
    return -1;
  }
  if (a.given(ta::label)) {
    const std::string name(a.text(ta::label));
    const compiled::LabelRecord* label = vm.label(vm.program()->labels().find_label(name));
    if (!label) {
      vm.error(msg::label_not_found, {name});
      return -1;
    }
    if (!node) {
      node = vm.create_task(path, key.value_or(1));
      if (!node) return -1;
    }
    auto& t = *static_cast<TaskRecord*>(node->record());
    t.set_code(nullptr);  // always entered anew
    if (!vm.enter_label(t, *label)) return -1;
    // A restarted task starts clean at the label's nesting.
    t.block_depth = static_cast<std::int8_t>(label->block_depth);
    t.loop_depth = static_cast<std::int8_t>(label->loop_depth);
    t.call_depth = 0;
    t.int_params.fill(0);
    t.real_params.fill(0.0);
    for (auto& s : t.text_params) s.clear();
    for (int k = 0; k < 10; ++k) {
      t.int_params[static_cast<std::size_t>(k)] = a.integer(static_cast<std::uint8_t>(ta::i1 + k), 0);
      t.real_params[static_cast<std::size_t>(k)] =
          static_cast<double>(a.integer(static_cast<std::uint8_t>(ta::r1 + k), 0));
    }
  }
  auto& t = *static_cast<TaskRecord*>(node->record());
  if (a.given(ta::enabled)) t.enabled = static_cast<std::uint8_t>(a.integer(ta::enabled));
  if (a.given(ta::enabled2)) t.enabled2 = static_cast<std::uint8_t>(a.integer(ta::enabled2));
  if (a.given(ta::state) && !apply_state_text(vm, t, a.text(ta::state))) return -1;
  if (a.given(ta::run_now))
    vm.request_restart(a.given(ta::order) ? std::optional<std::int64_t>(a.integer(ta::order)) : std::nullopt);
  return 0;
}

int end_task(Vm& vm) {
  if (!vm.decode_arguments(Command::end_task)) return -1;
  const DecodedArguments& a = vm.args();
  trees::Node* current = vm.current_task_node();
  trees::Node* node = current;
  if (a.given(args::end_task::path)) {
    FoundTask f = find_task(vm, a.text(args::end_task::path), false, Command::end_task);
    if (!f.ok) return -1;
    if (!f.node) {
      vm.error(msg::no_such_task, {vm.command_name(Command::end_task), f.path});
      return -1;
    }
    node = f.node;
  }
  // The system task is known by its flag, whatever path named it.
  const auto* record = static_cast<const TaskRecord*>(node->record());
  if (record && record->is_system) {
    vm.error(msg::system_task, {vm.command_name(Command::end_task)});
    return -1;
  }
  if (node->is_group()) {
    for (trees::Node* n = node->first_child(); n; n = n->next()) {
      const auto* r = static_cast<const TaskRecord*>(n->record());
      if (r && r->is_system) {
        vm.error(msg::system_task, {vm.command_name(Command::end_task)});
        return -1;
      }
    }
  }
  vm.end_task(*node);
  return attached(current, vm.task_root()) ? 0 : -1;
}

int task_info(Vm& vm) {
  namespace ti = args::task_info;
  if (!vm.decode_arguments(Command::task_info)) return -1;
  const DecodedArguments& a = vm.args();
  const DecodedArgument* target_arg = a.get(ti::var);
  if (!target_arg) return 0;
  if (!vm.evaluate_tokens(target_arg->raw, false)) return -1;
  const LastAccess target = vm.expressions().last();
  if (!target.valid) return 0;
  const std::uint32_t var = target.variable;
  const std::int64_t el = target.element;

  trees::Node* node = vm.current_task_node();
  if (a.given(ti::path)) {
    FoundTask f = find_task(vm, a.text(ti::path), false, Command::task_info);
    if (!f.ok) return -1;
    node = f.node;
    if (!node) return vm.store_zero(var, el) ? 0 : -1;
  }
  TaskRecord& t = *static_cast<TaskRecord*>(node->record());
  const bool is_current = &t == vm.current_task();
  const Variable* v = vm.variable(var);
  const bool text_target = v && v->type == type_text;
  auto number = [&](std::int64_t value) { return vm.store_integer(var, el, value) ? 0 : -1; };
  auto text = [&](std::string_view value) {
    if (!text_target) return 0;
    return vm.store_text(var, el, value) ? 0 : -1;
  };
  auto file_name = [&](std::uint16_t file) {
    const std::string* n = vm.program()->files().name_of(file);
    return n ? *n : std::string();
  };
  auto line_at = [&](const TaskRecord& task, std::uint32_t ip) -> std::int64_t {
    if (!task.code || ip >= task.code->body->lines.size()) return 0;
    return task.code->body->lines[ip];
  };
  const bool in_call = t.call_depth > 0;
  if (a.given(ti::exists)) return number(1);
  if (a.given(ti::enabled)) return number(t.enabled);
  if (a.given(ti::enabled2)) return number(t.enabled2);
  if (a.given(ti::order)) return number(node->key());
  if (a.given(ti::file_name)) return text(file_name(t.file));
  if (a.given(ti::outer_file_name)) return text(file_name(in_call ? t.frame(0).return_file : t.file));
  if (a.given(ti::line)) return number(line_at(t, is_current ? vm.current_ip() : (t.ip == 0 ? 0 : t.ip - 1)));
  if (a.given(ti::outer_line)) {
    if (in_call) return number(t.frame(0).call_line);
    return number(line_at(t, is_current ? vm.current_ip() : (t.ip == 0 ? 0 : t.ip - 1)));
  }
  if (a.given(ti::mark_a)) return number(t.message_mark_a);
  if (a.given(ti::mark_b)) return number(t.message_mark_b);
  if (a.given(ti::block_depth)) return number(t.block_depth);
  if (a.given(ti::call_depth)) return number(t.call_depth);
  if (a.given(ti::loop_depth)) return number(t.loop_depth);
  if (a.given(ti::file_number)) return number(t.file);
  if (a.given(ti::outer_file_number)) return number(in_call ? t.frame(0).return_file : t.file);
  if (a.given(ti::state)) return text(encode_task_state(t, file_name(t.file)));
  return 0;
}

// ---- the shared message buffer ---------------------------------------------

int message_literal(Vm& vm) {
  const auto recs = vm.current_arguments();
  if (recs.empty()) return 0;
  const auto bytes = vm.current_code()->body->expression_of(recs[0]);
  if (!bytes) {
    vm.error(msg::bad_expression, {});
    return -1;
  }
  const std::string_view piece(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  MessageBuffer& m = vm.shared().message;
  if (m.text.size() + piece.size() >= message_buffer_bytes - 1) {
    vm.error(msg::message_full, {});
    return -1;
  }
  m.text += piece;
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t n = cp932::char_bytes(piece, i);
    m.attributes.push_back(n == 2 ? '2' : '1');
    i += n;
  }
  return 0;
}

int message_value(Vm& vm) {
  const auto recs = vm.current_arguments();
  if (recs.empty()) return 0;
  std::string piece;
  const compiled::ArgumentRecord& rec = recs[0];
  if (rec.type == 3) {
    if (!vm.eval_text(rec, piece)) return -1;
  } else if (rec.type == 2 || rec.type == 4) {
    double d = 0.0;
    if (!vm.eval_real(rec, d)) return -1;
    append_real(piece, d);
  } else {
    std::int64_t i = 0;
    if (!vm.eval_integer(rec, i)) return -1;
    append_integer(piece, i);
  }
  MessageBuffer& m = vm.shared().message;
  if (m.text.size() + piece.size() > message_buffer_bytes - 3) {
    vm.error(msg::message_full, {});
    return -1;
  }
  if (piece.size() > 1024) {
    vm.error(msg::message_piece_long, {});
    return -1;
  }
  for (std::size_t i = 0; i < piece.size();) {
    const std::size_t n = cp932::char_bytes(piece, i);
    if (n == 2) {
      m.text.append(piece, i, 2);
      m.attributes.push_back('2');
    } else {
      const auto c = static_cast<unsigned char>(piece[i]);
      m.text.push_back((c >= 32 && c <= 126) ? static_cast<char>(c) : ' ');
      m.attributes.push_back('1');
    }
    i += n;
  }
  return 0;
}

int message_end(Vm& vm) {
  TaskRecord& t = *vm.current_task();
  const auto recs = vm.current_arguments();
  if (!recs.empty()) {
    const auto& r = recs[0];
    t.message_mark_a = static_cast<std::uint32_t>(r.number | r.reserved << 8 | r.type << 16) |
                       static_cast<std::uint32_t>(r.op) << 24;
    t.message_mark_b = r.length;
  }
  vm.shared().message.flush = true;
  if (vm.shared().message.attributes.size() < message_buffer_bytes - 1) vm.shared().message.attributes.push_back('E');
  t.clear_message_pending = true;
  return -1;
}

}  // namespace kivra::vm::commands
