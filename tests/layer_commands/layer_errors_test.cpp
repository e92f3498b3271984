#include <gtest/gtest.h>

#include "layer_harness.h"

namespace kivra::graphics::testing_layers {
namespace {

// Each script runs on a fresh tree holding the layer "a.1" (6 x 4, from
// the placeholder and a canvas change) and the set "g/" (20 x 10).
TEST(LayerCommandErrors, RefusalsCarryTheirMessageNumbers) {
  struct Case {
    const char* script;
    std::vector<int> numbers;  // what is reported, in order (empty: none)
    int width = 6;             // of a.1 afterwards (a file loads before sizes are checked)
  };
  const std::string long_text(261, 'n');
  const std::string fitting_text(260, 'n');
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
      {"set_layer name=\"a\" number=1 d3d_text=\"" /* filled below */, {}},
      {"get_layer name=\"a.1\" layer_colour_at=1 px=2 var=r", {101295}},
      {"release_frame_archive name=\"missing\"", {101250}},
      {"release_frame_archive", {}},
      {"get_frame_archive name=\"missing\" var=r frame_count=1", {101250}},
      {"get_frame_archive name=\"a.1\" var=t frame_count=1", {101140}},
      {"delete_layer name=\"missing\"", {}},
      {"eval66 p1=1\neval67 p2=2\neval68 p3=3", {}},  // arguments only, then on
      {"delete_layer name=\":\"", {}},  // the root is never deleted
  };
  for (const Case& c : cases) {
    std::vector<std::string> scripts = {c.script};
    std::vector<std::vector<int>> wanted = {c.numbers};
    std::vector<int> widths = {c.width, 6, 6};
    if (std::string_view(c.script).ends_with("d3d_text=\"")) {
      scripts = {std::string(c.script) + long_text + "\"", std::string(c.script) + fitting_text + "\"",
                 "set_layer name=\"a\" number=1 mask_name=\"" + fitting_text + "\" mask_number=1"};
      wanted = {{101210}, {}, {101210}};
    }
    for (std::size_t k = 0; k < scripts.size(); ++k) {
      LayerHarness h;
      ASSERT_TRUE(h.start(".var r int\n.var t text\n"
                          "set_layer name=\"a\" number=1 file=\"\" width=6 height=4\n"
                          "set_layer name=\"g/\" width=20 height=10 order=5\n" +
                          scripts[k]))
          << scripts[k];
      h.run_to_end();
      EXPECT_EQ(h.numbers(), wanted[k]) << scripts[k];
      // A refusal leaves what it addressed as it was.
      ASSERT_NE(h.record("W0/a.1"), nullptr) << scripts[k];
      EXPECT_EQ(h.record("W0/a.1")->width, widths[k]) << scripts[k];
      EXPECT_EQ(h.record("W0/a.1")->owned_pixels->width(), widths[k]) << scripts[k];
      EXPECT_EQ(h.record("W0/a.1")->blend_mode, 0) << scripts[k];
      EXPECT_EQ(h.record("W0/a.1")->d3d_text.size(), wanted[k].empty() && k == 1 ? 260u : 0u)
          << scripts[k];
      EXPECT_EQ(h.record("W0/g")->owned_pixels->width(), 20) << scripts[k];
    }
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
  EXPECT_TRUE(h.vm.quit_requested);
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
  EXPECT_TRUE(h.vm.quit_requested);
  EXPECT_EQ(h.integer(1000), 0);
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
