// Each encoder's file read back by the library that owns the format (BMP
// against bytes laid out here).
#include "graphics/writers/image_encoders.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "test_pictures.h"

namespace kivra::writers {
namespace {

using testing::decode_jpeg;
using testing::decode_png;
using testing::decode_webp;
using testing::gradient;
using testing::Picture;

// 3 x 2, top row first: red green blue / white black grey, odd alphas.
Picture three_by_two() {
  Picture p;
  p.width = 3;
  p.height = 2;
  p.stride = 16;  // 12 bytes of pixels + 4 of padding the writer must skip
  p.bytes = {
      0x00, 0x00, 0xFF, 0x10,  0x00, 0xFF, 0x00, 0x20,  0xFF, 0x00, 0x00, 0x30,  0xEE, 0xEE, 0xEE, 0xEE,
      0xFF, 0xFF, 0xFF, 0x40,  0x00, 0x00, 0x00, 0x50,  0x11, 0x22, 0x33, 0x60,  0xEE, 0xEE, 0xEE, 0xEE,
  };
  return p;
}

TEST(BmpEncoder, WritesTheSmallPictureByteForByte) {
  const std::vector<std::uint8_t> want = {
      'B', 'M', 78, 0, 0, 0,  0, 0, 0, 0,  54, 0, 0, 0,        // file header
      40, 0, 0, 0,  3, 0, 0, 0,  2, 0, 0, 0,  1, 0,  24, 0,    // information header
      0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,  0, 0, 0, 0,
      // bottom row first: white, black, grey, then three bytes of padding
      0xFF, 0xFF, 0xFF,  0x00, 0x00, 0x00,  0x11, 0x22, 0x33,  0, 0, 0,
      // top row: red, green, blue
      0x00, 0x00, 0xFF,  0x00, 0xFF, 0x00,  0xFF, 0x00, 0x00,  0, 0, 0,
  };
  Encoded e = encode_bmp(three_by_two().view());
  ASSERT_TRUE(e.ok()) << e.why;
  EXPECT_EQ(e.bytes, want);
}

TEST(BmpEncoder, RowsArePaddedToFourBytes) {
  struct Case {
    std::int32_t width;
    std::size_t row;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {7, 24}};
  for (const auto& c : cases) {
    EXPECT_EQ(bmp_row_bytes(c.width), c.row) << c.width;
    Encoded e = encode_bmp(gradient(c.width, 3, false).view());
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e.bytes.size(), kBmpHeaderBytes + 3 * c.row) << c.width;
  }
}

TEST(Encoders, RefuseAPictureWithoutPixels) {
  ImageView none;
  Picture p = gradient(4, 4, false);
  ImageView narrow_stride = p.view();
  narrow_stride.stride = 8;  // less than width * 4
  for (const ImageView& v : {none, narrow_stride}) {
    EXPECT_FALSE(encode_bmp(v).ok());
    EXPECT_FALSE(encode_png(v, 5).ok());
    EXPECT_FALSE(encode_jpeg(v, 90).ok());
    EXPECT_FALSE(encode_webp(v, 90).ok());
  }
}

TEST(PngEncoder, RoundTripsExactlyWithAlphaOnlyWhenThePictureHasIt) {
  for (bool alpha : {false, true}) {
    Picture p = gradient(37, 11, alpha);
    for (int level : {0, 5, 9}) {
      Encoded e = encode_png(p.view(), level);
      ASSERT_TRUE(e.ok()) << e.why;
      auto d = decode_png(e.bytes);
      ASSERT_TRUE(d.ok);
      EXPECT_EQ(d.width, 37);
      EXPECT_EQ(d.height, 11);
      EXPECT_EQ(d.has_alpha, alpha) << "level " << level;
      EXPECT_EQ(testing::max_difference(p, d, alpha), 0) << "level " << level;
      if (!alpha) {
        // The picture's fourth bytes (0 here) are not stored: the file is opaque.
        for (std::size_t i = 3; i < d.bgra.size(); i += 4) ASSERT_EQ(d.bgra[i], 255);
      }
    }
  }
}

TEST(PngEncoder, CompressionLevelChangesTheFileSize) {
  Picture p = gradient(200, 120, true);
  Encoded stored = encode_png(p.view(), 0);
  Encoded best = encode_png(p.view(), 9);
  ASSERT_TRUE(stored.ok() && best.ok());
  EXPECT_GT(stored.bytes.size(), p.bytes.size() * 9 / 10);  // level 0 stores without deflating
  EXPECT_LT(best.bytes.size(), stored.bytes.size() / 2);
}

// Start-of-frame markers: 0xFFC0 baseline, 0xFFC2 progressive.
bool has_marker(const std::vector<std::uint8_t>& f, std::uint8_t code) {
  for (std::size_t i = 0; i + 1 < f.size(); ++i)
    if (f[i] == 0xFF && f[i + 1] == code) return true;
  return false;
}

TEST(JpegEncoder, BaselineFileCloseToThePictureAndQualityMatters) {
  Picture p = gradient(64, 48, true);
  Encoded high = encode_jpeg(p.view(), 100);
  Encoded low = encode_jpeg(p.view(), 1);
  ASSERT_TRUE(high.ok() && low.ok());
  EXPECT_TRUE(has_marker(high.bytes, 0xC0));
  EXPECT_FALSE(has_marker(high.bytes, 0xC2));
  EXPECT_LT(low.bytes.size(), high.bytes.size());
  auto d = decode_jpeg(high.bytes);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 64);
  EXPECT_EQ(d.height, 48);
  EXPECT_LE(testing::max_difference(p, d, false), 8);
  // Quality 1 still forces baseline tables (each entry at most 255).
  EXPECT_TRUE(has_marker(low.bytes, 0xC0));
}

