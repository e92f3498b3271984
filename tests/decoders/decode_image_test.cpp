// The dispatcher and the pieces every decoder shares: statuses that stand
// for reports, the refused and stand-in formats, buffers resized in place,
// the filler in every format that carries alpha.
#include "graphics/decoders/decode_image.h"

#include <gtest/gtest.h>

#include <cstring>

#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"
#include "tools/kcg/kcg_writer.h"

namespace kivra::decoders {
namespace {

using test::Bgra;
using test::Bytes;

// The refusal travels as a status; as_report turns it into the fatal report, whose single argument
// is the name exactly as passed in, backslash included.
TEST(DecodeImage, PsdIsRefusedWithItsMessageAndTheName) {
  Bytes psd = {'8', 'B', 'P', 'S', 0, 1};
  auto r = decode_image(ImageFormat::psd, psd, "bg\\title.psd");
  ASSERT_FALSE(r.ok());
  auto req = as_report(r.status);
  ASSERT_TRUE(req.has_value());
  EXPECT_EQ(req->number, kMsgPsdRefused);
  EXPECT_TRUE(req->fatal);
  ASSERT_EQ(req->args.size(), 1u);
  EXPECT_EQ(std::get<std::string>(req->args[0]), "bg\\title.psd");
}

TEST(DecodeImage, EmoteDataGivesAnInvisibleTwoByTwoStandIn) {
  Bytes psb = {'P', 'S', 'B', 0, 1, 2, 3};
  auto r = decode_image(ImageFormat::psb, psb, "chara.psb");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.width, 2);
  EXPECT_EQ(r.height, 2);
  EXPECT_TRUE(r.has_alpha);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(r.pixel(x, y), kTransparentFiller);
}

TEST(DecodeImage, SoundAndUnknownCodesAreNoImages) {
  for (auto f : {ImageFormat::none, ImageFormat::wav, ImageFormat::ogg, ImageFormat{42}}) {
    auto r = decode_image(f, Bytes{1, 2, 3}, "x");
    EXPECT_EQ(r.status.kind, DecodeStatus::Kind::quiet);
    EXPECT_FALSE(is_image_format(f));
  }
  // Plain numbers pin the codes themselves, not just the enumerator names. The list is not one
  // unbroken run: it skips 5 and 6.
  for (int n : {1, 2, 3, 4, 7, 8, 9, 10}) EXPECT_TRUE(is_image_format(ImageFormat{n}));
}

// Boxes, quiet failures and a default status all give an empty optional, so a caller can pass any
// of them without looking at the kind first. The position flag is carried over from the status.
TEST(DecodeImage, OnlyReportStatusesBecomeReports) {
  EXPECT_FALSE(as_report(DecodeStatus::box(kBoxFileCheckError)).has_value());
  EXPECT_FALSE(as_report(DecodeStatus::quiet("x")).has_value());
  EXPECT_FALSE(as_report(DecodeStatus{}).has_value());
  auto plain = as_report(DecodeStatus::report(kMsgCompressedBitmap, "a.bmp", false));
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->with_position);
}

TEST(DecodeImage, BufferHasOneSpareRowAndFourSpareBytesAllZero) {
  auto pic = test::pattern_picture(5, 3);
  auto kcg = kcg_writer::write_kcg(5, 3, pic.pixels, {.storage = kcg_writer::Storage::raw});
  auto r = decode_image(ImageFormat::kcg, kcg, "a.kcg");
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.pixels.size(), pixel_buffer_bytes(5, 3));
  EXPECT_EQ(r.pixels.size(), 5u * 4 * 4 + 4);
  // The 5x3 picture fills bytes 0 to 59; bytes 60 to 83 are the spare row of 20 and the 4 extra.
  // They must be 0, whereas the filler is 80 80 80 00, so normalising the whole buffer instead of
  // the picture's rows would fail here.
  for (std::size_t i = 5 * 4 * 3; i < r.pixels.size(); ++i) EXPECT_EQ(r.pixels[i], 0) << i;
}

TEST(DecodeImage, RecycledBufferIsResizedInPlaceAndComesBackOnFailure) {
  std::vector<std::uint8_t> old(pixel_buffer_bytes(64, 64), 0xAB);
  // Taken before the move, which hands over the allocation without copying. The 64x64 buffer is
  // larger than 8x8 needs, and shrinking a vector with resize does not reallocate, so the address
  // must survive both decodes.
  const std::uint8_t* where = old.data();
  auto pic = test::pattern_picture(8, 8);
  auto kcg = kcg_writer::write_kcg(8, 8, pic.pixels);
  auto r = decode_image(ImageFormat::kcg, kcg, "a.kcg", {}, std::move(old));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.pixels.data(), where);
  EXPECT_EQ(test::first_difference(test::picture_of(r), test::normalised(pic)), "");

  // A failed decode must still return the buffer it was given, or the caller would lose the
  // allocation with each bad file. r.pixels is moved from here and is not read again.
  auto bad = decode_image(ImageFormat::kcg, Bytes{'K', 'C', 'G', 1}, "b.kcg", {}, std::move(r.pixels));
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.width, 0);
  EXPECT_EQ(bad.pixels.data(), where);
}

