/*
 * Maps CP932 characters between widths and letter cases by table lookup and fixed code offsets,
 * and measures text in characters. The four text conversions share one walker, map_characters,
 * which splits the text and hands each character to a callback for one-byte or two-byte
 * characters. The callbacks ask the one-character functions for a partner and copy the character
 * unchanged when the answer is 0. The tables are computed by constexpr functions and never change
 * afterwards, so the functions keep no state between calls.
 */
#include "base/cp932_tables.h"

namespace kivra::cp932 {

namespace {

// Holds the same ranges as is_lead_byte in base/cp932.h; the two must stay equal, or the two sets
// of functions would split the same text differently.
constexpr bool lead(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

constexpr std::array<std::uint8_t, 256> make_lead_table() {
  std::array<std::uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = lead(static_cast<std::uint8_t>(b)) ? 1 : 0;
  return t;
}

// Full-width forms of 0x20-0x7E, in byte order.
constexpr std::array<std::uint16_t, 95> ascii_full = {
    0x8140, 0x8149, 0xFA57, 0x8194, 0x8190, 0x8193, 0x8195, 0xFA56, 0x8169, 0x816A, 0x8196, 0x817B,
    0x8143, 0x817C, 0x8144, 0x815E, 0x824F, 0x8250, 0x8251, 0x8252, 0x8253, 0x8254, 0x8255, 0x8256,
    0x8257, 0x8258, 0x8146, 0x8147, 0x8183, 0x8181, 0x8184, 0x8148, 0x8197, 0x8260, 0x8261, 0x8262,
    0x8263, 0x8264, 0x8265, 0x8266, 0x8267, 0x8268, 0x8269, 0x826A, 0x826B, 0x826C, 0x826D, 0x826E,
    0x826F, 0x8270, 0x8271, 0x8272, 0x8273, 0x8274, 0x8275, 0x8276, 0x8277, 0x8278, 0x8279, 0x816D,
    0x815F, 0x816E, 0x814F, 0x8151, 0x814D, 0x8281, 0x8282, 0x8283, 0x8284, 0x8285, 0x8286, 0x8287,
    0x8288, 0x8289, 0x828A, 0x828B, 0x828C, 0x828D, 0x828E, 0x828F, 0x8290, 0x8291, 0x8292, 0x8293,
    0x8294, 0x8295, 0x8296, 0x8297, 0x8298, 0x8299, 0x829A, 0x816F, 0x8162, 0x8170, 0x8160};

// Full-width forms of the half-width katakana 0xA1-0xDF, in byte order.
constexpr std::array<std::uint16_t, 63> kana_full = {
    0x8142, 0x8175, 0x8176, 0x8141, 0x8145, 0x8392, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348,
    0x8383, 0x8385, 0x8387, 0x8362, 0x815B, 0x8341, 0x8343, 0x8345, 0x8347, 0x8349, 0x834A,
    0x834C, 0x834E, 0x8350, 0x8352, 0x8354, 0x8356, 0x8358, 0x835A, 0x835C, 0x835E, 0x8360,
    0x8363, 0x8365, 0x8367, 0x8369, 0x836A, 0x836B, 0x836C, 0x836D, 0x836E, 0x8371, 0x8374,
    0x8377, 0x837A, 0x837D, 0x837E, 0x8380, 0x8381, 0x8382, 0x8384, 0x8386, 0x8388, 0x8389,
    0x838A, 0x838B, 0x838C, 0x838D, 0x838F, 0x8393, 0x814A, 0x814B};

// The reverse, for the block 0x8140-0x83FF where every form but two lies,
// by code - 0x8140.
constexpr std::uint16_t reverse_first = 0x8140;
// 0x2C0 entries, one for each code from 0x8140 to 0x83FF, including codes that are not characters.
constexpr std::size_t reverse_size = 0x8400 - reverse_first;

// Inverts both forward tables. Entries left at 0 mean "no one-byte form", which is unambiguous
// because the bytes stored start at 0x20. For example, 'A' is index 33 of ascii_full with code
// 0x8260, so t[0x120] becomes 0x20 + 33 = 0x41.
constexpr std::array<std::uint8_t, reverse_size> make_reverse() {
  std::array<std::uint8_t, reverse_size> t{};
  // The range test drops 0xFA56 and 0xFA57, which would index past the array; half_width_of
  // handles them separately.
  for (std::size_t k = 0; k < ascii_full.size(); ++k)
    if (ascii_full[k] >= reverse_first && ascii_full[k] < 0x8400)
      t[ascii_full[k] - reverse_first] = static_cast<std::uint8_t>(0x20 + k);
  // No range test is needed here, since every code in kana_full lies inside the block.
  for (std::size_t k = 0; k < kana_full.size(); ++k)
    t[kana_full[k] - reverse_first] = static_cast<std::uint8_t>(0xA1 + k);
  return t;
}
constexpr auto reverse = make_reverse();

// Case pairs: full-width Latin (26), Greek (24) and Cyrillic (33; the
// lower-case run skips the invalid trail byte 0x7F).
constexpr std::uint16_t cyrillic_lower(std::uint16_t k) {
  // Letter 14 gives 0x847E and letter 15 gives 0x8480, stepping over 0x847F; the last, 32, gives
  // 0x8491.
  return static_cast<std::uint16_t>(k < 15 ? 0x8470 + k : 0x8480 + (k - 15));
}

// Appends the lead byte first, whatever the byte order of the machine.
void put(std::string& out, std::uint16_t code) {
  out += static_cast<char>(code >> 8);
  out += static_cast<char>(code & 0xFF);
}

// Each callback appends its own result and may write one or two bytes, so the output length can
// differ from the input and the reserve is only a starting size.
template <class Single, class Double>
std::string map_characters(std::string_view s, Single single, Double dbl) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<std::uint8_t>(s[i]);
    // A lead byte with nothing after it goes to the one-byte callback. The callbacks used here
    // change no byte in the lead ranges, so it comes out as it went in.
    if (lead(b) && i + 1 < s.size()) {
      const auto code = static_cast<std::uint16_t>(b << 8 | static_cast<std::uint8_t>(s[i + 1]));
      dbl(out, code);
      i += 2;
    } else {
      single(out, b);
      i += 1;
    }
  }
  return out;
}

void keep_byte(std::string& out, std::uint8_t b) { out += static_cast<char>(b); }
void keep_code(std::string& out, std::uint16_t code) { put(out, code); }

}  // namespace

