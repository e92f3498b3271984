// The layer effect command's frame: source and destinations, the
// rectangle, the selector order with font_slot and draw_text, and the
// checks made before an effect runs.
#include <gtest/gtest.h>

#include "graphics/effects/draw_text.h"
#include "tests/text/text_harness.h"

namespace kivra::text::testing {
namespace {

// A 40 x 20 layer "W0/a" of zero pixels, made before the script runs.
graphics::LayerRecord* make_a(TextHarness& h) {
  trees::Node* n = h.tree.create_layer("W0/a", 1);
  graphics::LayerRecord* r = n ? graphics::layer_of(*n) : nullptr;
  if (!r) return nullptr;
  *r = layer_of_size(40, 20);
  return r;
}

int ink_count(const graphics::LayerRecord& r) {
  int n = 0;
  for (int y = 0; y < r.owned_pixels->height(); ++y)
    for (int x = 0; x < r.owned_pixels->width(); ++x) n += argb(*r.owned_pixels, x, y) != 0;
  return n;
}

TEST(EffectFrame, DrawTextDrawsIntoTheSourceFromTheRectangleCorner) {
  TextHarness h;
  graphics::LayerRecord* a = make_a(h);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(h.run(R"(
font slot=2 size=4 height=4 smoothing=0 blend=1 colour=0xFF0000 colour2=-1
layer_effect name="a" x0=3 y0=5 font_slot=2 draw_text=1 text="#." value=0
)"));
  // '#' fills 4 x 4 at (3, 5); '.' follows at the pen, 3 + 4 (block advance 3/4 + 4).
  EXPECT_EQ(ink_count(*a), 17);
  EXPECT_EQ(argb(*a->owned_pixels, 3, 5), 0xFFFF0000u);
  EXPECT_EQ(argb(*a->owned_pixels, 6, 8), 0xFFFF0000u);
  EXPECT_EQ(argb(*a->owned_pixels, 7, 5), 0xFFFF0000u);
  EXPECT_TRUE(a->has_alpha);
  EXPECT_TRUE(h.frame_was_changed);
  EXPECT_EQ(h.text.slots().current, 0);  // no later selector: the slot goes back to 0
  EXPECT_TRUE(h.numbers().empty());
}

TEST(EffectFrame, LineFeedsWrapAndABrokenLastCharacterEndsTheText) {
  TextHarness h;
  graphics::LayerRecord* a = make_a(h);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(h.run(R"(
font size=4 height=6 smoothing=0 blend=1
layer_effect name="a" draw_text=1 text="#\n#"
)"));
  // Each '#' fills its 4 x 6 cell (its four glyph rows stretched to six).
  EXPECT_EQ(ink_count(*a), 48);
  EXPECT_NE(argb(*a->owned_pixels, 0, 11), 0u);  // the second line, one slot height down
  EXPECT_EQ(argb(*a->owned_pixels, 0, 12), 0u);
  EXPECT_EQ(argb(*a->owned_pixels, 4, 0), 0u);

  // Drawn directly: a lead byte at the very end draws nothing.
  graphics::LayerRecord fresh = layer_of_size(40, 20);
  FontSlots& slots = h.text.slots();
  slots.slots[0].size = slots.slots[0].height = 4;
  slots.slots[0].smoothing = 0;
  slots.slots[0].blend = 1;
  EXPECT_EQ(graphics::draw_text(fresh, h.text, "#\x82", 0, 0, 0), 4);
  EXPECT_EQ(ink_count(fresh), 16);
}

TEST(EffectFrame, MissingSourceIsNothingAndMissingDestinationsAreMade) {
  TextHarness h;
  graphics::LayerRecord* a = make_a(h);
  ASSERT_NE(a, nullptr);
  a->has_alpha = false;
  ASSERT_TRUE(h.run(R"(
layer_effect name="nobody" to="d1" draw_text=1
layer_effect name="a" to="d2" to2="d3" to_number=4 draw_text=1 text="x"
)"));
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(h.record("W0/d1"), nullptr);  // the first command ended at its missing source
  EXPECT_NE(h.record("W0/d2.4"), nullptr);
  const graphics::LayerRecord* d3 = h.record("W0/d3");
  ASSERT_NE(d3, nullptr);
  EXPECT_FALSE(d3->owned_pixels);  // a fresh record
  EXPECT_TRUE(a->has_alpha);  // the source is what the text is drawn into
}

TEST(EffectFrame, TextWithoutATextFailsWithoutAReport) {
  TextHarness h;
  ASSERT_NE(make_a(h), nullptr);
  ASSERT_TRUE(h.run(R"(
.var after int = 0
layer_effect name="a" font_slot=3 draw_text=1
after = 1
)"));
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(h.text.slots().current, 3);  // the command ended before resetting it
}

TEST(EffectFrame, ChecksBeforeAnEffect) {
  struct Case {
    const char* args;
    int number;  // 0: none
  } cases[] = {
      {"to=\"s/\" draw_text=1 text=\"a\"", 101291},
      {"font_slot=8", 101000},
      {"font_slot=-1", 101000},
      {"brightness=1 value=257", 101000},
      {"brightness=1 value=-1", 101000},  // compared unsigned
      {"brightness=1 value=256", 0},
      {"rotate=1 x0=1", 101282},
      {"mosaic=1", 0},
      {"mosaic=1 fine_y1=5", 101283},
      {"scatter=1 y1=1", 101284},
      {"swap_images=1", 101297},
      {"swap_images=1 to=\"b\" x1=3", 101281},
      {"copy_image=1", 101296},
      {"cross_fade=1 to=\"b\"", 101298},
      {"cross_fade=1 to=\"b\" to2=\"c\"", 0},
      {"need_destination=1", 101298},
      {"trim=1 value=16", 101000},
      // The earlier selector in the order decides.
      {"copy_image=1 brightness=1", 0},
      {"font_slot=9 brightness=1 value=300", 101000},
  };
  for (const Case& c : cases) {
    TextHarness h;
    ASSERT_NE(make_a(h), nullptr);
    ASSERT_TRUE(h.run(std::string("layer_effect name=\"a\" ") + c.args)) << c.args;
    EXPECT_EQ(h.numbers(), c.number ? std::vector<int>{c.number} : std::vector<int>{}) << c.args;
  }
}

// A selector before font_slot in the order ends the command first; one
// after it leaves the chosen slot current.
TEST(EffectFrame, SelectorOrderAndTheFontSlot) {
  struct Case {
    const char* args;
    int slot;
  } cases[] = {{"font_slot=4", 0}, {"font_slot=4 copy_image=1 to=\"b\"", 4}, {"font_slot=4 brightness=1", 0}};
  for (const Case& c : cases) {
    TextHarness h;
    ASSERT_NE(make_a(h), nullptr);
    ASSERT_TRUE(h.run(std::string("layer_effect name=\"a\" ") + c.args)) << c.args;
    EXPECT_EQ(h.text.slots().current, c.slot) << c.args;
  }
}

}  // namespace
}  // namespace kivra::text::testing
