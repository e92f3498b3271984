/*
 * Turns a task's state into letters and back. Encoding a live task first copies its open blocks,
 * calls and loops into a TaskState, which the other overload writes out field by field. Decoding
 * pulls the same fields in the same order through a Reader and gives up at the first that does not
 * fit, so order, widths and filler must change on both sides together. The file name goes last, as
 * raw bytes behind its length.
 */
#include "vm/core/task_state_text.h"

namespace kivra::vm {

namespace {

constexpr std::string_view signature = "bcdefghi";  // the digits 1 to 8

// Bits above the given digits are dropped: 0x2F in 2 digits gives "cp", and so does 0x12F.
void put(std::string& out, std::uint64_t value, int digits) {
  for (int k = digits - 1; k >= 0; --k) out.push_back(static_cast<char>('a' + ((value >> (4 * k)) & 15)));
}

class Reader {
public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool take(int digits, std::uint64_t& out) {
    // The subtraction cannot wrap: pos_ moves only after this test or after a full match in
    // literal, so it stays within the text.
    if (text_.size() - pos_ < static_cast<std::size_t>(digits)) return false;
    out = 0;
    for (int k = 0; k < digits; ++k) {
      const char c = text_[pos_++];
      // A bad letter leaves pos_ past it and out half built, so a failed read cannot be retried.
      if (c < 'a' || c > 'p') return false;
      out = out << 4 | static_cast<std::uint64_t>(c - 'a');
    }
    return true;
  }
  bool literal(std::string_view s) {
    // substr clips at the end of the text, so a text that is too short compares unequal.
    if (text_.substr(pos_, s.size()) != s) return false;
    pos_ += s.size();
    return true;
  }
  std::string_view rest() const { return text_.substr(pos_); }

private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Undoes the 32-bit cut made when a loop was written: -1 goes out as "pppppppp", is read as
// 0xFFFFFFFF and comes back as -1.
std::int64_t sign_extend32(std::uint64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
}

}  // namespace

std::string encode_task_state(const TaskState& s) {
  std::string out(signature);
  put(out, s.blocks.size(), 2);
  for (const BlockEntry& b : s.blocks) {
    put(out, static_cast<std::uint8_t>(b.loop_depth), 2);
    put(out, b.head, 8);
    put(out, b.end, 8);
  }
  put(out, s.frames.size(), 2);
  for (const TaskStateFrame& f : s.frames) {
    put(out, static_cast<std::uint8_t>(f.block_depth), 2);
    put(out, static_cast<std::uint8_t>(f.loop_depth), 2);
    put(out, f.return_ip, 8);
    out += "aaaa";
    put(out, f.return_file, 4);
  }
  put(out, s.loops.size(), 2);
  for (const LoopEntry& l : s.loops) {
    put(out, static_cast<std::uint8_t>(l.block_depth), 2);
    put(out, l.body, 8);
    put(out, l.end, 8);
    put(out, static_cast<std::uint32_t>(l.iteration), 8);
    put(out, static_cast<std::uint32_t>(l.count), 8);
  }
  put(out, s.message_mark, 8);
  put(out, s.ip, 8);
  put(out, s.file_name.size() & 0xFFFFFFFFu, 8);
  out += s.file_name;
  return out;
}

std::string encode_task_state(TaskRecord& t, std::string_view file_name) {
  TaskState s;
  for (int k = 0; k < t.block_depth; ++k) s.blocks.push_back(t.blocks[static_cast<std::size_t>(k)]);
  for (int k = 0; k < t.call_depth; ++k) {
    const CallFrame& f = t.frame(k);
    s.frames.push_back({f.caller_block_depth, f.caller_loop_depth, f.return_ip, f.return_file});
  }
  for (int k = 0; k < t.loop_depth; ++k) s.loops.push_back(t.loops[static_cast<std::size_t>(k)]);
  s.message_mark = t.message_mark_a;
  s.ip = t.ip;
  s.file_name.assign(file_name);
  return encode_task_state(s);
}

std::optional<TaskState> decode_task_state(std::string_view text) {
  Reader r(text);
  TaskState s;
  std::uint64_t n = 0, a = 0, b = 0, c = 0, d = 0, e = 0;
  // Two letters reach 255 but the depth fields are std::int8_t, so the bound is tested before the
  // narrowing casts. It also caps how many entries a stored count can append.
  auto depth = [](std::uint64_t v) { return v <= static_cast<std::uint64_t>(max_depth); };
  if (!r.literal(signature)) return std::nullopt;

  if (!r.take(2, n) || !depth(n)) return std::nullopt;
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!r.take(2, a) || !depth(a) || !r.take(8, b) || !r.take(8, c)) return std::nullopt;
    s.blocks.push_back({static_cast<std::int8_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c)});
  }
  if (!r.take(2, n) || !depth(n)) return std::nullopt;
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!r.take(2, a) || !depth(a) || !r.take(2, b) || !depth(b) || !r.take(8, c) || !r.literal("aaaa") ||
        !r.take(4, d))
      return std::nullopt;
    s.frames.push_back({static_cast<std::int8_t>(a), static_cast<std::int8_t>(b), static_cast<std::uint32_t>(c),
                        static_cast<std::uint16_t>(d)});
  }
  if (!r.take(2, n) || !depth(n)) return std::nullopt;
  for (std::uint64_t k = 0; k < n; ++k) {
    if (!r.take(2, a) || !depth(a) || !r.take(8, b) || !r.take(8, c) || !r.take(8, d) || !r.take(8, e))
      return std::nullopt;
    s.loops.push_back({static_cast<std::int8_t>(a), static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(c),
                       sign_extend32(d), sign_extend32(e)});
  }
  if (!r.take(8, a) || !r.take(8, b) || !r.take(8, c)) return std::nullopt;
  s.message_mark = static_cast<std::uint32_t>(a);
  s.ip = static_cast<std::uint32_t>(b);
  // The stored length must equal what is left, so a cut text and one with extra bytes both fail.
  // Length 0 with nothing left gives an empty name.
  if (r.rest().size() != c) return std::nullopt;
  s.file_name.assign(r.rest());
  return s;
}

}  // namespace kivra::vm
