/*
 * Checks the PNG decoder against files built in memory. A recipe goes through test::encode_png,
 * the bytes go to decode_png, and the result is compared with pixels worked out by hand or with
 * the source picture. Damaged input is made by cutting or patching a valid encoding. Expected
 * pixels are 32-bit values with alpha in the top byte and blue in the lowest, and a pixel with
 * alpha 0 is expected as kTransparentFiller whatever colour it was stored with.
 */
#include "graphics/decoders/png_decoder.h"

#include <gtest/gtest.h>
#include <png.h>

#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bytes;

// Packs to 0xAARRGGBB, so bgra(1, 2, 3, 255) is 0xFF010203. Alpha is widened first because 128 or
// more shifted by 24 does not fit a signed int.
std::uint32_t bgra(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  if (a == 0) return kTransparentFiller;
  return b | g << 8 | r << 16 | static_cast<std::uint32_t>(a) << 24;
}

struct PngCase {
  const char* what;
  test::PngRecipe recipe;
  std::vector<std::uint32_t> want;  // top row first
  bool has_alpha;
};

// Every colour type ends as 8-bit BGRA; the expected pixels are written out
// from the samples by hand.
std::vector<PngCase> colour_cases() {
  std::vector<PngCase> cases;
  // Palette with tRNS: entry 1 half transparent, entry 2 clear, entry 3 has
  // no tRNS value and is opaque.
  cases.push_back({"palette+tRNS",
                   {.width = 4, .height = 1, .colour_type = PNG_COLOR_TYPE_PALETTE, .bit_depth = 8,
                    .palette_rgb = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120},
                    .trns = {255, 128, 0},
                    .rows = {0, 1, 2, 3}},
                   {bgra(10, 20, 30, 255), bgra(40, 50, 60, 128), kTransparentFiller, bgra(100, 110, 120, 255)},
                   true});
  // 2-bit palette packing.
  cases.push_back({"palette 2-bit",
                   {.width = 3, .height = 1, .colour_type = PNG_COLOR_TYPE_PALETTE, .bit_depth = 2,
                    .palette_rgb = {1, 2, 3, 4, 5, 6, 7, 8, 9},
                    .rows = {0b00011000}},
                   {bgra(1, 2, 3, 255), bgra(4, 5, 6, 255), bgra(7, 8, 9, 255)},
                   false});
  cases.push_back({"grey+alpha",
                   {.width = 3, .height = 1, .colour_type = PNG_COLOR_TYPE_GRAY_ALPHA, .bit_depth = 8,
                    .rows = {0, 255, 100, 7, 200, 0}},
                   {bgra(0, 0, 0, 255), bgra(100, 100, 100, 7), kTransparentFiller},
                   true});
  cases.push_back({"grey 1-bit",
                   {.width = 3, .height = 1, .colour_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 1,
                    .rows = {0b10100000}},
                   {bgra(255, 255, 255, 255), bgra(0, 0, 0, 255), bgra(255, 255, 255, 255)},
                   false});
  // 16 bits per sample keep the high byte; a 16-bit grey tRNS key clears
  // exactly the matching sample.
  cases.push_back({"grey 16-bit with key",
                   {.width = 3, .height = 1, .colour_type = PNG_COLOR_TYPE_GRAY, .bit_depth = 16,
                    .trns = {0x12, 0x34},
                    .rows = {0x12, 0x34, 0x12, 0x35, 0xFF, 0x00}},
                   {kTransparentFiller, bgra(0x12, 0x12, 0x12, 255), bgra(0xFF, 0xFF, 0xFF, 255)},
                   true});
  // The second pixel's alpha is 0x00FF. Its high byte is 0, so the pixel must come out clear;
  // rounding to the nearest 8-bit value would give 1 instead.
  cases.push_back({"RGBA 16-bit",
                   {.width = 2, .height = 1, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA, .bit_depth = 16,
                    .rows = {0xAB, 0x01, 0xCD, 0x02, 0xEF, 0x03, 0x80, 0x00, 1, 2, 3, 4, 5, 6, 0, 0xFF}},
                   {bgra(0xAB, 0xCD, 0xEF, 0x80), kTransparentFiller},
                   true});
  // The one case with two rows, so it alone notices rows that are swapped or run together.
  cases.push_back({"RGB 8-bit",
                   {.width = 2, .height = 2, .colour_type = PNG_COLOR_TYPE_RGB, .bit_depth = 8,
                    .rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                   {bgra(1, 2, 3, 255), bgra(4, 5, 6, 255), bgra(7, 8, 9, 255), bgra(10, 11, 12, 255)},
                   false});
  return cases;
}

