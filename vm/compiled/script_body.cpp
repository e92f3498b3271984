/*
 * Turns a scrambled script body into records that can be indexed, then fills in label targets
 * known at load time. The reader checks the area sizes before it allocates by them, decodes the
 * areas in file order and notes where each instruction's arguments begin. Label resolution relies
 * on that index, so it has to run after the reader or after index_arguments(). It overwrites
 * argument fields in place, which means a resolved body no longer equals the file it came from.
 */
#include "vm/compiled/script_body.h"

#include "base/byte_cursor.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

std::optional<std::span<const std::uint8_t>> ScriptBody::expression_of(const ArgumentRecord& a) const {
  // Subtracting after the offset test avoids an overflowing sum. In an area of 100 bytes, offset
  // 90 takes length 10 but not 11.
  if (a.offset > expressions.size() || a.length > expressions.size() - a.offset) return std::nullopt;
  return std::span<const std::uint8_t>(expressions).subspan(a.offset, a.length);
}

void ScriptBody::index_arguments() {
  // Running sum of the counts: argc 2, 0, 3 gives 0, 2, 2, 5. An instruction without arguments
  // shares its start with the next one.
  first_argument.resize(instructions.size() + 1);
  std::uint32_t next = 0;
  for (std::size_t i = 0; i < instructions.size(); ++i) {
    first_argument[i] = next;
    next += instructions[i].argc;
  }
  first_argument[instructions.size()] = next;
}

namespace {

std::vector<std::uint8_t> unscrambled(std::span<const std::uint8_t> area, const ScriptKey& key) {
  // Works on a copy because the caller's bytes are read-only.
  std::vector<std::uint8_t> out(area.begin(), area.end());
  unscramble(out, key);
  return out;
}

}  // namespace

std::optional<ScriptBody> read_script_body(std::span<const std::uint8_t> bytes, const ScriptKey& key,
                                           std::string_view file_name, Reporter& reporter) {
  auto damaged = [&](const std::string& what) {
    report_damaged(reporter, file_name, what);
    return std::nullopt;
  };
  ByteCursor c(bytes);
  ScriptBody body;
  body.stamp = detail::read_stamp(c);
  // Held in 64 bits so that neither the products nor the sum of the areas below can wrap and slip
  // past the checks.
  const std::uint64_t count = c.u32();
  const std::uint64_t instruction_bytes = c.u32();
  const std::uint64_t argument_bytes = c.u32();
  const std::uint64_t expression_bytes = c.u32();
  const std::uint64_t line_bytes = c.u32();
  body.reserved = c.u32();
  if (!c.ok()) return damaged("truncated header");
  if (kBodyHeaderSize + instruction_bytes + argument_bytes + expression_bytes + line_bytes > bytes.size())
    return damaged("areas run past the end of the file");
  // Together with the check above, this ties the count to the real file size, so the resizes below
  // cannot be driven by an invented number.
  if (instruction_bytes != count * kInstructionRecordSize)
    return damaged("instruction area does not match the instruction count");
  if (line_bytes < count * kInstructionRecordSize) return damaged("line area shorter than the instructions");

  // Records and lines are whole 4-byte words at offsets that are multiples
  // of 4 within their areas, so each word is unscrambled by one XOR with the
  // key read as a little-endian word.
  const std::uint32_t word_key = std::uint32_t(key.bytes[0]) | std::uint32_t(key.bytes[1]) << 8 |
                                 std::uint32_t(key.bytes[2]) << 16 | std::uint32_t(key.bytes[3]) << 24;
  // The four takes must stay in this order: instructions, arguments, expressions, lines lie one
  // after another in the file.
  ByteCursor ic(c.take(instruction_bytes));
  ByteCursor ac(c.take(argument_bytes));
  body.expressions = unscrambled(c.take(expression_bytes), key);
  ByteCursor lc(c.take(line_bytes));

  body.instructions.resize(count);
  body.first_argument.resize(count + 1);
  std::uint64_t records = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t w = ic.u32() ^ word_key;
    Instruction& in = body.instructions[i];
    // The unscrambled bytes 2A 01 34 12 form the word 0x1234012A: command 42, one argument, word
    // 0x1234.
    in.command = static_cast<std::uint8_t>(w);
    in.argc = static_cast<std::uint8_t>(w >> 8);
    in.word = static_cast<std::uint16_t>(w >> 16);
    // Stored before this instruction's own count is added. The narrowing loses nothing in an
    // accepted body, since the check after the loop keeps the total below 2^32 / 12.
    body.first_argument[i] = static_cast<std::uint32_t>(records);
    records += in.argc;
  }
  body.first_argument[count] = static_cast<std::uint32_t>(records);
  if (records * kArgumentRecordSize > argument_bytes)
    return damaged("argument counts need more records than the argument area holds");

  // Sized after that check, so every record read below lies inside the argument area.
  body.arguments.resize(records);
  for (auto& a : body.arguments) {
    const std::uint32_t head = ac.u32() ^ word_key;
    a.number = static_cast<std::uint8_t>(head);
    a.reserved = static_cast<std::uint8_t>(head >> 8);
    a.type = static_cast<std::uint8_t>(head >> 16);
    a.op = static_cast<std::uint8_t>(head >> 24);
    a.length = ac.u32() ^ word_key;
    a.offset = ac.u32() ^ word_key;
  }
  // The tails start at multiples of 4 too, so the key pattern continues.
  body.argument_tail = unscrambled(ac.take(ac.remaining()), key);

  body.lines.resize(count);
  for (auto& line : body.lines) line = lc.u32() ^ word_key;
  body.line_tail = unscrambled(lc.take(lc.remaining()), key);
  if (!ic.ok() || !ac.ok() || !lc.ok() || !c.ok()) return damaged("truncated areas");
  return body;
}

// Changes jump and call records where the resolver knows the label. The others keep their
// expression length and offset, so they can still be evaluated later.
void resolve_constant_labels(ScriptBody& body, const LabelResolver& resolver) {
  for (std::size_t i = 0; i < body.instructions.size(); ++i) {
    const std::uint8_t command = body.instructions[i].command;
    if (command == kCommandJump) {
      auto args = body.arguments_of(i);
      if (args.empty()) continue;
      ArgumentRecord& label = args[0];
      auto expr = body.expression_of(label);
      // A jump resolved earlier holds a length of at least 0x10000000, which lies outside any
      // smaller expression area. A second pass therefore leaves it alone.
      if (!expr) continue;
      auto index = resolver(*expr);
      // Index 5 is stored as 0x10000005. The limit keeps the sum from wrapping into the range of
      // ordinary lengths.
      if (index && *index < 0xFFFFFFFFu - kResolvedLabelBase) label.length = *index + kResolvedLabelBase;
    } else if (command == kCommandCall) {
      for (ArgumentRecord& a : body.arguments_of(i)) {
        if (a.number != 0) continue;
        // These two bytes arrive as type and operator: type 2 with operator 0 would read as label
        // 2. They are cleared first so that each early exit below leaves "unresolved". Length and
        // offset are untouched, so the expression remains readable.
        a.set_call_label(0);
        auto expr = body.expression_of(a);
        if (!expr) continue;
        auto index = resolver(*expr);
        // Index 0 reads as "unresolved", and only 16 bits are stored: any
        // other index would call the wrong label.
        if (index && *index >= 1 && *index <= 0xFFFFu) a.set_call_label(static_cast<std::uint16_t>(*index));
      }
    }
  }
}

}  // namespace kivra::compiled
