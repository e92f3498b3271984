// One size rule for every decoder: 1 <= width, height <= 8192. Each row
// builds a one-row file of the given width in its format (patching the
// width field where the format's own writer cannot express it).
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/decoders/decode_image.h"
#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"
#include "tools/kcg/kcg_writer.h"

namespace kivra::decoders {
namespace {

using test::Bytes;

// High byte first: 8193 is written as 00 00 20 01. The four bytes from `at` must already exist in
// b.
void put_be32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// Low byte first: 8193 is written as 01 20 00 00.
void put_le32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A file of the format whose width field says `width` (and height 1).
Bytes file_of_width(ImageFormat f, std::int64_t width) {
  // Widths from 1 to 9000 are encoded for real; others start as an 8-pixel file whose width field
  // is then overwritten, -1 as 0xFFFFFFFF in a 32-bit field.
  const int real = width >= 1 && width <= 9000 ? static_cast<int>(width) : 8;
  auto patched = [&](Bytes b, auto put) {
    if (real != width) put(b, static_cast<std::uint32_t>(width));
    return b;
  };
  switch (f) {
    case ImageFormat::png: {
      test::PngRecipe s{.width = real, .height = 1, .colour_type = 0};
      s.rows.assign(static_cast<std::size_t>(real), 0x40);
      // Offset 16 is the first IHDR field. The CRC is not redone, so the size has to be judged
      // first for the expected message to appear.
      return patched(test::encode_png(s), [](Bytes& b, std::uint32_t v) { put_be32(b, 16, v); });
    }
    case ImageFormat::jpeg: {
      Bytes grey(static_cast<std::size_t>(real), 0x40);
      return patched(test::encode_jpeg(real, 1, 1, grey), [](Bytes& b, std::uint32_t v) {
        // The encoder's default, non-progressive output carries the SOF0 marker sought here. The
        // width field has 16 bits, so 60000 goes in as EA 60.
        for (std::size_t i = 0; i + 8 < b.size(); ++i)
          if (b[i] == 0xFF && b[i + 1] == 0xC0) {  // SOF0: length, precision, height, width
            b[i + 7] = static_cast<std::uint8_t>(v >> 8);
            b[i + 8] = static_cast<std::uint8_t>(v);
            return;
          }
      });
    }
    case ImageFormat::webp:
      // Nothing is patched here, so a width outside 1 to 9000 would yield a plain 8-pixel file;
      // the table keeps to 8192 and 8193 for this format.
      return test::encode_webp_lossless(test::pattern_picture(real, 1));
    case ImageFormat::bmp:
      // Rows are padded to 4 bytes: 8193 pixels need 24579 bytes and take 24580. The width field
      // is at 18, after the 14-byte file header and the 4-byte header size.
      return patched(test::encode_bmp({.width = real, .height = 1, .bits = 24,
                                       .pixel_rows = Bytes((static_cast<std::size_t>(real) * 3 + 3) / 4 * 4)}),
                     [](Bytes& b, std::uint32_t v) { put_le32(b, 18, v); });
    case ImageFormat::gif: {
      test::GifRecipe s{.width = real, .height = 1, .global_table = {0, 0, 0, 255, 255, 255}};
      s.frames.push_back({.width = real, .height = 1, .indices = std::vector<std::uint8_t>(real, 1)});
      // Changes the logical screen width alone. The frame keeps its 8 pixels, so a refusal has to
      // come from the screen size.
      return patched(test::encode_gif(s), [](Bytes& b, std::uint32_t v) {
        b[6] = static_cast<std::uint8_t>(v);
        b[7] = static_cast<std::uint8_t>(v >> 8);
      });
    }
    case ImageFormat::kcg: {
      auto pic = test::pattern_picture(real, 1);
      return patched(kcg_writer::write_kcg(real, 1, pic.pixels),
                     [](Bytes& b, std::uint32_t v) { put_le32(b, 4, v); });
    }
    default:
      return {};
  }
}

struct SizeCase {
  ImageFormat format;
  std::int64_t width;
  int message;  // 0: loads
};

TEST(SizeRule, WidthsAtAndBeyondTheLimit) {
  // The upper limit is tried from both sides with really encoded files. BMP answers 0 and -1 with
  // its own message, not the size one.
  const SizeCase cases[] = {
      {ImageFormat::png, 8192, 0},   {ImageFormat::png, 8193, kMsgImageTooLarge},
      {ImageFormat::png, 0, kMsgImageTooLarge}, {ImageFormat::png, -1, kMsgImageTooLarge},
      {ImageFormat::jpeg, 8192, 0},  {ImageFormat::jpeg, 8193, kMsgImageTooLarge},
      {ImageFormat::jpeg, 60000, kMsgImageTooLarge},
      {ImageFormat::webp, 8192, 0},  {ImageFormat::webp, 8193, kMsgImageTooLarge},
      {ImageFormat::bmp, 8192, 0},   {ImageFormat::bmp, 8193, kMsgImageTooLarge},
      {ImageFormat::bmp, 0, kMsgNotBitmap}, {ImageFormat::bmp, -1, kMsgNotBitmap},
      {ImageFormat::gif, 8192, 0},   {ImageFormat::gif, 8193, kMsgImageTooLarge},
      {ImageFormat::gif, 0, kMsgImageTooLarge},
      {ImageFormat::kcg, 8192, 0},   {ImageFormat::kcg, 8193, kMsgImageTooLarge},
      {ImageFormat::kcg, 0, kMsgImageTooLarge}, {ImageFormat::kcg, -1, kMsgImageTooLarge},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(c.format) << " width " << c.width);
    Bytes file = file_of_width(c.format, c.width);
    auto r = decode_image(c.format, file, "wide");
    if (c.message == 0) {
      ASSERT_TRUE(r.ok()) << r.status.text << " " << r.status.number;
      EXPECT_EQ(r.width, c.width);
      EXPECT_EQ(r.height, 1);
    } else {
      ASSERT_EQ(r.status.kind, DecodeStatus::Kind::report) << r.status.text;
      EXPECT_EQ(r.status.number, c.message);
      EXPECT_EQ(std::get<std::string>(r.status.args.at(0)), "wide");
    }
  }
}

TEST(SizeRule, HeightIsBoundedToo) {
  auto pic = test::pattern_picture(1, 8192);
  auto kcg = kcg_writer::write_kcg(1, 8192, pic.pixels, {.storage = kcg_writer::Storage::snappy});
  EXPECT_TRUE(decode_image(ImageFormat::kcg, kcg, "tall").ok());
  // Byte 8 holds the height. The file still stores 8192 rows, so the size must be refused before
  // the missing row matters.
  put_le32(kcg, 8, 8193);
  EXPECT_EQ(decode_image(ImageFormat::kcg, kcg, "tall").status.number, kMsgImageTooLarge);

  // One 8-bit pixel pads to 4 bytes a row, so 4 * 8193 bytes are a full set of rows and the height
  // is what gets refused.
  Bytes bmp = test::encode_bmp({.width = 1, .height = 8193, .bits = 8, .pixel_rows = Bytes(4 * 8193)});
  EXPECT_EQ(decode_image(ImageFormat::bmp, bmp, "tall").status.number, kMsgImageTooLarge);
}

}  // namespace
}  // namespace kivra::decoders
