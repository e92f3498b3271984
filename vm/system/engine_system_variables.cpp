#include "vm/system/engine_system_variables.h"

#include <algorithm>
#include <limits>
#include <numbers>

#include "platform/platform.h"
#include "vm/core/int_ops.h"
#include "vm/core/messages.h"
#include "vm/core/vm.h"
#include "vm/system/folder_text.h"
#include "vm/system/key_indexes.h"

namespace kivra::vm::system {

namespace {

// Variable numbers with a meaning of their own.
constexpr std::uint32_t max_command_line_arguments = 8;
constexpr std::int64_t constant_999 = 999;
constexpr std::int64_t script_format_number = 555;
// Subtracted from 103 to 107 to index folders_: 105 gives entry 2, the save folder.
constexpr std::uint32_t first_folder_number = 103;

// Parameters and return values are numbered from 1; 0 and numbers past the
// group's count name nothing.
bool in_group(const ValueCounts& counts, std::uint32_t e) { return e >= 1 && e <= counts.count; }
// The range tests come before the flag is read, so e - 1 can neither wrap at 0 nor reach past
// param_count.
bool given_in(const ValueCounts& counts, std::uint32_t e) {
  return in_group(counts, e) && e <= param_count && counts.given[e - 1] != 0;
}
// A task's own parameters are tested against the fixed param_count alone; no count of passed
// values is consulted.
bool task_parameter(std::uint32_t e) { return e >= 1 && e <= param_count; }

// Clamps where a plain cast would keep the low 32 bits: 5,000,000,000 gives 4,294,967,295, not
// 705,032,704.
std::uint32_t saturate_u32(std::uint64_t v) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(v, std::numeric_limits<std::uint32_t>::max()));
}

// While a key is held only positive counters (or 0) are stored, while it
// is released only negative ones (or 0): a script can consume a press by
// writing 0 but never make a released key look held or the reverse.
std::int64_t held_rule(const KeyState& key, std::int64_t value) {
  // Held, 5 is kept and -5 becomes 0; released, -5 is kept and 5 becomes 0.
  if (key.held) return value > 0 ? value : 0;
  return value < 0 ? value : 0;
}

// Real parameter writes know set, add, subtract, multiply and IEEE divide.
void assign_real_parameter(double& target, std::uint8_t op, double value) {
  switch (op) {
    case 0: target = value; break;
    case 1: target += value; break;
    case 2: target -= value; break;
    // There is no test for zero: under IEEE rules 1.0 / 0.0 gives infinity and 0.0 / 0.0 gives
    // NaN. An operator outside 0 to 4 leaves the target as it was.
    case 3: target *= value; break;
    case 4: target /= value; break;
    default: break;
  }
}

}  // namespace

EngineSystemVariables::EngineSystemVariables(Vm& vm, platform::Platform* platform, SystemContext context)
    : vm_(vm), platform_(platform), context_(std::move(context)) {
  // The default clock must be in place before the start time is taken from it, and before
  // date_field can call it. A caller that supplies its own start time keeps it.
  if (!context_.local_time) context_.local_time = platform::local_time_now;
  if (!context_.has_start_time) {
    context_.start_time = context_.local_time();
    context_.has_start_time = true;
  }
  folders_[0] = folder_text(context_.game_folder);
  folders_[1] = folder_text(context_.data_folder);
  folders_[2] = folder_text(context_.save_folder);
  // Without a process service the last two folders stay empty, so 106 and 107 read as empty text.
  if (platform_ && platform_->process) {
    const platform::SpecialFolders f = platform_->process->special_folders();
    folders_[3] = folder_text(f.data_home);
    folders_[4] = folder_text(f.documents);
  }
  // The desktop figures are taken once, here; the reads of 114 to 116 return what info_ holds and
  // do not ask the platform again.
  if (platform_ && platform_->windows) {
    const platform::DesktopMetrics d = platform_->windows->desktop();
    info_.desktop_width = d.width;
    info_.desktop_height = d.height;
    info_.desktop_bits_per_pixel = d.bits_per_pixel;
  }
}

// ---- timers -------------------------------------------------------------------

std::uint32_t EngineSystemVariables::timer(std::size_t t) const {
  if (t >= timer_count) return 0;
  const std::uint32_t end = vm_.timers().time_base_runs[t] ? vm_.now_ms() : stop_times_[t];
  return end - vm_.timers().time_bases[t];
}

