/*
 * Expands GIF LZW data into colour indices. SubBlockBits hides the sub-block boundaries and
 * supplies codes of the current width; decode_gif_lzw turns each code into a string of indices,
 * passes them to the sink and grows its table by one entry per code. However decoding stops,
 * finish then moves the cursor past the remaining sub-blocks, so the caller can carry on with the
 * next block.
 */
#include "graphics/decoders/gif_lzw.h"

#include <array>

namespace kivra::decoders {

namespace {

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// Bits drawn from consecutive sub-blocks.
class SubBlockBits {
public:
  explicit SubBlockBits(ByteCursor& c) : c_(c) {}

  // The next code of `width` bits, or -1 at the end of the sub-blocks.
  int read(int width) {
    // A code may straddle bytes and sub-blocks. At most 11 bits are waiting when a byte is added,
    // so 19 bits is the most the 32-bit store holds.
    while (bit_count_ < width) {
      if (block_left_ == 0) {
        if (ended_) return -1;
        std::uint8_t len = c_.u8();
        if (!c_.ok()) return end(false);
        if (len == 0) return end(true);
        block_left_ = len;
      }
      std::uint8_t b = c_.u8();
      if (!c_.ok()) return end(false);
      --block_left_;
      bits_ |= static_cast<std::uint32_t>(b) << bit_count_;
      bit_count_ += 8;
    }
    // With a width of 3, byte 0x8C gives code 4 first, then code 1 from the next three bits.
    int code = static_cast<int>(bits_ & ((1u << width) - 1));
    bits_ >>= width;
    bit_count_ -= width;
    return code;
  }

  // Moves past whatever is left of the sub-blocks.
  bool finish() {
    // Once read has met the end, the cursor must not move again: it may already stand at the next
    // block.
    if (ended_) return terminated_;
    if (!c_.skip(block_left_)) return false;
    block_left_ = 0;
    ended_ = true;
    terminated_ = skip_gif_sub_blocks(c_);
    return terminated_;
  }

private:
  int end(bool terminated) {
    ended_ = true;
    terminated_ = terminated;
    return -1;
  }

  ByteCursor& c_;
  std::uint32_t bits_ = 0;
  int bit_count_ = 0;
  std::size_t block_left_ = 0;
  bool ended_ = false;
  bool terminated_ = false;
};

}  // namespace

bool skip_gif_sub_blocks(ByteCursor& c) {
  for (;;) {
    std::uint8_t len = c.u8();
    if (!c.ok()) return false;
    if (len == 0) return true;
    if (!c.skip(len)) return false;
  }
}

bool decode_gif_lzw(ByteCursor& cursor, int min_code_size,
                    const std::function<bool(std::uint8_t)>& sink) {
  SubBlockBits bits(cursor);
  const int clear = 1 << min_code_size;
  const int end = clear + 1;
  // Each string is stored as the code of its prefix plus one last index; first keeps its opening
  // index so that it need not be unwound to find it.
  std::array<std::uint16_t, kTableSize> prefix{};
  std::array<std::uint8_t, kTableSize> suffix{};
  std::array<std::uint8_t, kTableSize> first{};
  std::array<std::uint8_t, kTableSize + 1> stack{};
  for (int i = 0; i < clear; ++i) {
    suffix[i] = static_cast<std::uint8_t>(i);
    first[i] = static_cast<std::uint8_t>(i);
  }
  // The two codes after the literals are reserved: a minimum size of 2 gives clear 4, end 5, first
  // free entry 6 and a starting width of 3.
  int next = clear + 2;
  int width = min_code_size + 1;
  int prev = -1;
  bool wanted = true;

  while (wanted) {
    int code = bits.read(width);
    if (code < 0 || code == end) break;
    if (code == clear) {
      next = clear + 2;
      width = min_code_size + 1;
      prev = -1;
      continue;
    }
    if (prev < 0) {
      if (code > clear) break;  // the first code after a clear must be a literal
      wanted = sink(static_cast<std::uint8_t>(code));
      prev = code;
      continue;
    }
    if (code > next || (code == next && next >= kTableSize)) break;
    // Unwind the string of `code` (or, for the code being defined, that of
    // `prev` followed by its own first index).
    std::size_t depth = 0;
    int c = code;
    if (code == next) {
      // Pushed first, so it comes out last: with prev = 1 and code = next = 6, the output is 1, 1.
      stack[depth++] = first[prev];
      c = prev;
    }
    // A prefix is always a smaller code than its entry, so the walk ends at a literal. It collects
    // the string backwards, which is why the stack is emptied from the top.
    while (c >= clear) {
      stack[depth++] = suffix[c];
      c = prefix[c];
    }
    stack[depth++] = static_cast<std::uint8_t>(c);
    const std::uint8_t head = static_cast<std::uint8_t>(c);
    // A full table stops growing, and decoding goes on with 12-bit codes until a clear code
    // arrives.
    if (next < kTableSize) {
      prefix[next] = static_cast<std::uint16_t>(prev);
      suffix[next] = head;
      first[next] = first[prev];
      ++next;
      // Widened as soon as the next free code no longer fits: at width 3, filling entry 7 makes
      // next 8, so the following code has 4 bits.
      if (next == (1 << width) && width < kMaxCodeBits) ++width;
    }
    while (depth > 0 && wanted) wanted = sink(stack[--depth]);
    prev = code;
  }
  // The result tells whether the terminator was reached, not whether the codes were valid or the
  // image was filled.
  return bits.finish();
}

}  // namespace kivra::decoders
