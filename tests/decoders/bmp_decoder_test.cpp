/*
 * Bitmaps are built in memory, run through decode_bmp and compared pixel by pixel, or by the
 * report they give when refused. Pixel values are listed top row first; test::bmp_rows packs and
 * pads them, test::encode_bmp adds headers and palette, and r.pixel(x, y) must match the value at
 * y * width + x although the file stores its bottom row first. The tests share no state, so their
 * order does not matter.
 */
#include "graphics/decoders/bmp_decoder.h"

#include <gtest/gtest.h>

#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bytes;

// Opaque BGRA of a palette entry given as B, G, R.
constexpr std::uint32_t opaque(std::uint32_t bgr) { return 0xFF000000u | bgr; }

// Low byte first gives the B, G, R order a bitmap palette stores, with a fourth byte of 0:
// 0x0000FF becomes FF 00 00 00, blue. Bits above 24 are dropped.
std::vector<std::uint8_t> palette_of(const std::vector<std::uint32_t>& bgr) {
  std::vector<std::uint8_t> out;
  for (auto c : bgr)
    out.insert(out.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8),
                           static_cast<std::uint8_t>(c >> 16), 0x00});
  return out;
}

struct DepthCase {
  int bits;
  int width;
  std::size_t stride;  // bytes a stored row takes
};

// Each depth at widths that need padding; the pixel of (x, y) is the value
// (x + 2y) mod the depth's palette size, so rows differ and flips show.
TEST(BmpDecoder, PaletteDepthsAndOddWidths) {
  // Rows are padded to multiples of 4 bytes, and the widths fall on both sides of a step: at 4
  // bits, 5 pixels take 20 bits and fit in 4 bytes, while 9 take 36 bits and need 8.
  const DepthCase cases[] = {{1, 1, 4}, {1, 9, 4}, {1, 33, 8}, {4, 3, 4},
                             {4, 5, 4}, {4, 9, 8}, {8, 3, 4},  {8, 5, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, width " << c.width);
    const int h = 3;
    const std::uint32_t n = 1u << c.bits;
    std::vector<std::uint32_t> colours;
    // With 8 bits the values outgrow 24 bits from i = 238 on; palette_of drops the excess and
    // opaque sets the top byte to 0xFF, so file and expectation still agree.
    for (std::uint32_t i = 0; i < n; ++i) colours.push_back(i * 0x010305 + 0x102030);
    std::vector<std::uint32_t> idx;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < c.width; ++x) idx.push_back(static_cast<std::uint32_t>(x + 2 * y) % n);
    Bytes rows = test::bmp_rows(c.width, h, c.bits, idx);
    ASSERT_EQ(rows.size(), c.stride * h);
    auto r = decode_bmp(test::encode_bmp({.width = c.width, .height = h, .bits = c.bits,
                                          .palette_bgrx = palette_of(colours), .pixel_rows = rows}),
                        "p.bmp");
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r.has_alpha);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < c.width; ++x)
        ASSERT_EQ(r.pixel(x, y), opaque(colours[idx[y * c.width + x]])) << x << "," << y;
  }
}

