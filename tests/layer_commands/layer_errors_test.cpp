#include <gtest/gtest.h>

#include "layer_harness.h"

namespace kivra::graphics::testing_layers {
namespace {

// Each script runs on a fresh tree holding the layer "a.1" (6 x 4, from
// the placeholder and a canvas change) and the set "g/" (20 x 10).
TEST(LayerCommandErrors, RefusalsCarryTheirMessageNumbers) {
  struct Case {
    std::string script;
    std::vector<int> numbers;  // what is reported, in order (empty: none)
    int width = 6;             // of a.1 afterwards (a file loads before sizes are checked)
    std::size_t d3d_text = 0;  // bytes of a.1's text afterwards
  };
  // Sits exactly on the length limit: 260 bytes of d3d_text are stored whole, while the case that
  // adds one more "n" makes 261 and is refused.
  const std::string n260(260, 'n');
  // Points worth knowing in the table: option1=0 silences the report for a missing layer. Where
  // file="" comes with bad sizes, the 1 x 1 placeholder is already loaded when the sizes are
  // refused, so the width ends at 1. The low 32 bits of 0x100000003 are 3, so a check made after
  // narrowing would let that blend through.
  const Case cases[] = {
      {"set_layer name=\"missing\" number=1 opacity=3", {101230}},
      {"command_options option1=0\nset_layer name=\"missing\" number=1 opacity=3", {}},
      {"set_layer name=\"new\" file=\"\"", {100240}},
      {"set_layer name=\"new\" order=2 share=\"nothing\"", {101250}},
      {"set_layer name=\"g/\" file=\"\"", {101280}},
      {"set_layer name=\"h/\" order=2 share=\"a.1\"", {101280}},
      {"set_layer name=\"a\" number=1 file=\"\" width=8", {100243}, 1},
      {"set_layer name=\"a\" number=1 file=\"\" width=0 height=4", {101000}, 1},
      {"set_layer name=\"a\" number=1 file=\"\" width=9000 height=4", {101000}, 1},
      {"set_layer name=\"a\" number=1 blend=19", {101000}},
      {"set_layer name=\"a\" number=1 blend=0x100000003", {101000}},  // past the check's low bits
      {"set_layer name=\"new/\" width=9000 height=10 order=1", {101000}},
      {"set_layer name=\"new/\" width=10 height=-3 order=1", {101000}},
      {"set_layer name=\"a\" number=1 d3d_text=\"" + n260 + "n\"", {101210}},  // never cut short
      {"set_layer name=\"a\" number=1 d3d_text=\"" + n260 + "\"", {}, 6, 260},
      {"set_layer name=\"a\" number=1 mask_name=\"" + n260 + "\" mask_number=1", {101210}},
      {"get_layer name=\"a.1\" layer_colour_at=1 px=2 var=r", {101295}},
      {"release_frame_archive name=\"missing\"", {101250}},
      {"release_frame_archive", {}},
      {"get_frame_archive name=\"missing\" var=r frame_count=1", {101250}},
      {"get_frame_archive name=\"a.1\" var=t frame_count=1", {101140}},
      {"delete_layer name=\"missing\"", {}},
      {"eval66 p1=1\neval67 p2=2\neval68 p3=3", {}},  // arguments only, then on
      {"delete_layer name=\":\"", {}},                // the root is never deleted
  };
  for (const Case& c : cases) {
    LayerHarness h;
    // Giving the file and both sizes in one command is what takes a.1 from the placeholder to 6 x
    // 4.
    ASSERT_TRUE(
        h.start(".var r int\n.var t text\n"
                "set_layer name=\"a\" number=1 file=\"\" width=6 height=4\n"
                "set_layer name=\"g/\" width=20 height=10 order=5\n" +
                c.script))
        << c.script;
    h.run_to_end();
    EXPECT_EQ(h.numbers(), c.numbers) << c.script;
    // A refusal leaves what it addressed as it was.
    const LayerRecord* a = h.record("W0/a.1");
    ASSERT_NE(a, nullptr) << c.script;
    EXPECT_EQ(a->width, c.width) << c.script;
    // Record and buffer are compared separately, since a refused resize must not change one
    // without the other.
    EXPECT_EQ(a->owned_pixels->width(), c.width) << c.script;
    EXPECT_EQ(a->blend_mode, 0) << c.script;
    EXPECT_EQ(a->d3d_text.size(), c.d3d_text) << c.script;
    EXPECT_TRUE(a->mask_name.empty()) << c.script;
    EXPECT_EQ(h.record("W0/g")->owned_pixels->width(), 20) << c.script;
    // Guards the case that deletes ":", after which window 0 must still be there.
    EXPECT_NE(h.node("W0"), nullptr) << c.script;
  }
}

TEST(LayerCommandErrors, MaskSizeMismatchShowsItsBoxAndEndsTheEngine) {
  LayerHarness h;
  std::vector<std::string> boxes;
  h.ctx.message_box = [&](std::string_view text) { boxes.emplace_back(text); };
  ASSERT_TRUE(h.start(R"(
set_layer name="a" number=1 file="" width=6 height=4
set_layer name="m" number=1 file="" width=5 height=4
set_layer name="a" number=1 alpha_source="m.1"
)"));
  h.run_to_end();
  EXPECT_EQ(boxes, std::vector<std::string>{mask_size_text});
  EXPECT_TRUE(h.vm.quit_requested());
}

TEST(LayerCommandErrors, FailedLoadEndsTheEngine) {
  LayerHarness h;
  h.ctx.load_image = [&](LayerRecord&, std::string_view) {
    h.vm.reporter().error(104060, true, {std::string("x.png")});
    return false;
  };
  ASSERT_TRUE(h.start(".var r int\nset_layer name=\"a\" number=1 file=\"x.png\"\nr = 1"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{104060});
  EXPECT_TRUE(h.vm.quit_requested());
  EXPECT_EQ(h.integer(1000), 0);
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