void EngineSystemVariables::set_timer_running(std::size_t t, bool running) {
  if (t >= timer_count) return;
  const bool runs = vm_.timers().time_base_runs[t] != 0;
  if (runs == running) return;
  const std::uint32_t now = vm_.now_ms();
  if (!running) {
    vm_.timers().time_base_runs[t] = 0;
    stop_times_[t] = now;
  } else {
    vm_.timers().time_base_runs[t] = 1;
    vm_.timers().time_bases[t] += now - stop_times_[t];
    stop_times_[t] = 0;
  }
}

// ---- reads --------------------------------------------------------------------

std::int64_t EngineSystemVariables::date_field(std::uint32_t element) const {
  if (element >= 16) return 0;
  // Elements 0 to 7 are the current time and 8 to 15 the start time, in the same field order, so
  // 12 is the start hour (12 % 8 = 4). The clock is asked again at each read, so fields read one
  // after another can belong to different moments.
  const platform::LocalTime t = element < 8 ? context_.local_time() : context_.start_time;
  const std::int32_t fields[8] = {t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second, t.millisecond};
  return static_cast<std::uint32_t>(fields[element % 8]);
}

std::uint32_t EngineSystemVariables::memory_figure(std::uint32_t number) const {
  if (!platform_ || !platform_->process) return 0;
  const platform::MemoryFigures m = platform_->process->memory();
  switch (number) {
    case 5: return saturate_u32(m.total_physical);
    case 7: return saturate_u32(m.available_physical);
    default: {  // 6: load in percent
      if (m.total_physical == 0) return 0;
      // The min keeps the subtraction from wrapping if more memory is reported available than in
      // total. A total of 8000 with 2000 available gives 6000 * 100 / 8000 = 75.
      const std::uint64_t used = m.total_physical - std::min(m.available_physical, m.total_physical);
      return static_cast<std::uint32_t>(used * 100 / m.total_physical);
    }
  }
}

std::int64_t EngineSystemVariables::read_integer(Vm& vm, std::uint32_t number, std::uint32_t e) {
  TaskRecord* task = vm.current_task();
  CallFrame* frame = task ? &task->frame(task->call_depth) : nullptr;
  switch (number) {
    case 0: return date_field(e);
    case 1:
      if (e == 0) return vm.now_ms();
      return (e <= timer_count) ? timer(e - 1) : 0;
    case 2: return context_.os_version_code;
    case 3: return info_.directx_version;
    case 4: return info_.sound_in_use ? 1 : 0;
    case 5: case 6: case 7: return memory_figure(number);
    case 9: return context_.data_folder_read_only ? 1 : 0;
    case 11: return context_.debug_mode ? 1 : 0;
    case 13: {
      const std::size_t n = context_.command_line.empty() ? 0 : context_.command_line.size() - 1;
      return static_cast<std::int64_t>(std::min<std::size_t>(n, max_command_line_arguments));
    }
    case 15: return info_.dropped_file_count;
    case 48:
      return (task && task->loop_depth > 0) ? task->loops[static_cast<std::size_t>(task->loop_depth - 1)].iteration
                                            : 0;
    case 49: return constant_999;
    case 53: return (frame && in_group(frame->int_param_counts, e)) ? frame->int_params[e - 1] : 0;
    case 56:
      return frame && (given_in(frame->int_param_counts, e) || given_in(frame->real_param_counts, e) ||
                       given_in(frame->text_param_counts, e));
    case 57: return frame && given_in(frame->int_param_counts, e);
    case 58: return frame && given_in(frame->real_param_counts, e);
    case 59: return frame && given_in(frame->text_param_counts, e);
    case 60: return (frame && in_group(frame->int_return_counts, e)) ? frame->int_returns[e - 1] : 0;
    case 63:
      return frame && (given_in(frame->int_return_counts, e) || given_in(frame->real_return_counts, e) ||
                       given_in(frame->text_return_counts, e));
    case 64: return frame && given_in(frame->int_return_counts, e);
    case 65: return frame && given_in(frame->real_return_counts, e);
    case 66: return frame && given_in(frame->text_return_counts, e);
    case 67: return (task && task_parameter(e)) ? task->int_params[e - 1] : 0;
    case 108: return script_format_number;
    case 109: return static_cast<std::int64_t>(vm.timers().frame_counter);
    case 110: return static_cast<std::int64_t>(vm.timers().walk_counter);
    case 111: return timer(0);
    case 112: return context_.save_location_mode;
    case 113: return info_.gpu_drawing ? 1 : 0;
    case 114: return info_.desktop_bits_per_pixel;
    case 115: return info_.desktop_width;
    case 116: return info_.desktop_height;
    case 117: return info_.maximise_event;
    case 118: return info_.minimise_event;
    case 119: return info_.close_event;
    case 120: return info_.title_click_event;
    case 121: return context_.user_preference;
    case 124: return vm.program() ? vm.program()->info().count : 0;
    case 126: return static_cast<std::int64_t>(vm.task_root().child_count());
    case 132: return info_.last_menu_command;
    case 133: case 134: return info_.mouse_x[0];
    case 135: case 136: case 137: return info_.mouse_x[number - 134];
    case 138: case 139: return info_.mouse_y[0];
    case 140: case 141: case 142: return info_.mouse_y[number - 139];
    case 145: return info_.last_key;
    case 146: return info_.last_button;
    default: return read_key_integer(number, e);
  }
}

