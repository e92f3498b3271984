// The composed picture copied into the screen layer.
#include "files/screen_read_back.h"

#include <gtest/gtest.h>

#include "base/report.h"

namespace kivra::files {
namespace {

// 2 x 2 with a pitch of 12 (4 bytes of padding); fourth bytes hold junk.
const std::uint8_t kSurface[] = {
    1, 2, 3, 0,  4, 5, 6, 7,  0xAA, 0xAA, 0xAA, 0xAA,
    8, 9, 10, 11,  12, 13, 14, 0,  0xAA, 0xAA, 0xAA, 0xAA,
};

// Each row starts at a multiple of the pitch, so the second begins at byte 12 and the 0xAA padding
// never reaches the result. The fourth byte of each pixel becomes 255 whatever the surface held.
TEST(ScreenReadBack, RowsByThePitchOpaqueAndFlippedWhenBottomUp) {
  // Filled with 0x55 so that a byte the copy skips shows up in the comparison.
  std::vector<std::uint8_t> dst(16, 0x55);
  SurfaceView s{kSurface, 2, 2, 12};
  ASSERT_TRUE(copy_surface(s, dst.data(), 2, 2));
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255, 8, 9, 10, 255, 12, 13, 14, 255}));
  // The surface's last row is now the top one, so the row starting with 8 comes first.
  s.bottom_up = true;
  ASSERT_TRUE(copy_surface(s, dst.data(), 2, 2));
  EXPECT_EQ(dst, (std::vector<std::uint8_t>{8, 9, 10, 255, 12, 13, 14, 255, 1, 2, 3, 255, 4, 5, 6, 255}));
}

// Covers three refusals: a 2 by 2 picture for a 3 by 2 layer, a source that has no picture, and no
// source at all. None may touch the pixels or the version.
TEST(ScreenReadBack, NothingIsCopiedForAnotherSizeOrNoPicture) {
  RecordingReporter reporter;
  graphics::LayerRecord layer;
  auto buffer = graphics::PixelBuffer::allocate(3, 2, reporter);
  ASSERT_TRUE(buffer);
  graphics::install_image(layer, std::move(*buffer));
  const std::uint64_t version = layer.pixel_version;
  ScreenSource two_by_two = [] { return std::optional<SurfaceView>(SurfaceView{kSurface, 2, 2, 12}); };
  EXPECT_FALSE(read_back_screen(two_by_two, layer));
  EXPECT_FALSE(read_back_screen([] { return std::optional<SurfaceView>(); }, layer));
  EXPECT_FALSE(read_back_screen({}, layer));
  EXPECT_EQ(layer.pixel_version, version);
  // 3 by 2 pixels of 4 bytes are 24 bytes, still zero as allocated.
  for (int i = 0; i < 24; ++i) ASSERT_EQ(layer.owned_pixels->data()[i], 0);

  std::vector<std::uint8_t> dst(16);
  EXPECT_FALSE(copy_surface(SurfaceView{kSurface, 2, 2, 4}, dst.data(), 2, 2));  // pitch too short
}

TEST(ScreenReadBack, TheScreenLayerTakesThePicture) {
  RecordingReporter reporter;
  graphics::LayerRecord layer;
  auto buffer = graphics::PixelBuffer::allocate(2, 2, reporter);
  ASSERT_TRUE(buffer);
  graphics::install_image(layer, std::move(*buffer));
  const std::uint64_t version = layer.pixel_version;
  ScreenSource source = [] { return std::optional<SurfaceView>(SurfaceView{kSurface, 2, 2, 12}); };
  ASSERT_TRUE(read_back_screen(source, layer));
  // Byte 4 is the first byte of the second pixel, and byte 3 is the first pixel's alpha, which was
  // 0 in the surface.
  EXPECT_EQ(layer.owned_pixels->data()[4], 4);
  EXPECT_EQ(layer.owned_pixels->data()[3], 255);
  EXPECT_NE(layer.pixel_version, version);  // a filtered copy is rebuilt from the new pixels
}

}  // namespace
}  // namespace kivra::files