const std::array<std::uint8_t, 256> lead_byte_table = make_lead_table();

std::size_t count_characters(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n)
    i += (lead_byte_table[static_cast<std::uint8_t>(s[i])] && i + 1 < s.size()) ? 2 : 1;
  return n;
}

// Walks from the start, so the cost grows with n. A step of 2 is taken only when a second byte
// exists, so the result never exceeds s.size() and is valid for substr.
std::size_t character_offset(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t c = 0; c < n && i < s.size(); ++c)
    i += (lead_byte_table[static_cast<std::uint8_t>(s[i])] && i + 1 < s.size()) ? 2 : 1;
  return i;
}

std::size_t first_character_width(std::string_view s) {
  if (s.empty()) return 0;
  return (lead(static_cast<std::uint8_t>(s[0])) && s.size() > 1) ? 2 : 1;
}

// A text that starts with a zero byte also gives 0; first_character_width tells it apart from an
// empty one.
std::uint32_t first_character_code(std::string_view s) {
  const std::size_t w = first_character_width(s);
  if (w == 0) return 0;
  const auto b0 = static_cast<std::uint8_t>(s[0]);
  return w == 1 ? b0 : (static_cast<std::uint32_t>(b0) << 8 | static_cast<std::uint8_t>(s[1]));
}