std::int64_t EngineSystemVariables::read_key_integer(std::uint32_t number, std::uint32_t e) const {
  const auto* program = vm_.program();
  auto mapped = [&](std::uint32_t entry) -> std::uint32_t {
    return program ? program->commands().key_map[entry] : 0;
  };
  // An element that names no key or joystick input arrives as an empty index and reads 0, with no
  // error.
  auto counter = [&](std::optional<std::uint32_t> index) -> std::int64_t {
    return index ? info_.keys[*index].frame_counter : 0;
  };
  auto presses = [&](std::optional<std::uint32_t> index) -> std::int64_t {
    return index ? static_cast<std::int64_t>(info_.keys[*index].press_count) : 0;
  };
  // Here the element is the key index itself, without the program's key map. Element 0 is ruled
  // out before the index is checked.
  if (number == 144) return e >= 1 ? counter(checked_key_index(e)) : 0;
  // The number selects the key map entry and the element is ignored: 150 reads the counter of the
  // key in entry 3.
  if (number >= 147 && number <= 275) return counter(mapped(number - 147));
  if (number >= 276 && number <= 279) return counter(joystick_direction_index(e, number - 276));
  if (number == 280) return counter(joystick_button_index(e));
  if (number >= 281 && number <= 408) return presses(mapped(number - 281));
  if (number >= 410 && number <= 413) return presses(joystick_direction_index(e, number - 410));
  if (number == 414) return presses(joystick_button_index(e));
  // From here to 547 the answer is the key index itself, not the key's state. write_key_integer
  // has no branch for these numbers, so they are read-only.
  if (number >= 415 && number <= 542) return mapped(number - 415);
  if (number >= 543 && number <= 546) return joystick_direction_index(e, number - 543).value_or(0);
  if (number == 547) return joystick_button_index(e).value_or(0);
  return 0;
}

double EngineSystemVariables::read_real(Vm& vm, std::uint32_t number, std::uint32_t e) {
  TaskRecord* task = vm.current_task();
  CallFrame* frame = task ? &task->frame(task->call_depth) : nullptr;
  switch (number) {
    case 10: return std::numbers::pi;
    case 54: return (frame && in_group(frame->real_param_counts, e)) ? frame->real_params[e - 1] : 0.0;
    case 61: return (frame && in_group(frame->real_return_counts, e)) ? frame->real_returns[e - 1] : 0.0;
    case 68: return (task && task_parameter(e)) ? task->real_params[e - 1] : 0.0;
    default: return 0.0;
  }
}

void EngineSystemVariables::read_text(Vm& vm, std::uint32_t number, std::uint32_t e, std::string& out) {
  out.clear();
  TaskRecord* task = vm.current_task();
  CallFrame* frame = task ? &task->frame(task->call_depth) : nullptr;
  switch (number) {
    case 12:
      if (e < command_line_entries && e < context_.command_line.size()) out = context_.command_line[e];
      return;
    case 14:
      if (e >= info_.dropped_file_count || e >= info_.dropped_files.size()) {
        vm.error(msg::index_out_of_range, {});
        return;
      }
      out = info_.dropped_files[e];
      return;
    case 55:
      if (frame && in_group(frame->text_param_counts, e)) out = frame->text_params[e - 1];
      return;
    case 62:
      if (frame && in_group(frame->text_return_counts, e)) out = frame->text_returns[e - 1];
      return;
    case 69:
      if (task && task_parameter(e)) out = task->text_params[e - 1];
      return;
    case 103: case 104: case 105: case 106: case 107:
      out = folders_[number - first_folder_number];
      return;
    case 122: out = vm.shared().message.text; return;
    case 123: out = vm.shared().message.attributes; return;
    case 125:
      if (vm.current_task_node()) out = vm.current_task_node()->name();
      return;
    case 127:
      // One byte; the byte 0 ends a text at once, so it gives the empty text.
      if ((e & 0xFFu) != 0) out.push_back(static_cast<char>(e & 0xFFu));
      return;
    case 128: out = layer_path_; return;
    case 129: out = sound_base_path_; return;
    case 130: out = task_base_path_; return;
    case 131: out = menu_path_; return;
    default: return;
  }
}

