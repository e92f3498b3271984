// Files made by ImageMagick (see data/README.txt, data/make-fixtures.sh)
// read to the pixels of the pictures they were made from: exactly where the
// format is lossless; lossy files equal the library's own decode and lie
// close to their source.
#include <webp/decode.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "graphics/decoders/decode_image.h"
#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::Bgra;
using test::Bytes;
using test::data_path;

DecodedImage decode_file(ImageFormat format, const char* file) {
  return decode_image(format, test::read_file(data_path(file)), file);
}

TEST(ForeignFixtures, ReadToTheirSourcePictures) {
  struct Case {
    const char* file;
    ImageFormat format;
    const char* source;
    bool has_alpha;
  };
  const Case cases[] = {
      {"palette1_9x3.bmp", ImageFormat::bmp, "pal2_9x3.ppm", false},
      {"palette4_5x3.bmp", ImageFormat::bmp, "pal_5x3.ppm", false},
      {"palette4_5x3_v5.bmp", ImageFormat::bmp, "pal_5x3.ppm", false},
      {"palette8_5x4.bmp", ImageFormat::bmp, "pal_5x4.ppm", false},
      {"rgb24_3x2.bmp", ImageFormat::bmp, "rgb_3x2.ppm", false},
      {"alpha32_4x2.bmp", ImageFormat::bmp, "alpha_4x2.pam", true},
      {"transparent_4x4.gif", ImageFormat::gif, "trans_4x4.pam", true},
      {"plain_8x10.gif", ImageFormat::gif, "inter_8x10.pam", false},
      {"interlaced_8x10.gif", ImageFormat::gif, "inter_8x10.pam", false},
      // Later frames (placed, smaller, with their own colour table) never show.
      {"animated_5x3.gif", ImageFormat::gif, "pal_5x3.ppm", false},
      // The alpha flag is set by the first frame's transparency or the last's.
      {"clear_first_4x4.gif", ImageFormat::gif, "trans_4x4.pam", true},
      {"clear_last_4x4.gif", ImageFormat::gif, "solid_4x4.ppm", true},
      {"alpha_4x2.png", ImageFormat::png, "alpha_4x2.pam", true},
      {"rgba16_4x2.png", ImageFormat::png, "alpha_4x2.pam", true},
      {"rgb16_3x2.png", ImageFormat::png, "rgb_3x2.ppm", false},
      {"palette_5x4.png", ImageFormat::png, "pal_5x4.ppm", false},
      {"palette_trns_4x4.png", ImageFormat::png, "trans_4x4.pam", true},
      {"grey4_4x3.png", ImageFormat::png, "grey_4x3.ppm", false},
      {"grey_alpha_4x2.png", ImageFormat::png, "grey_alpha_4x2.pam", true},
      {"adam7_8x10.png", ImageFormat::png, "inter_8x10.pam", false},
      {"lossless_4x2.webp", ImageFormat::webp, "alpha_4x2.pam", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = decode_file(c.format, c.file);
    ASSERT_TRUE(r.ok()) << r.status.number << " " << r.status.text;
    EXPECT_EQ(r.has_alpha, c.has_alpha);
    EXPECT_EQ(r.warning, "");
    EXPECT_EQ(test::first_difference(test::picture_of(r), test::normalised(test::read_pnm(data_path(c.source)))),
              "");
  }
}

TEST(ForeignFixtures, RefusedBitmapsGiveTheirMessages) {
  struct Case {
    const char* file;
    int number;
    bool with_position;
  };
  const Case cases[] = {
      {"rle8_5x4.bmp", kMsgCompressedBitmap, false},
      {"topdown24_3x2.bmp", kMsgTopDownBitmap, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = decode_file(ImageFormat::bmp, c.file);
    EXPECT_EQ(r.status.kind, DecodeStatus::Kind::report);
    EXPECT_EQ(r.status.number, c.number);
    EXPECT_EQ(r.status.with_position, c.with_position);
  }
}

Bgra reference_webp(const Bytes& file) {
  int w = 0, h = 0;
  std::uint8_t* p = WebPDecodeBGRA(file.data(), file.size(), &w, &h);
  Bgra out{w, h, Bytes(p, p + static_cast<std::size_t>(w) * h * 4)};
  WebPFree(p);
  return out;
}

// The largest difference of one colour byte inside the flat blocks (lossy
// coders blur the edges between them); grey files are held against the
// source's Rec. 709 luma, which is ImageMagick's grey.
int largest_difference(const Bgra& got, const Bgra& source, bool grey) {
  int worst = 0;
  for (int y = 0; y < got.height; ++y)
    for (int x = 0; x < got.width; ++x) {
      if (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5) continue;
      const std::size_t i = (static_cast<std::size_t>(y) * got.width + x) * 4;
      const std::uint8_t* s = &source.pixels[i];
      for (int k = 0; k < 3; ++k) {
        int want = grey ? (s[2] * 2126 + s[1] * 7152 + s[0] * 722 + 5000) / 10000 : s[k];
        worst = std::max(worst, std::abs(got.pixels[i + k] - want));
      }
    }
  return worst;
}

TEST(ForeignFixtures, LossyFilesMatchTheLibraryAndLieNearTheirSource) {
  enum class Reference { jpeg, webp, none };
  struct Case {
    const char* file;
    ImageFormat format;
    Reference reference;
    bool grey;
    int tolerance;
  };
  // CMYK has no decode of the library's own to BGRA: only the source holds.
  const Case cases[] = {
      {"rgb_16x16.jpg", ImageFormat::jpeg, Reference::jpeg, false, 8},
      {"progressive_16x16.jpg", ImageFormat::jpeg, Reference::jpeg, false, 8},
      {"grey_16x16.jpg", ImageFormat::jpeg, Reference::jpeg, true, 4},
      {"cmyk_16x16.jpg", ImageFormat::jpeg, Reference::none, false, 8},
      {"lossy_16x16.webp", ImageFormat::webp, Reference::webp, false, 16},
  };
  const Bgra source = test::read_pnm(data_path("blocks_16x16.ppm"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Bytes file = test::read_file(data_path(c.file));
    auto r = decode_image(c.format, file, c.file);
    ASSERT_TRUE(r.ok()) << r.status.number << " " << r.status.text;
    const Bgra got = test::picture_of(r);
    ASSERT_EQ(got.width, 16);
    ASSERT_EQ(got.height, 16);
    if (c.reference == Reference::jpeg) {
      EXPECT_EQ(test::first_difference(got, test::reference_jpeg(file)), "");
    }
    if (c.reference == Reference::webp) {
      EXPECT_EQ(test::first_difference(got, reference_webp(file)), "");
    }
    EXPECT_LE(largest_difference(got, source, c.grey), c.tolerance);
    for (std::size_t i = 0; i < got.pixels.size(); i += 4) {
      ASSERT_EQ(got.pixels[i + 3], 255) << i / 4;
      if (c.grey) {
        ASSERT_TRUE(got.pixels[i] == got.pixels[i + 1] && got.pixels[i] == got.pixels[i + 2]) << i / 4;
      }
    }
    // A WebP picture counts as carrying alpha whatever it holds; JPEG never does.
    EXPECT_EQ(r.has_alpha, c.format == ImageFormat::webp);
  }
}

}  // namespace
}  // namespace kivra::decoders