// Control bytes, 0x7F and lead bytes fall outside both ranges and give 0, so line breaks and tabs
// survive to_full_width.
std::uint16_t full_width_of(std::uint8_t b) {
  if (b >= 0x20 && b <= 0x7E) return ascii_full[b - 0x20];
  if (b >= 0xA1 && b <= 0xDF) return kana_full[b - 0xA1];
  return 0;
}

// Several codes can share one byte: 0xEEF9 gives the apostrophe, but full_width_of turns that back
// into 0xFA56, so a round trip may change the code.
std::uint8_t half_width_of(std::uint16_t code) {
  if (code >= reverse_first && code < 0x8400) return reverse[code - reverse_first];
  switch (code) {
    case 0xFA56: case 0xEEF9: return '\'';  // both forms of the full-width apostrophe
    case 0xFA57: case 0xEEFC: return '"';   // and of the quotation mark
    default: return 0;
  }
}

// The partner lies at a fixed distance within each run: 0x21 for Latin (0x8281 to 0x8260), 0x20
// for Greek (0x83BF to 0x839F). Cyrillic needs two runs because of the gap at 0x847F; 0x8480 is
// letter 15 and gives 0x844F. Capitals and non-letters give 0.
std::uint16_t upper_of(std::uint16_t c) {
  if (c >= 0x8281 && c <= 0x829A) return static_cast<std::uint16_t>(c - 0x21);
  if (c >= 0x83BF && c <= 0x83D6) return static_cast<std::uint16_t>(c - 0x20);
  if (c >= 0x8470 && c <= 0x847E) return static_cast<std::uint16_t>(0x8440 + (c - 0x8470));
  if (c >= 0x8480 && c <= 0x8491) return static_cast<std::uint16_t>(0x8440 + 15 + (c - 0x8480));
  return 0;
}

// Mirrors upper_of range for range; a change to one must be matched in the other for the pairs to
// remain reversible.
std::uint16_t lower_of(std::uint16_t c) {
  if (c >= 0x8260 && c <= 0x8279) return static_cast<std::uint16_t>(c + 0x21);
  if (c >= 0x839F && c <= 0x83B6) return static_cast<std::uint16_t>(c + 0x20);
  if (c >= 0x8440 && c <= 0x8460) return cyrillic_lower(static_cast<std::uint16_t>(c - 0x8440));
  return 0;
}

// One-byte characters can double in size: "A1" becomes the four bytes 82 60 82 50. Characters
// already double-byte are kept.
std::string to_full_width(std::string_view s) {
  return map_characters(
      s,
      [](std::string& out, std::uint8_t b) {
        const std::uint16_t f = full_width_of(b);
        if (f) put(out, f);
        else out += static_cast<char>(b);
      },
      keep_code);
}

std::string to_half_width(std::string_view s) {
  return map_characters(s, keep_byte, [](std::string& out, std::uint16_t code) {
    const std::uint8_t h = half_width_of(code);
    if (h) out += static_cast<char>(h);
    else put(out, code);
  });
}

std::string to_upper(std::string_view s, LetterSet letters) {
  auto single = [](std::string& out, std::uint8_t b) {
    out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
  };
  // With LetterSet::ascii the double-byte letters pass through keep_code. Trail bytes in the range
  // of 'a' to 'z' are never altered, because the walker keeps them with their lead byte.
  if (letters == LetterSet::ascii) return map_characters(s, single, keep_code);
  return map_characters(s, single, [](std::string& out, std::uint16_t code) {
    const std::uint16_t u = upper_of(code);
    put(out, u ? u : code);
  });
}

std::string to_lower(std::string_view s, LetterSet letters) {
  auto single = [](std::string& out, std::uint8_t b) {
    out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
  };
  if (letters == LetterSet::ascii) return map_characters(s, single, keep_code);
  return map_characters(s, single, [](std::string& out, std::uint16_t code) {
    const std::uint16_t l = lower_of(code);
    put(out, l ? l : code);
  });
}

}  // namespace kivra::cp932
