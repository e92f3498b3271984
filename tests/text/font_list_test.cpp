// The font list: enumerated entries, the face aliases and the default font
// chain; and the boundary helpers for CP932 characters.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "text/freetype_source.h"
#include "text/text_system.h"

namespace kivra::text {
namespace {

std::string sjis(const char* utf8) { return cp932::from_utf8(utf8).value(); }

struct ListedFonts final : FontEnumerator {
  std::vector<FontEntry> entries;
  std::vector<FontEntry> fonts() override { return entries; }
};

TEST(FontList, AliasesNameInstalledFamiliesAndTheDefaultChainPicksTheFirstPresent) {
  ListedFonts sys;
  sys.entries = {{"DejaVu Sans", true, pitch_variable, "/f/dv.ttf", 0},
                 {"IPAGothic", false, pitch_fixed, "/f/ipag.ttf", 0},
                 {"IPAPGothic", false, pitch_variable, "/f/ipagp.ttf", 0}};
  std::vector<std::string> problems;
  const auto aliases = parse_face_aliases(default_face_aliases(), problems);
  EXPECT_TRUE(problems.empty());
  const FontList list = FontList::build(sys, aliases);
  EXPECT_TRUE(list.aliases_resolved());
  // Enumerated first, then the aliases whose family is installed.
  ASSERT_EQ(list.size(), 3u + 3u);  // ＭＳ ゴシック, ＭＳ Ｐゴシック, 標準ゴシック
  const std::int64_t gothic = list.find(sjis("ＭＳ ゴシック"));
  ASSERT_GE(gothic, 3);
  EXPECT_EQ(list[static_cast<std::size_t>(gothic)].file, "/f/ipag.ttf");
  EXPECT_EQ(list[static_cast<std::size_t>(gothic)].pitch, pitch_fixed);
  EXPECT_EQ(list.find(sjis("ＭＳ 明朝")), -1);
  EXPECT_EQ(list.default_font(), gothic);

  // Without the first of the chain the next present one is taken.
  const FontList no_ms = FontList::build(sys, parse_face_aliases("ＭＳ Ｐゴシック=IPAPGothic;標準ゴシック=IPAGothic", problems));
  EXPECT_EQ(no_ms.default_font(), no_ms.find(sjis("標準ゴシック")));
  // With none of them the first entry, and without Japanese fonts the
  // aliases resolve nothing.
  ListedFonts latin;
  latin.entries = {{"DejaVu Sans", true, pitch_variable, "", 0}};
  const FontList plain = FontList::build(latin, aliases);
  EXPECT_EQ(plain.size(), 1u);
  EXPECT_FALSE(plain.aliases_resolved());
  EXPECT_EQ(plain.default_font(), 0);
  EXPECT_EQ(FontList().default_font(), 0);
}

TEST(FontList, MalformedAliasesAreNamedAndSkipped) {
  std::vector<std::string> problems;
  const auto aliases = parse_face_aliases("A=B;;=C;D;E=", problems);
  ASSERT_EQ(aliases.size(), 1u);
  EXPECT_EQ(aliases[0].face, "A");
  EXPECT_EQ(aliases[0].family, "B");
  EXPECT_EQ(problems.size(), 3u);
}

TEST(Characters, FirstCharacterAndUnicodeAtTheBoundary) {
  EXPECT_EQ(first_character(""), "");
  EXPECT_EQ(first_character("ab"), "a");
  EXPECT_EQ(first_character("\x82\xa0z"), "\x82\xa0");
  EXPECT_EQ(first_character("\x82"), "");  // a broken double-byte character
  EXPECT_EQ(unicode_of("A"), U'A');
  EXPECT_EQ(unicode_of("\x82\xa0"), U'あ');
  EXPECT_EQ(unicode_of("\x88\x9f"), U'亜');
  EXPECT_EQ(unicode_of("\xb1"), U'ｱ');  // half-width katakana
  EXPECT_EQ(unicode_of("\x81\x5c"), U'―');
}

}  // namespace
}  // namespace kivra::text
