// The built-in code page 932 tables against the system converter (the
// tables must agree with it wherever it knows the character), the
// per-character conversion rules, and texts that end on or split a
// double-byte character.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "base/cp932_tables.h"

namespace kivra::cp932 {
namespace {

std::string sj(std::string_view utf8) { return *from_utf8(utf8); }

std::uint16_t code_of(std::string_view utf8) {
  const std::string s = sj(utf8);
  EXPECT_EQ(s.size(), 2u) << utf8;
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(s[0]) << 8 | static_cast<std::uint8_t>(s[1]));
}

// UTF-8 of one code point.
std::string utf8_of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

TEST(Cp932Tables, LeadBytesMatchTheRule) {
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(lead_byte_table[static_cast<std::size_t>(b)] != 0, is_lead_byte(static_cast<std::uint8_t>(b))) << b;
}

TEST(Cp932Tables, FullWidthAsciiAgreesWithTheConverter) {
  // Each printable ASCII byte's full-width form is the code of U+FF01.. (the
  // ideographic space for 0x20) in the system's code page 932.
  for (int b = 0x20; b <= 0x7E; ++b) {
    const char32_t wide = b == 0x20 ? U'\u3000' : static_cast<char32_t>(0xFF01 + (b - 0x21));
    const std::uint16_t want = code_of(utf8_of(wide));
    EXPECT_EQ(full_width_of(static_cast<std::uint8_t>(b)), want) << std::hex << b;
    EXPECT_EQ(half_width_of(want), b) << std::hex << want;
  }
}

TEST(Cp932Tables, HalfWidthKatakanaAgreesWithTheConverter) {
  const char* full[] = {"。", "「", "」", "、", "・", "ヲ", "ァ", "ィ", "ゥ", "ェ", "ォ", "ャ", "ュ", "ョ", "ッ", "ー",
                        "ア", "イ", "ウ", "エ", "オ", "カ", "キ", "ク", "ケ", "コ", "サ", "シ", "ス", "セ", "ソ", "タ",
                        "チ", "ツ", "テ", "ト", "ナ", "ニ", "ヌ", "ネ", "ノ", "ハ", "ヒ", "フ", "ヘ", "ホ", "マ", "ミ",
                        "ム", "メ", "モ", "ヤ", "ユ", "ヨ", "ラ", "リ", "ル", "レ", "ロ", "ワ", "ン", "゛", "゜"};
  for (int b = 0xA1; b <= 0xDF; ++b) {
    // The converter knows the half-width forms as U+FF61..U+FF9F.
    ASSERT_EQ(sj(utf8_of(static_cast<char32_t>(0xFF61 + (b - 0xA1)))), std::string(1, static_cast<char>(b)));
    const std::uint16_t want = code_of(full[b - 0xA1]);
    EXPECT_EQ(full_width_of(static_cast<std::uint8_t>(b)), want) << std::hex << b;
    EXPECT_EQ(half_width_of(want), b) << std::hex << want;
  }
  EXPECT_EQ(full_width_of(0x80), 0);
  EXPECT_EQ(full_width_of(0xA0), 0);
  EXPECT_EQ(full_width_of(0x1F), 0);
}

TEST(Cp932Tables, CasePairsAgreeWithTheConverter) {
  struct Run {
    char32_t upper, lower;
    int count;
  };
  // Full-width Latin, Greek (no final sigma), Cyrillic without Ё (below).
  const Run runs[] = {{U'\uFF21', U'\uFF41', 26}, {U'\u0391', U'\u03B1', 17}, {U'\u03A3', U'\u03C3', 7},
                      {U'\u0410', U'\u0430', 32}};
  int pairs = 0;
  for (const Run& r : runs)
    for (int k = 0; k < r.count; ++k) {
      const std::uint16_t up = code_of(utf8_of(r.upper + static_cast<char32_t>(k)));
      const std::uint16_t lo = code_of(utf8_of(r.lower + static_cast<char32_t>(k)));
      EXPECT_EQ(lower_of(up), lo) << std::hex << up;
      EXPECT_EQ(upper_of(lo), up) << std::hex << lo;
      ++pairs;
    }
  EXPECT_EQ(lower_of(code_of("Ё")), code_of("ё"));
  EXPECT_EQ(upper_of(code_of("ё")), code_of("Ё"));
  EXPECT_EQ(pairs + 1, 83);
  // Neither kana nor kanji nor symbols have a case.
  for (const char* c : {"ア", "あ", "漢", "＠", "ー"}) {
    EXPECT_EQ(upper_of(code_of(c)), 0) << c;
    EXPECT_EQ(lower_of(code_of(c)), 0) << c;
  }
}

TEST(Cp932Tables, ConversionsWorkCharacterByCharacter) {
  struct Case {
    const char* name;
    std::string (*f)(std::string_view);
    std::string in, out;
  };
  const Case cases[] = {
      {"full", [](std::string_view s) { return to_full_width(s); }, sj("aZ9 ~\\"), sj("ａＺ９\u3000～＼")},
      // A voiced mark stays a mark of its own.
      {"full", [](std::string_view s) { return to_full_width(s); }, sj("ｶﾞｷﾟ"), sj("カ゛キ゜")},
      {"full", [](std::string_view s) { return to_full_width(s); }, sj("漢a"), sj("漢ａ")},
      {"half", [](std::string_view s) { return to_half_width(s); }, sj("ａＺ９\u3000～＼"), sj("aZ9 ~\\")},
      // A voiced kana has no one-byte form; the yen sign has none in the code page.
      {"half", [](std::string_view s) { return to_half_width(s); }, sj("ガカ゛￥"), sj("ガｶﾞ￥")},
      {"upper ascii", [](std::string_view s) { return to_upper(s, LetterSet::ascii); }, sj("abCｚα"), sj("ABCｚα")},
      {"upper", [](std::string_view s) { return to_upper(s, LetterSet::all); }, sj("abｚαжё1"), sj("ABＺΑЖЁ1")},
      {"lower ascii", [](std::string_view s) { return to_lower(s, LetterSet::ascii); }, sj("ABＺ"), sj("abＺ")},
      {"lower", [](std::string_view s) { return to_lower(s, LetterSet::all); }, sj("ABＺΩЯ"), sj("abｚωя")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(c.in), c.out) << c.name;
}

TEST(Cp932Tables, TrailBytesThatLookLikeLettersAreNotConverted) {
  // 0x8261 is "Ｂ" (trail byte 'a'), 0x835C is "ソ" (trail byte '\\'), and a
  // lead byte at the very end is copied alone.
  const std::string s = "\x82\x61\x83\x5C\x82";
  EXPECT_EQ(to_upper(s, LetterSet::ascii), s);
  EXPECT_EQ(to_half_width("\x83\x5C"), "\xBF");
  EXPECT_EQ(to_full_width(s), s);
  EXPECT_EQ(to_lower(std::string("\x82\x60") + "A\x82", LetterSet::all), std::string("\x82\x81") + "a\x82");
}

TEST(Cp932Tables, CountingAndOffsetsAtEveryBoundary) {
  // "a漢b字" has characters at bytes 0, 1, 3, 4; a trailing lead byte is one
  // character of one byte.
  const std::string s = sj("a漢b字");
  EXPECT_EQ(count_characters(s), 4u);
  const std::size_t starts[] = {0, 1, 3, 4, 6, 6};
  for (std::size_t n = 0; n < 6; ++n) EXPECT_EQ(character_offset(s, n), starts[n]) << n;
  EXPECT_EQ(count_characters(s + "\x88"), 5u);
  EXPECT_EQ(character_offset(s + "\x88", 5), 7u);
  EXPECT_EQ(count_characters(""), 0u);

  EXPECT_EQ(first_character_width(""), 0u);
  EXPECT_EQ(first_character_width(sj("漢")), 2u);
  EXPECT_EQ(first_character_width("\x88"), 1u);
  EXPECT_EQ(first_character_code(sj("漢")), 0x8ABFu);
  EXPECT_EQ(first_character_code("\xB1x"), 0xB1u);
  EXPECT_EQ(first_character_code(""), 0u);
}

}  // namespace
}  // namespace kivra::cp932
