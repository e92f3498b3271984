/*
 * Plays a short scene frame by frame and compares the whole composed screen with one worked out
 * independently. The script builds a background and a dot inside two nested sets, moves the outer
 * set, fades the dot and deletes the set, with a wait after each change. Each pass of the step
 * loop runs one frame, so the entries of steps must match the stretches of script between waits,
 * in order.
 */
#include <gtest/gtest.h>

#include <array>

#include "layer_harness.h"

namespace kivra::graphics::testing_layers {
namespace {

constexpr std::uint32_t bg_colour = 0xFF102030;  // 0xAARRGGBB
constexpr std::uint32_t dot_colour = 0xFF3264C8;
constexpr int dot_w = 4, dot_h = 3;

bool solid(LayerRecord& layer, int w, int h, std::uint32_t colour) {
  // Takes any allocation report, so that it stays out of the harness's own list, which the test
  // expects to be empty.
  RecordingReporter quiet;
  auto b = PixelBuffer::allocate(w, h, quiet);
  if (!b) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c)
        b->pixel(x, y)[c] = static_cast<std::uint8_t>(colour >> (8 * c));
  install_image(layer, std::move(*b));
  return true;
}

// One byte of an opaque source drawn at an opacity below 256 over d.
int faded(int d, int s, int opacity) {
  // For blue at opacity 128, d = 48 and s = 200 give 128 * 152 = 19456, shifted to 76, so 124. The
  // shift rounds down, and the expected screen has to round the same way as the compositor to
  // match exactly.
  return d + ((opacity * (s - d)) >> 8);
}

// The screen with the dot at (x, y) drawn at `opacity`, or without it.
std::array<std::uint32_t, screen_w * screen_h> expected_screen(bool dot, int x, int y,
                                                               int opacity) {
  std::array<std::uint32_t, screen_w * screen_h> out;
  out.fill(bg_colour);
  if (!dot) return out;
  std::uint32_t drawn = 0;
  for (int c = 0; c < 4; ++c) {
    // Alpha goes through the same formula; both colours hold 0xFF there, so it stays 0xFF at
    // either opacity.
    const int d = (bg_colour >> (8 * c)) & 0xFF, s = (dot_colour >> (8 * c)) & 0xFF;
    drawn |= std::uint32_t(opacity >= 256 ? s : faded(d, s, opacity)) << (8 * c);
  }
  // Nothing is clipped here, so the dot must lie wholly on the screen; the furthest step ends at
  // column 20 and row 13.
  for (int yy = y; yy < y + dot_h; ++yy)
    for (int xx = x; xx < x + dot_w; ++xx)
      out[yy * screen_w + xx] = drawn;
  return out;
}

TEST(LayerScript, NestedSetMovesFadesAndGoes) {
  LayerHarness h;
  h.ctx.load_image = [](LayerRecord& r, std::string_view file) {
    return file == "bg" ? solid(r, screen_w, screen_h, bg_colour)
                        : solid(r, dot_w, dot_h, dot_colour);
  };
  ASSERT_TRUE(h.start(R"(
set_layer name="bg" number=0 file="bg"
set_layer name="outer/" width=32 height=24 order=1 x=4 y=2
set_layer name="outer/inner/" width=16 height=12 order=1 x=2 y=2
set_layer name="outer/inner/dot" number=1 file="dot" x=1 y=1
wait frames=1
set_layer name="outer/" x+=5 y+=3
wait frames=1
set_layer name="outer/" x+=5 y+=3
wait frames=1
set_layer name="outer/inner/dot" number=1 opacity=128
wait frames=1
delete_layer name="outer/"
wait frames=1
)"));
  struct Step {
    const char* what;
    bool dot;
    int x, y, opacity;
  };
  // The dot's screen position is the sum of its own and its sets' places.
  const Step steps[] = {{"created", true, 7, 5, 256},
                        {"first move", true, 12, 8, 256},
                        {"second move", true, 17, 11, 256},
                        {"faded", true, 17, 11, 128},
                        {"deleted", false, 0, 0, 0}};
  for (const Step& s : steps) {
    // frame() returns false once the script has quit. The wait after delete_layer keeps the
    // machine running through the fifth frame, so this holds for the last step too.
    ASSERT_TRUE(h.frame()) << s.what;
    EXPECT_TRUE(h.frame_was_changed) << s.what;
    const auto want = expected_screen(s.dot, s.x, s.y, s.opacity);
    // Counts mismatches so that only the first three of a step are printed, not up to 3072.
    int wrong = 0;
    for (int y = 0; y < screen_h; ++y)
      for (int x = 0; x < screen_w; ++x)
        if (h.screen_pixel(x, y) != want[y * screen_w + x] && wrong++ < 3)
          ADD_FAILURE() << s.what << ": pixel " << x << "," << y << " is " << std::hex
                        << h.screen_pixel(x, y) << ", expected " << want[y * screen_w + x];
  }
  EXPECT_TRUE(h.reporter.requests.empty());
  EXPECT_EQ(h.node("W0/outer"), nullptr);
  // Deleting the outer set takes the nested set and its dot along, while the background outside it
  // stays.
  EXPECT_EQ(h.tree.find("W0/outer/inner/dot.1", trees::Kind::leaf), nullptr);
  ASSERT_NE(h.node("W0/bg.0"), nullptr);
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