TEST(PngDecoder, ColourTypesAndDepthsEndAsBgra) {
  for (bool interlaced : {false, true}) {
    for (auto c : colour_cases()) {
      SCOPED_TRACE(testing::Message() << c.what << (interlaced ? " Adam7" : ""));
      c.recipe.interlaced = interlaced;
      auto r = decode_png(test::encode_png(c.recipe), "c.png");
      ASSERT_TRUE(r.ok()) << r.status.number;
      EXPECT_TRUE(r.warning.empty());
      EXPECT_EQ(r.has_alpha, c.has_alpha);
      // Guards the loop below: a matching, non-zero product means r.width is no zero divisor and
      // `want` covers the whole picture.
      ASSERT_EQ(r.width * r.height, static_cast<int>(c.want.size()));
      for (std::size_t i = 0; i < c.want.size(); ++i)
        EXPECT_EQ(r.pixel(static_cast<int>(i) % r.width, static_cast<int>(i) / r.width), c.want[i]) << i;
    }
  }
}

test::PngRecipe rgba_recipe(const test::Bgra& pic, bool interlaced) {
  test::PngRecipe s{.width = pic.width, .height = pic.height, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA,
                  .interlaced = interlaced};
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      std::uint32_t v = pic.at(x, y);
      // at() gives 0xAARRGGBB while PNG stores R, G, B, A, so 0x80ABCDEF goes in as AB CD EF 80.
      s.rows.insert(s.rows.end(), {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
    }
  return s;
}

TEST(PngDecoder, Adam7EqualsThePlainPictureAtEveryPassShape) {
  // Adam7 passes start at columns 0, 4, 0, 2, 0, 1, 0, so widths 1 to 3 leave the second pass
  // empty, and width 1 also empties the fourth and sixth. 7, 8 and 9 straddle the 8-column tile,
  // and 33 ends one column into a fifth tile.
  for (int w : {1, 2, 3, 7, 8, 9, 33}) {
    auto pic = test::pattern_picture(w, 11, true);
    auto r = decode_png(test::encode_png(rgba_recipe(pic, true)), "i.png");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(test::first_difference(test::picture_of(r), test::normalised(pic)), "") << w;
  }
}

// Noise so the stream cannot be squeezed into the first few bytes.
test::Bgra noise_picture(int w, int h) {
  test::Bgra b{w, h, Bytes(static_cast<std::size_t>(w) * h * 4)};
  std::uint32_t s = 1;
  for (auto& v : b.pixels) {
    // The fixed seed and wrapping unsigned arithmetic give the same picture on each run; the first
    // byte is 60.
    s = s * 1664525u + 1013904223u;
    v = static_cast<std::uint8_t>(s >> 24);
  }
  // Opaque, so in the cut-short test a filler pixel can only stand for one that was not decoded.
  for (std::size_t i = 3; i < b.pixels.size(); i += 4) b.pixels[i] = 255;
  return b;
}

TEST(PngDecoder, CutShortKeepsTheRowsDecodedAndTheRestIsTransparent) {
  auto pic = noise_picture(40, 40);
  Bytes file = test::encode_png(rgba_recipe(pic, false));
  file.resize(file.size() / 2);
  // The buffer handed over for reuse is full of 0x77, so a row the decoder neither wrote nor
  // cleared shows up as a wrong pixel.
  std::vector<std::uint8_t> dirty(pixel_buffer_bytes(40, 40), 0x77);
  auto r = decode_png(file, "cut.png", std::move(dirty));
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.warning.empty());
  EXPECT_TRUE(r.has_alpha);
  // Counts the leading rows whose first pixel arrived. The bounds below make sure the cut fell
  // well inside the picture; the count then serves as the border between exact rows and filler.
  int first_missing = 0;
  while (first_missing < 40 && r.pixel(0, first_missing) == pic.at(0, first_missing)) ++first_missing;
  EXPECT_GT(first_missing, 5);
  EXPECT_LT(first_missing, 35);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(r.pixel(x, y), y < first_missing ? pic.at(x, y) : kTransparentFiller) << x << "," << y;

  // Interlaced and cut: no stale bytes, everything either decoded or clear.
  Bytes inter = test::encode_png(rgba_recipe(pic, true));
  inter.resize(inter.size() * 3 / 4);
  std::vector<std::uint8_t> dirty2(pixel_buffer_bytes(40, 40), 0x77);
  auto ri = decode_png(inter, "cut.png", std::move(dirty2));
  ASSERT_TRUE(ri.ok());
  EXPECT_TRUE(ri.has_alpha);
  // Adam7 spreads the missing pixels over the picture, so there is no border row and a pixel may
  // be either source or filler.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      auto v = ri.pixel(x, y);
      ASSERT_TRUE(v == pic.at(x, y) || v == kTransparentFiller) << x << "," << y;
    }
}

