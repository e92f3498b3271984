#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/decoders/decoded_image.h"
#include "graphics/decoders/messages.h"
#include "graphics/writers/image_encoders.h"
#include "layer_harness.h"

namespace kivra::graphics::testing_layers {
namespace {

std::uint32_t first_pixel(const LayerRecord& r) {
  // Bytes are stored blue first, so 0C 0B 0A FF reads as 0xFF0A0B0C. Alpha is widened before its
  // shift because 0xFF << 24 does not fit an int.
  const std::uint8_t* p = r.owned_pixels->pixel(0, 0);
  return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}

// A 2 x 1 PNG with alpha: an opaque pixel, then a nearly clear one.
std::string two_pixel_png() {
  const std::uint8_t pixels[8] = {0x0C, 0x0B, 0x0A, 0xFF, 1, 2, 3, 4};
  const writers::Encoded file = writers::encode_png({pixels, 2, 1, 8, true}, 6);
  EXPECT_TRUE(file.ok()) << file.why;
  return std::string(file.bytes.begin(), file.bytes.end());
}

// A game folder with a picture, a text file and one picture beside the folder.
void put_files(LayerHarness& h) {
  h.put("pic.png", two_pixel_png());
  h.put("notes.txt", "text");
  h.put("../outside.png", two_pixel_png());
}

TEST(LayerImageFiles, FilesComeThroughTheLoaderAndTheDecoderThread) {
  struct Case {
    std::string file;
    int width;            // of the layer afterwards
    std::uint32_t pixel;  // its first pixel
    bool has_alpha;
  };
  const std::uint32_t placeholder = decoders::kTransparentFiller;
  const Case cases[] = {
      {"missing.png", 1, placeholder, false},  // the placeholder, no message
      {"", 1, placeholder, false},
      {"pic.png", 2, 0xFF0A0B0C, true},
      {"pic", 2, 0xFF0A0B0C, true},             // the extension is completed
      {"notes.txt", 1, placeholder, false},     // only image names are looked for
      {"../outside.png", 1, placeholder, false},  // never leaves the game folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    LayerHarness h;
    put_files(h);
    ASSERT_TRUE(h.start("set_layer name=\"a\" number=1 file=\"" + c.file + "\""));
    h.run_to_end();
    EXPECT_EQ(h.numbers(), std::vector<int>{});
    EXPECT_TRUE(h.boxes.empty());
    const LayerRecord* r = h.record("W0/a.1");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, c.width);
    EXPECT_EQ(r->image_width, c.width);
    EXPECT_EQ(first_pixel(*r), c.pixel);
    EXPECT_EQ(r->has_alpha, c.has_alpha);
  }
}

TEST(LayerImageFiles, AFileThatDoesNotDecodeEndsTheEngine) {
  LayerHarness h;
  h.put("x.png", std::string("\x89PNG\x01\x02\x03", 7));
  ASSERT_TRUE(h.start(".var r int\nset_layer name=\"a\" number=1 file=\"x.png\"\nr = 1"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{decoders::kMsgPngUnreadable});
  EXPECT_TRUE(h.vm.quit_requested());
  EXPECT_EQ(h.integer(1000), 0);
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
