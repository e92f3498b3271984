// The choices made before a save: format, quality, extension, folder text.
#include "graphics/writers/save_rules.h"

#include <gtest/gtest.h>

namespace kivra::writers {
namespace {

using Opt = std::optional<std::int64_t>;

// Checks the small decisions taken before a save, each as a table of inputs and expected results
// without touching the disk. The format is chosen first, since both the quality range and the
// extension depend on it, and the folder text is handled on its own.
TEST(SaveRules, FormatStartsAsPngAndTheLastPresentArgumentWins) {
  struct Case {
    Opt bmp, png, jpeg, webp;
    SaveFormat want;
  } cases[] = {
      {{}, {}, {}, {}, SaveFormat::png},
      {1, {}, {}, {}, SaveFormat::bmp},
      {2, {}, {}, {}, SaveFormat::png},          // BMP's other values pick PNG
      {1, 0, {}, {}, SaveFormat::bmp},           // PNG 0 leaves the choice
      {1, 1, {}, {}, SaveFormat::png},
      {1, {}, 1, {}, SaveFormat::jpeg},
      {1, {}, {}, 1, SaveFormat::webp},
      {{}, {}, 1, 1, SaveFormat::webp},
      {{}, {}, 1, 2, SaveFormat::jpeg},          // WebP 2 leaves JPEG
      {{}, {}, 0, {}, SaveFormat::png},
  };
  for (const auto& c : cases) {
    // An absent argument is printed as -9, a value no row uses, to tell it from a given 0.
    EXPECT_EQ(choose_format({c.bmp, c.png, c.jpeg, c.webp}), c.want)
        << c.bmp.value_or(-9) << " " << c.png.value_or(-9) << " " << c.jpeg.value_or(-9) << " "
        << c.webp.value_or(-9);
  }
}

// The rows fix a range and a default per format: PNG 0 to 9 with 5, JPEG 1 to 100 with 90, WebP 0
// to 101 with 90. The limit has to be applied before narrowing to int: the low 32 bits of 1 << 40
// are zero, so JPEG would otherwise end at 1 instead of 100.
TEST(SaveRules, QualityIsClampedPerFormatWithItsDefault) {
  struct Case {
    SaveFormat format;
    Opt given;
    int want;
  } cases[] = {
      {SaveFormat::png, {}, 5},     {SaveFormat::png, 12, 9},     {SaveFormat::png, -3, 0},
      {SaveFormat::png, 7, 7},      {SaveFormat::jpeg, {}, 90},   {SaveFormat::jpeg, 0, 1},
      {SaveFormat::jpeg, 250, 100}, {SaveFormat::jpeg, 55, 55},   {SaveFormat::webp, {}, 90},
      {SaveFormat::webp, 150, 101}, {SaveFormat::webp, 101, 101}, {SaveFormat::webp, -5, 0},
      {SaveFormat::webp, 100, 100},
      // 64-bit values far out of range clamp, they do not wrap through int.
      {SaveFormat::jpeg, std::int64_t{1} << 40, 100},
      {SaveFormat::png, -(std::int64_t{1} << 40), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(quality_for(c.format, c.given), c.want)
        << static_cast<int>(c.format) << " " << c.given.value_or(-999);
}

// The dot is part of the comparison, so "png" becomes "png.png". Only the format's own extension
// counts: "shot.jpeg" still gets ".jpg". A match in another case leaves the path's spelling alone.
TEST(SaveRules, ExtensionIsAppendedUnlessPresentInAnyCase) {
  struct Case {
    const char* path;
    SaveFormat format;
    const char* want;
  } cases[] = {
      {"save\\shot", SaveFormat::jpeg, "save\\shot.jpg"},
      {"save\\shot.png", SaveFormat::png, "save\\shot.png"},
      {"save\\shot.PNG", SaveFormat::png, "save\\shot.PNG"},
      {"shot.png", SaveFormat::jpeg, "shot.png.jpg"},
      {"shot.jpeg", SaveFormat::jpeg, "shot.jpeg.jpg"},
      {"a.WebP", SaveFormat::webp, "a.WebP"},
      {"a.bmp", SaveFormat::bmp, "a.bmp"},
      {"", SaveFormat::bmp, ".bmp"},
      {"png", SaveFormat::png, "png.png"},
  };
  for (const auto& c : cases) {
    std::string path = c.path;
    append_extension(path, c.format);
    EXPECT_EQ(path, c.want) << c.path;
  }
}

TEST(SaveRules, FolderGetsOneTrailingSeparatorCountingDoubleByteCharacters) {
  EXPECT_EQ(with_trailing_separator("a\\b"), "a\\b\\");
  EXPECT_EQ(with_trailing_separator("a\\b\\"), "a\\b\\");
  EXPECT_EQ(with_trailing_separator(""), "\\");
  // "ソ" is 0x83 0x5C: its second byte is no separator.
  EXPECT_EQ(with_trailing_separator("a\\\x83\x5c"), "a\\\x83\x5c\\");
  // Read from the start, 0x83 takes the first 0x5C as its second byte, and the last 0x5C is a real
  // separator, so nothing is added. Looking at the final bytes alone could not tell the two apart.
  EXPECT_EQ(with_trailing_separator("\x83\x5c\\"), "\x83\x5c\\");
}

}  // namespace
}  // namespace kivra::writers