TEST(DecodeImage, PlaceholderIsOneTransparentPixelWithoutAlphaFlag) {
  auto p = placeholder_image();
  EXPECT_TRUE(p.ok());
  EXPECT_EQ(p.width, 1);
  EXPECT_EQ(p.height, 1);
  EXPECT_FALSE(p.has_alpha);
  EXPECT_EQ(p.pixel(0, 0), kTransparentFiller);
  EXPECT_EQ(p.pixels.size(), pixel_buffer_bytes(1, 1));
}

TEST(DecodeImage, NormaliseTouchesOnlyFullyTransparentPixels) {
  // Four B, G, R, A pixels. Only an alpha of exactly 0 triggers the change: the second pixel, with
  // alpha 1, keeps its colour, and the last, already all zero, still becomes 80 80 80 00.
  std::vector<std::uint8_t> px = {1, 2, 3, 0, 4, 5, 6, 1, 7, 8, 9, 255, 0, 0, 0, 0};
  normalise_transparent(px);
  EXPECT_EQ(px, (std::vector<std::uint8_t>{0x80, 0x80, 0x80, 0, 4, 5, 6, 1, 7, 8, 9, 255, 0x80, 0x80,
                                           0x80, 0}));
}

// Every format that carries alpha hands back a picture whose clear pixels
// are the filler and whose other pixels are untouched.
TEST(DecodeImage, ClearPixelsBecomeTheFillerInEveryFormat) {
  Bgra pic = test::pattern_picture(13, 7, true);
  // Colours under zero alpha need not survive an encoder, so the comparison uses the normalised
  // picture; pixels with any alpha must match exactly, which is why each file below is lossless.
  Bgra want = test::normalised(pic);
  std::vector<std::uint32_t> values;
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) values.push_back(pic.at(x, y));

  test::PngRecipe png{.width = 13, .height = 7, .colour_type = 6};
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) {
      std::uint32_t v = pic.at(x, y);
      // PNG stores R, G, B, A while the value holds blue in its low byte, so the bytes are written
      // from bits 16, 8, 0 and then 24.
      png.rows.insert(png.rows.end(), {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                       static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 24)});
    }
  struct Case {
    const char* what;
    ImageFormat format;
    Bytes file;
  };
  std::vector<Case> cases = {
      {"png", ImageFormat::png, test::encode_png(png)},
      {"webp", ImageFormat::webp, test::encode_webp_lossless(pic)},
      {"bmp32", ImageFormat::bmp, test::encode_bmp({.width = 13, .height = 7, .bits = 32,
                                                    .pixel_rows = test::bmp_rows(13, 7, 32, values)})},
  };
  for (auto s : {kcg_writer::Storage::raw, kcg_writer::Storage::zlib, kcg_writer::Storage::snappy,
                 kcg_writer::Storage::webp})
    cases.push_back({"kcg", ImageFormat::kcg, kcg_writer::write_kcg(13, 7, pic.pixels, {.storage = s})});
  for (const auto& c : cases) {
    auto r = decode_image(c.format, c.file, "clear");
    ASSERT_TRUE(r.ok()) << c.what << " " << r.status.text;
    EXPECT_TRUE(r.has_alpha) << c.what;
    EXPECT_EQ(test::first_difference(test::picture_of(r), want), "") << c.what;
  }

  // GIF: the transparent index.
  test::GifRecipe gif{.width = 3, .height = 1, .global_table = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}};
  // The table holds four R, G, B colours, as GIF table sizes are powers of two. Index 0 reads 1,
  // 2, 3 and gives 0xFF010203; index 1 would be 0xFF040506 but is marked transparent, so the
  // filler replaces it.
  gif.frames.push_back({.width = 3, .height = 1, .indices = {0, 1, 2}, .transparent_index = 1});
  auto r = decode_image(ImageFormat::gif, test::encode_gif(gif), "clear.gif");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.pixel(0, 0), 0xFF010203u);
  EXPECT_EQ(r.pixel(1, 0), kTransparentFiller);
  EXPECT_EQ(r.pixel(2, 0), 0xFF070809u);
}

}  // namespace
}  // namespace kivra::decoders
