// Files made by ImageMagick (see data/README.txt) read to the pixels of the
// pictures they were made from.
#include <gtest/gtest.h>

#include "graphics/decoders/decode_image.h"
#include "graphics/decoders/messages.h"
#include "tests/decoders/test_images.h"

namespace kivra::decoders {
namespace {

using test::data_path;

struct Fixture {
  const char* file;
  ImageFormat format;
  const char* source;
  bool has_alpha;
};

TEST(ForeignFixtures, ReadToTheirSourcePictures) {
  const Fixture cases[] = {
      {"rgb24_3x2.bmp", ImageFormat::bmp, "rgb_3x2.ppm", false},
      {"palette4_5x3_v5.bmp", ImageFormat::bmp, "pal_5x3.ppm", false},
      {"palette8_5x4.bmp", ImageFormat::bmp, "pal_5x4.ppm", false},
      {"alpha32_4x2.bmp", ImageFormat::bmp, "alpha_4x2.pam", true},
      {"alpha_4x2.png", ImageFormat::png, "alpha_4x2.pam", true},
      {"transparent_4x4.gif", ImageFormat::gif, "trans_4x4.pam", true},
      {"plain_8x10.gif", ImageFormat::gif, "inter_8x10.pam", false},
      {"interlaced_8x10.gif", ImageFormat::gif, "inter_8x10.pam", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto r = decode_image(c.format, test::read_file(data_path(c.file)), c.file);
    ASSERT_TRUE(r.ok()) << r.status.number << " " << r.status.text;
    EXPECT_EQ(r.has_alpha, c.has_alpha);
    EXPECT_EQ(test::first_difference(test::picture_of(r), test::normalised(test::read_pnm(data_path(c.source)))),
              "");
  }
}

TEST(ForeignFixtures, RunLengthBitmapIsRefused) {
  auto r = decode_image(ImageFormat::bmp, test::read_file(data_path("rle8_5x4.bmp")), "rle8_5x4.bmp");
  EXPECT_EQ(r.status.number, kMsgCompressedBitmap);
  EXPECT_FALSE(r.status.with_position);
}

}  // namespace
}  // namespace kivra::decoders
