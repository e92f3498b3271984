#pragma once
// kvtNNNNN.kbn: one compiled script body. Four areas follow a 32-byte
// header, each scrambled with the script key: instruction records, argument
// records, expression bytes and one source line per instruction. The reader
// unscrambles them, checks every size against the file and against each
// other, and finds each instruction's first argument record.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"
#include "vm/compiled/script_key.h"

namespace kivra::compiled {

inline constexpr std::size_t kBodyHeaderSize = 32;
inline constexpr std::size_t kInstructionRecordSize = 4;
inline constexpr std::size_t kArgumentRecordSize = 12;

// Command numbers whose labels are resolved when the body loads.
inline constexpr std::uint8_t kCommandJump = 42;
inline constexpr std::uint8_t kCommandCall = 43;
// A jump's length field at or above this holds a resolved label index.
inline constexpr std::uint32_t kResolvedLabelBase = 0x10000000u;

struct Instruction {
  std::uint8_t command = 0;
  std::uint8_t argc = 0;
  std::uint16_t word = 0;  // parameter signature of calls and returns
  bool operator==(const Instruction&) const = default;
};

struct ArgumentRecord {
  std::uint8_t number = 0;    // index into the command's argument names
  std::uint8_t reserved = 0;  // not interpreted
  std::uint8_t type = 0;      // evaluator type 1-4
  std::uint8_t op = 0;        // assignment operator
  std::uint32_t length = 0;   // expression length, or a jump target
  std::uint32_t offset = 0;   // expression offset in the expression area

  // Bytes 2-3 as one word: a call's pre-resolved label index (0 = none).
  std::uint16_t call_label() const { return static_cast<std::uint16_t>(type | op << 8); }
  void set_call_label(std::uint16_t index) {
    type = static_cast<std::uint8_t>(index);
    op = static_cast<std::uint8_t>(index >> 8);
  }
  bool operator==(const ArgumentRecord&) const = default;
};

struct ScriptBody {
  FileStamp stamp;
  std::uint32_t reserved = 0;  // header bytes 28-31, not interpreted
  std::vector<Instruction> instructions;
  std::vector<ArgumentRecord> arguments;
  std::vector<std::uint8_t> expressions;
  std::vector<std::uint32_t> lines;  // one per instruction
  // Bytes of the argument and line areas past what the instructions use;
  // kept so that a body read and written back gives the same bytes.
  std::vector<std::uint8_t> argument_tail;
  std::vector<std::uint8_t> line_tail;

  // Filled by the reader: first_argument[i] is the index of instruction i's
  // first argument record; one more entry marks the end of the last one.
  std::vector<std::uint32_t> first_argument;

  std::size_t instruction_count() const { return instructions.size(); }
  std::span<const ArgumentRecord> arguments_of(std::size_t instruction) const {
    return std::span<const ArgumentRecord>(arguments).subspan(
        first_argument[instruction], instructions[instruction].argc);
  }
  std::span<ArgumentRecord> arguments_of(std::size_t instruction) {
    return std::span<ArgumentRecord>(arguments).subspan(
        first_argument[instruction], instructions[instruction].argc);
  }
  // The expression bytes of an argument, or nothing when offset and length
  // do not lie inside the expression area (a jump target in the length).
  std::optional<std::span<const std::uint8_t>> expression_of(const ArgumentRecord& a) const;
  // Recomputes first_argument from the argument counts (for writers that
  // build a body by hand).
  void index_arguments();

  bool operator==(const ScriptBody&) const = default;
};

// Reads and unscrambles a body. Refused as damaged: a file shorter than the
// header plus the four areas, an instruction area other than 4 x I, a line
// area under 4 x I, or argument counts needing more records than the
// argument area holds. A wrong key shows as one of these.
std::optional<ScriptBody> read_script_body(std::span<const std::uint8_t> bytes, const ScriptKey& key,
                                           std::string_view file_name, Reporter& reporter);

// Resolving the constant labels of jumps and calls: the resolver gets an
// argument's expression bytes and gives the label index when the expression
// is a constant text naming a label, nothing otherwise (it must not report).
using LabelResolver = std::function<std::optional<std::uint32_t>(std::span<const std::uint8_t> expression)>;

// Jump (42): record 1 (its first argument record) gets length := index +
// 0x10000000. Call (43): every record with argument number 0 gets its label
// word cleared, then the index when it is 1-65535 (0 cannot be told from
// "unresolved" and larger ones do not fit; those resolve when they run).
void resolve_constant_labels(ScriptBody& body, const LabelResolver& resolver);

}  // namespace kivra::compiled