TEST(JpegEncoder, ColoursComeFromTheRightBytes) {
  // Pure blue in BGRA is 0xFF at byte 0: a swapped encoder gives red.
  Picture p = gradient(16, 16, false);
  for (std::int32_t y = 0; y < 16; ++y)
    for (std::int32_t x = 0; x < 16; ++x) {
      std::uint8_t* px = p.at(x, y);
      px[0] = 255, px[1] = 0, px[2] = 0;
    }
  auto d = decode_jpeg(encode_jpeg(p.view(), 95).bytes);
  ASSERT_TRUE(d.ok);
  EXPECT_GT(d.bgra[0], 240);
  EXPECT_LT(d.bgra[2], 16);
}

TEST(WebpEncoder, LosslessRoundTripsExactly) {
  for (bool alpha : {false, true}) {
    Picture p = gradient(33, 17, alpha);
    Encoded e = encode_webp(p.view(), 101);
    ASSERT_TRUE(e.ok()) << e.why;
    auto d = decode_webp(e.bytes);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 33);
    EXPECT_EQ(d.height, 17);
    EXPECT_EQ(d.has_alpha, alpha);
    EXPECT_EQ(testing::max_difference(p, d, alpha), 0);
    if (!alpha) {
      for (std::size_t i = 3; i < d.bgra.size(); i += 4) ASSERT_EQ(d.bgra[i], 255);
    }
  }
}

TEST(WebpEncoder, LossyIsCloseOpaqueWithoutAlphaAndSmallerAtLowQuality) {
  Picture p = gradient(64, 64, false);
  Encoded good = encode_webp(p.view(), 100);
  Encoded poor = encode_webp(p.view(), 0);
  ASSERT_TRUE(good.ok() && poor.ok());
  EXPECT_LT(poor.bytes.size(), good.bytes.size());
  auto d = decode_webp(good.bytes);
  ASSERT_TRUE(d.ok);
  EXPECT_FALSE(d.has_alpha);  // the zero fourth bytes did not make it transparent
  EXPECT_LE(testing::max_difference(p, d, false), 24);
  std::vector<std::uint8_t> lossy_tag = {'V', 'P', '8', ' '};
  EXPECT_NE(std::search(good.bytes.begin(), good.bytes.end(), lossy_tag.begin(), lossy_tag.end()),
            good.bytes.end());
}

}  // namespace
}  // namespace kivra::writers
