/*
 * Checks how message templates in the style of printf are filled from a list of integer and string
 * arguments, and how text is cut to a byte count. A table pairs templates and arguments with the
 * exact expected text, including those that do not match each other. Separate tests cover the
 * limit on padding and CP932 text, where a character may take two bytes and neither parsing nor
 * cutting may treat those bytes singly.
 */
#include "engine/message_format.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/cp932.h"

namespace kivra::engine {
namespace {

struct Case {
  const char* format;
  std::vector<ReportArg> args;
  const char* expected;
};

// Arguments are used up from left to right, and %% takes none, so "%%d" with an argument still
// gives "%d". A string given to %c supplies just its first character: "k!" gives k. For %x, -1 is
// cut to 32 bits, while 0x123456789 does not fit there and keeps its nine digits.
TEST(MessageFormat, FillsTypedArgumentsAndLeavesTheRestAsText) {
  const Case cases[] = {
      {"plain", {}, "plain"},
      {"%d files", {std::int64_t{12}}, "12 files"},
      {"%i|%u|%x|%X", {std::int64_t{-5}, std::int64_t{7}, std::int64_t{255}, std::int64_t{255}}, "-5|7|ff|FF"},
      {"%02d:%02d", {std::int64_t{3}, std::int64_t{45}}, "03:45"},
      {"[%5d][%-5d][%05d]", {std::int64_t{-42}, std::int64_t{42}, std::int64_t{-42}}, "[  -42][42   ][-0042]"},
      {"%+d %#x %.3d", {std::int64_t{5}, std::int64_t{255}, std::int64_t{7}}, "+5 0xff 007"},
      {"%ld %lld %I64d %hd", {std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, std::int64_t{4}}, "1 2 3 4"},
      {"[%s]", {std::string("a.png")}, "[a.png]"},
      {"[%6s][%-6s][%.2s]", {std::string("ab"), std::string("ab"), std::string("abcd")}, "[    ab][ab    ][ab]"},
      {"%c%c", {std::int64_t{'o'}, std::string("k!")}, "ok"},
      {"100%% done", {}, "100% done"},
      {"%%d", {std::int64_t{1}}, "%d"},
      // Placeholders without an argument stay as text.
      {"%s and %s", {std::string("one")}, "one and %s"},
      {"%d %d %d", {}, "%d %d %d"},
      {"%05.2f", {std::int64_t{1}}, "%05.2f"},
      {"50%", {std::int64_t{1}}, "50%"},
      {"%n%p", {std::int64_t{1}}, "%n%p"},
      // Kind mismatches format safely.
      {"[%d]", {std::string("text")}, "[text]"},
      {"[%s]", {std::int64_t{-9}}, "[-9]"},
      {"[%x]", {std::string("t")}, "[t]"},
      // Negative 32-bit values print as their 32-bit pattern for %u and %x.
      {"%u %x", {std::int64_t{-1}, std::int64_t{-1}}, "4294967295 ffffffff"},
      {"%x", {std::int64_t{0x123456789}}, "123456789"},
      // Extra arguments are ignored.
      {"none", {std::int64_t{1}, std::string("x")}, "none"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(format_message(c.format, c.args), c.expected) << c.format;
}

TEST(MessageFormat, HugeWidthsAreCapped) {
  const std::vector<ReportArg> args{std::int64_t{1}};
  std::string out = format_message("%999999999d", args);
  // The requested width would need almost a gigabyte of padding. Besides the size, the last
  // character is checked, so the cap must shorten the padding and not the number.
  EXPECT_LE(out.size(), 2048u);
  EXPECT_EQ(out.back(), '1');
}

// In CP932 both 表 and ソ end in the byte 0x5C, which alone is a backslash.
TEST(MessageFormat, DoubleByteTextPassesUntouched) {
  // A trail byte of 0x5C or a lead byte before '%' must not confuse parsing.
  std::string format = cp932::from_utf8_lossy("表示[%s]ソ");
  const std::vector<ReportArg> args{cp932::from_utf8_lossy("画像")};
  EXPECT_EQ(cp932::to_utf8_lossy(format_message(format, args)), "表示[画像]ソ");
}

TEST(MessageFormat, CutTextNeverSplitsADoubleByteCharacter) {
  std::string t = cp932::from_utf8_lossy("aあい");  // 1 + 2 + 2 bytes
  EXPECT_EQ(cut_text(t, 5), t);
  // Four bytes would end inside い, which takes bytes 3 and 4 counted from zero, so the cut moves
  // back to 3. In the same way a cut at 2 falls inside あ and leaves "a".
  EXPECT_EQ(cut_text(t, 4), t.substr(0, 3));
  EXPECT_EQ(cut_text(t, 2), "a");
  // %.Ns counts bytes but keeps characters whole.
  const std::vector<ReportArg> args{t};
  EXPECT_EQ(format_message("%.2s", args), "a");
}

}  // namespace
}  // namespace kivra::engine
