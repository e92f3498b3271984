#pragma once
// The task state text: a task's open blocks, calls and loops, message mark,
// position and file name as letters, so scripts can keep it in a text
// variable (and save files). Every number is written as hexadecimal digits,
// most significant first, digit d as the letter "a" + d: a byte as 2
// letters, a 16-bit value as 4, a 32-bit value as 8. Iteration and count of
// loops keep their low 32 bits. Reading is strict: the exact length, counts
// of at most 63, letters "a"-"p" only, the fixed filler of each frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/core/task.h"

namespace kivra::vm {

struct TaskStateFrame {
  std::int8_t block_depth = 0;
  std::int8_t loop_depth = 0;
  std::uint32_t return_ip = 0;
  std::uint16_t return_file = 0;
};

struct TaskState {
  std::vector<BlockEntry> blocks;
  std::vector<TaskStateFrame> frames;
  std::vector<LoopEntry> loops;
  std::uint32_t message_mark = 0;
  std::uint32_t ip = 0;
  std::string file_name;
};

// The text of a task (its file's name given by the caller).
std::string encode_task_state(TaskRecord& task, std::string_view file_name);
std::string encode_task_state(const TaskState& state);
// Nothing when the text is not a well-formed state text.
std::optional<TaskState> decode_task_state(std::string_view text);

}  // namespace kivra::vm
