#pragma once
// A task's record: its position in a script file, its block, loop and call
// stacks, waits, enable bytes and parameters. Blocks and loops are small and
// kept inline; call frames are large and made on first use, then reused.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/trees/node.h"

namespace kivra::vm {

struct LoadedFile;

inline constexpr int max_depth = 63;  // open blocks, loops or calls
inline constexpr int param_count = 16;

struct BlockEntry {
  std::int8_t loop_depth = 0;
  std::uint32_t head = 0;
  std::uint32_t end = 0;
};

struct LoopEntry {
  std::int8_t block_depth = 0;
  std::uint32_t body = 0;
  std::uint32_t end = 0;
  std::int64_t iteration = 0;
  std::int64_t count = 0;
};

// Counts and given-flags of one group of parameters or return values.
struct ValueCounts {
  std::uint8_t count = 0;
  std::array<std::uint8_t, param_count> given{};
};

struct CallFrame {
  std::int8_t caller_block_depth = 0;
  std::int8_t caller_loop_depth = 0;
  std::uint32_t return_ip = 0;
  std::uint16_t return_file = 0;
  std::uint32_t call_line = 0;
  std::array<std::int64_t, param_count> int_params{};
  std::array<double, param_count> real_params{};
  std::array<std::string, param_count> text_params;
  std::array<std::int64_t, param_count> int_returns{};
  std::array<double, param_count> real_returns{};
  std::array<std::string, param_count> text_returns;
  ValueCounts int_param_counts, real_param_counts, text_param_counts;
  ValueCounts int_return_counts, real_return_counts, text_return_counts;
};

// A task's position and a count of its file changes, side by side: the
// turn writes both in one store before each instruction and tells "went on
// to the next instruction of the same file" from them afterwards.
struct TaskPosition {
  std::uint32_t ip = 0;
  std::uint32_t code_changes = 0;  // counted by TaskRecord::set_code

  // Both fields as one 64-bit store.
  void set_position(std::uint32_t at, std::uint32_t changes) {
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    const std::uint64_t word = std::endian::native == std::endian::little
                                   ? std::uint64_t{changes} << 32 | at
                                   : std::uint64_t{at} << 32 | changes;
    std::memcpy(this, &word, sizeof word);
  }
};
static_assert(sizeof(TaskPosition) == sizeof(std::uint64_t) && offsetof(TaskPosition, ip) == 0 &&
              offsetof(TaskPosition, code_changes) == sizeof(std::uint32_t));

struct TaskRecord : trees::NodeRecord, TaskPosition {
  std::uint64_t walk_stamp = 0;
  bool is_system = false;
  bool clear_message_pending = false;
  std::uint32_t message_mark_a = 0;
  std::uint32_t message_mark_b = 0;
  std::uint8_t enabled = 1;
  std::uint8_t enabled2 = 1;
  std::uint32_t wait_frames = 0;  // negative values written by scripts wait ~forever
  std::uint32_t wait_until = 0;   // 0: no time wait
  const LoadedFile* code = nullptr;  // the current file; null before any; set by set_code
  std::uint16_t file = 0;
  std::int8_t block_depth = 0;
  std::int8_t call_depth = 0;
  std::int8_t loop_depth = 0;
  std::array<BlockEntry, max_depth + 1> blocks{};
  std::array<LoopEntry, max_depth + 1> loops{};
  std::array<std::unique_ptr<CallFrame>, max_depth + 1> frames;
  std::array<std::int64_t, param_count> int_params{};
  std::array<double, param_count> real_params{};
  std::array<std::string, param_count> text_params;

  CallFrame& frame(int depth) {
    auto& f = frames[static_cast<std::size_t>(depth)];
    if (!f) f = std::make_unique<CallFrame>();
    return *f;
  }
  void set_code(const LoadedFile* c) {
    code = c;
    ++code_changes;
  }
  bool runnable() const { return enabled != 0 && enabled2 != 0; }
};

}  // namespace kivra::vm
