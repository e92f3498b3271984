#include "base/cp932.h"

#include <gtest/gtest.h>

namespace kivra {
namespace {

TEST(Cp932, CountsDoubleByteCharactersAsOne) {
  EXPECT_EQ(cp932::char_count("abc"), 3u);
  EXPECT_EQ(cp932::char_count("\x82\xa0\x82\xa2x"), 3u);  // あいx
  EXPECT_EQ(cp932::char_count("\x95\x5c"), 1u);           // 表: trail byte is '\'
  EXPECT_EQ(cp932::char_count("a\x82"), 2u);               // lone lead byte at the end
}

TEST(Cp932, ConvertsBothWaysAndRefusesBadInput) {
  EXPECT_EQ(cp932::to_utf8("\x95\x5c\x8e\xa6").value(), "表示");
  EXPECT_EQ(cp932::from_utf8("表示").value(), "\x95\x5c\x8e\xa6");
  EXPECT_EQ(cp932::to_utf8("plain").value(), "plain");
  EXPECT_FALSE(cp932::to_utf8("a\x82").has_value());        // split character
  EXPECT_FALSE(cp932::from_utf8("\xff\xfe").has_value());   // not UTF-8
  EXPECT_FALSE(cp932::from_utf8("😀").has_value());         // no CP932 form
  EXPECT_EQ(cp932::from_utf8_lossy("a😀b"), "a?b");
}

TEST(Cp932, TurnsBackslashesIntoSlashesButNotTrailBytes) {
  struct Case {
    std::string_view in, out;
  };
  for (const Case& c : {Case{"a\\b\\", "a/b/"},
                        Case{"\x95\x5c\\x", "\x95\x5c/x"},  // 0x5C after a lead byte is a trail byte
                        Case{"a\\\x82", "a/\x82"},            // a lone lead byte at the end stays
                        Case{"", ""}})
    EXPECT_EQ(cp932::forward_slashes(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace kivra