TEST(BmpDecoder, TrueColourDepths) {
  const int w = 3, h = 2;
  std::vector<std::uint32_t> px = {0x112233, 0x445566, 0x778899, 0xAABBCC, 0xDDEEFF, 0x010203};
  // 24 bits: width 3 stores rows of 12 bytes (9 of pixels, 3 of padding).
  Bytes rows24 = test::bmp_rows(w, h, 24, px);
  ASSERT_EQ(rows24.size(), 24u);
  auto r24 = decode_bmp(test::encode_bmp({.width = w, .height = h, .bits = 24, .pixel_rows = rows24}), "a");
  ASSERT_TRUE(r24.ok());
  EXPECT_EQ(r24.pixels.size(), pixel_buffer_bytes(3, 2));
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(r24.pixel(i % w, i / w), opaque(px[i]));

  // Alpha is the top byte. 0x00445566 loses its colour and becomes the filler, while 0x01AABBCC,
  // with alpha 1, must come back unchanged.
  std::vector<std::uint32_t> px32 = {0x80112233, 0x00445566, 0xFF778899, 0x01AABBCC, 0x00000000, 0xFF010203};
  auto r32 = decode_bmp(
      test::encode_bmp({.width = w, .height = h, .bits = 32, .pixel_rows = test::bmp_rows(w, h, 32, px32)}), "a");
  ASSERT_TRUE(r32.ok());
  EXPECT_TRUE(r32.has_alpha);
  for (int i = 0; i < w * h; ++i)
    EXPECT_EQ(r32.pixel(i % w, i / w), (px32[i] >> 24) ? px32[i] : kTransparentFiller);

  // 16 bits, 5-5-5: each field widened by repeating its top bits.
  std::vector<std::uint32_t> px16 = {0x7FFF, 0x0000, 0x7C00, 0x03E0, 0x001F, 0x4210};
  auto r16 = decode_bmp(
      test::encode_bmp({.width = w, .height = h, .bits = 16, .pixel_rows = test::bmp_rows(w, h, 16, px16)}), "a");
  ASSERT_TRUE(r16.ok());
  // A 5-bit field v becomes (v << 3) | (v >> 2), so 31 gives 255 and not 248. The last input,
  // 0x4210, has 16 in each field: 128 | 4 = 132, or 0x84.
  const std::uint32_t want16[] = {0xFFFFFFFF, 0xFF000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848484};
  for (int i = 0; i < w * h; ++i) EXPECT_EQ(r16.pixel(i % w, i / w), want16[i]) << i;
}

// Zero alpha counts even when no pixel has any other: the decoder must not take the fourth byte as
// unused and show 0x123456 opaque.
TEST(BmpDecoder, ThirtyTwoBitsWithAllAlphaZeroIsFullyTransparent) {
  std::vector<std::uint32_t> px(6, 0x00123456);
  auto r = decode_bmp(
      test::encode_bmp({.width = 3, .height = 2, .bits = 32, .pixel_rows = test::bmp_rows(3, 2, 32, px)}), "a");
  ASSERT_TRUE(r.ok());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.pixel(i % 3, i / 3), kTransparentFiller);
}

// The palette follows the information header, whatever its size; entries
// beyond the colours used (or past the end of the file) are opaque black.
TEST(BmpDecoder, PaletteFollowsTheHeaderAndShortPalettesReadBlack) {
  std::vector<std::uint32_t> idx = {0, 1, 2, 3};
  // The palette starts at 14 + info, so at offsets 54, 122 and 138; a decoder with 54 built in
  // would pass only the first round.
  for (std::uint32_t info : {40u, 108u, 124u}) {
    auto r = decode_bmp(test::encode_bmp({.width = 4, .height = 1, .bits = 8, .colours_used = 2,
                                          .info_size = info,
                                          .palette_bgrx = palette_of({0x0000FF, 0x00FF00}),
                                          .pixel_rows = test::bmp_rows(4, 1, 8, idx)}),
                        "p.bmp");
    ASSERT_TRUE(r.ok()) << info;
    EXPECT_EQ(r.pixel(0, 0), 0xFF0000FFu) << info;
    EXPECT_EQ(r.pixel(1, 0), 0xFF00FF00u) << info;
    EXPECT_EQ(r.pixel(2, 0), 0xFF000000u) << info;
    EXPECT_EQ(r.pixel(3, 0), 0xFF000000u) << info;
  }
}