// ---- writes -------------------------------------------------------------------

bool EngineSystemVariables::write_key_integer(std::uint32_t number, std::uint32_t e, std::int64_t value) {
  const auto* program = vm_.program();
  // Without a program there is no index at all, so the write is accepted and no key is touched.
  auto mapped = [&](std::uint32_t entry) -> std::optional<std::uint32_t> {
    return program ? std::optional<std::uint32_t>(program->commands().key_map[entry]) : std::nullopt;
  };
  auto set_counter = [&](std::optional<std::uint32_t> index) {
    // The rule is applied with the key's state at this moment, so the same value can be stored or
    // turned into 0 depending on whether the key is down.
    if (index) info_.keys[*index].frame_counter = held_rule(info_.keys[*index], value);
    return true;
  };
  auto set_presses = [&](std::optional<std::uint32_t> index) {
    if (index) info_.keys[*index].press_count = static_cast<std::uint64_t>(value);
    return true;
  };
  if (number == 144) return set_counter(e >= 1 ? checked_key_index(e) : std::nullopt);
  if (number >= 147 && number <= 275) return set_counter(mapped(number - 147));
  if (number >= 276 && number <= 279) return set_counter(joystick_direction_index(e, number - 276));
  if (number == 280) return set_counter(joystick_button_index(e));
  if (number >= 281 && number <= 409) return set_presses(mapped(number - 281));
  if (number >= 410 && number <= 413) return set_presses(joystick_direction_index(e, number - 410));
  if (number == 414) return set_presses(joystick_button_index(e));
  return false;
}

// op takes effect only for number 53; the other numbers store the value as it comes.
int EngineSystemVariables::write_integer(Vm& vm, std::uint32_t number, std::uint32_t e, std::uint8_t op,
                                         std::int64_t value) {
  TaskRecord* task = vm.current_task();
  switch (number) {
    case 15:
      // The list holds only the names of the last drop.
      info_.dropped_file_count = static_cast<std::uint32_t>(
          std::clamp<std::int64_t>(value, 0, static_cast<std::int64_t>(info_.dropped_files.size())));
      return 0;
    case 50: return 0;  // reached through the referenced variable instead
    case 53: {
      CallFrame* frame = task ? &task->frame(task->call_depth) : nullptr;
      // A parameter outside the frame's count is ignored and still reports success, and so is a
      // write with no task running.
      if (frame && in_group(frame->int_param_counts, e)) assign_integer(frame->int_params[e - 1], op, value);
      return 0;
    }
    case 117: info_.maximise_event = static_cast<std::uint8_t>(value); return 0;
    case 118: info_.minimise_event = static_cast<std::uint8_t>(value); return 0;
    case 119: info_.close_event = static_cast<std::uint8_t>(value); return 0;
    case 120: info_.title_click_event = static_cast<std::uint8_t>(value); return 0;
    case 132: info_.last_menu_command = value; return 0;
    case 145: info_.last_key = static_cast<std::int32_t>(value); return 0;
    case 146: info_.last_button = static_cast<std::int32_t>(value); return 0;
    default:
      if (write_key_integer(number, e, value)) return 0;
      vm.error(msg::not_writable, {});
      return -1;
  }
}

int EngineSystemVariables::write_real(Vm& vm, std::uint32_t number, std::uint32_t e, std::uint8_t op,
                                      double value) {
  if (number != 54) return 0;  // other real numbers take nothing, silently
  TaskRecord* task = vm.current_task();
  CallFrame* frame = task ? &task->frame(task->call_depth) : nullptr;
  // As with integer parameters, a missing frame or an element outside the count changes nothing
  // and is not an error.
  if (frame && in_group(frame->real_param_counts, e)) assign_real_parameter(frame->real_params[e - 1], op, value);
  return 0;
}

int EngineSystemVariables::write_text(Vm& vm, std::uint32_t number, std::uint32_t, std::uint8_t,
                                      std::string_view value) {
  // The message buffer keeps its size limit; a shorter text ends the
  // buffer's text where it ends.
  const std::size_t message_limit = message_buffer_bytes - 1;
  switch (number) {
    case 52: return 0;  // reached through the referenced variable instead
    case 122: vm.shared().message.text.assign(value.substr(0, message_limit)); return 0;
    case 123: vm.shared().message.attributes.assign(value.substr(0, message_limit)); return 0;
    case 128: layer_path_.assign(value); return 0;
    case 131: menu_path_.assign(value); return 0;
    default: vm.error(msg::not_writable, {}); return -1;
  }
}

}  // namespace kivra::vm::system