TEST(PngDecoder, HeaderFailuresMapToTheirMessages) {
  test::PngRecipe grey{.width = 2, .height = 2, .colour_type = PNG_COLOR_TYPE_GRAY, .rows = {1, 2, 3, 4}};
  Bytes good = test::encode_png(grey);
  struct Case {
    const char* what;
    Bytes file;
    int message;
  };
  // Changes one byte of a copy without redoing the CRC. The 8-byte signature and the chunk's
  // length and type put the IHDR data at 16: width at 16 to 19, height at 20 to 23, depth at 24,
  // CRC from 29.
  auto with = [&](std::size_t at, std::uint8_t v) {
    Bytes b = good;
    b[at] = v;
    return b;
  };
  // The two size rows also carry a stale CRC yet expect the size message, so the size verdict has
  // to win over a CRC complaint. Byte 18 set to 0x23 turns width 2 into 0x2302, which is 8962 and
  // above the limit of 8192.
  const Case cases[] = {
      {"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0}, kMsgPngUnreadable},
      {"signature only", Bytes(good.begin(), good.begin() + 8), kMsgPngUnreadable},
      {"header CRC", with(29, good[29] ^ 1), kMsgPngUnreadable},
      {"bad depth", with(24, 3), kMsgPngUnreadable},
      {"height 0", with(23, 0) /* 2 -> 0 */, kMsgImageTooLarge},
      {"width 9000", with(18, 0x23) /* 0x2302 */, kMsgImageTooLarge},
  };
  for (const auto& c : cases) {
    auto r = decode_png(c.file, "bad.png");
    ASSERT_EQ(r.status.kind, DecodeStatus::Kind::report) << c.what;
    EXPECT_EQ(r.status.number, c.message) << c.what;
  }
}

// Black has all-zero samples, so this also shows that the missing alpha is filled with 255.
TEST(PngDecoder, OpaquePictureLeavesAlphaFlagOff) {
  test::PngRecipe rgb{.width = 1, .height = 1, .colour_type = PNG_COLOR_TYPE_RGB, .rows = {0, 0, 0}};
  auto r = decode_png(test::encode_png(rgb), "o.png");
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.has_alpha);
  EXPECT_EQ(r.pixel(0, 0), 0xFF000000u);
}

}  // namespace
}  // namespace kivra::decoders