TEST(BmpDecoder, FileCutShortKeepsItsBottomRowsAndTheRestIsTransparent) {
  const int w = 2, h = 4;
  std::vector<std::uint32_t> px = {1, 2, 3, 4, 5, 6, 7, 8};
  Bytes file = test::encode_bmp({.width = w, .height = h, .bits = 24, .pixel_rows = test::bmp_rows(w, h, 24, px)});
  // A stored row is 6 bytes of pixels and 2 of padding. The cut leaves row y = 1 with 5 of its 8
  // bytes, enough for its first pixel, yet the row is dropped as a unit: (0, 1) is expected to be
  // the filler too.
  file.resize(file.size() - 8 - 3);  // the top row and part of the next are gone
  auto r = decode_bmp(file, "cut.bmp");
  ASSERT_TRUE(r.ok());
  // 24-bit pixels carry no alpha of their own, so the flag has to come from the missing rows.
  EXPECT_TRUE(r.has_alpha);
  EXPECT_FALSE(r.warning.empty());
  for (int x = 0; x < w; ++x) {
    EXPECT_EQ(r.pixel(x, 0), kTransparentFiller);
    EXPECT_EQ(r.pixel(x, 1), kTransparentFiller);
    EXPECT_EQ(r.pixel(x, 2), opaque(px[4 + x]));
    EXPECT_EQ(r.pixel(x, 3), opaque(px[6 + x]));
  }
}

TEST(BmpDecoder, Refusals) {
  const test::BmpRecipe good{.width = 2, .height = 2, .bits = 24, .pixel_rows = Bytes(16)};
  struct Case {
    const char* what;
    Bytes file;
    int message;
    bool with_position;
  };
  auto with = [&](auto change) {
    test::BmpRecipe s = good;
    change(s);
    return test::encode_bmp(s);
  };
  // Overwrites bytes of the finished file, where `with` changes the recipe before encoding. The
  // bytes must fit inside the file, since std::copy checks no bounds.
  auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes b = test::encode_bmp(good);
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  Bytes header_only = test::encode_bmp(good);
  // 40 bytes end inside the 54 bytes of headers, so the length has to be checked before the later
  // fields are read.
  header_only.resize(40);
  const Case cases[] = {
      {"no signature", patched(0, {'B', 'N'}), kMsgNotBitmap, true},
      {"empty", Bytes{}, kMsgNotBitmap, true},
      {"shorter than its headers", header_only, kMsgNotBitmap, true},
      {"pixel offset 10", with([](auto& s) { s.pixel_offset = 10; }), kMsgBadPixelOffset, true},
      {"small header", patched(14, {12, 0, 0, 0}), kMsgNotBitmap, true},
      {"top-down", with([](auto& s) { s.height = -2; }), kMsgTopDownBitmap, true},
      {"width 0", with([](auto& s) { s.width = 0; }), kMsgNotBitmap, true},
      {"height 0", with([](auto& s) { s.height = 0; }), kMsgNotBitmap, true},
      {"RLE8", with([](auto& s) { s.bits = 8, s.compression = 1; }), kMsgCompressedBitmap, false},
      {"RLE4", with([](auto& s) { s.bits = 4, s.compression = 2; }), kMsgCompressedBitmap, false},
  };
  for (const auto& c : cases) {
    auto r = decode_bmp(c.file, "bad.bmp");
    ASSERT_EQ(r.status.kind, DecodeStatus::Kind::report) << c.what;
    EXPECT_EQ(r.status.number, c.message) << c.what;
    EXPECT_EQ(r.status.with_position, c.with_position) << c.what;
  }
}

// Depths we do not decode give the picture its size, fully transparent.
TEST(BmpDecoder, UndecodedDepthIsTransparentNotStale) {
  // The recycled buffer already has the right size and holds 0xAA throughout, so a decoder that
  // only set the dimensions would hand back pixels of 0xAAAAAAAA.
  std::vector<std::uint8_t> dirty(pixel_buffer_bytes(2, 2), 0xAA);
  auto r = decode_bmp(test::encode_bmp({.width = 2, .height = 2, .bits = 2, .pixel_rows = Bytes(8)}), "a",
                      std::move(dirty));
  ASSERT_TRUE(r.ok());
  for (int i = 0; i < 4; ++i) EXPECT_EQ(r.pixel(i % 2, i / 2), kTransparentFiller);
}

}  // namespace
}  // namespace kivra::decoders
