/*
 * Checks that set_layer stores what it is given and that get_layer reads it back, from plain
 * properties to canvas sizes, child searches and pixel queries. The scripts put their answers in
 * variables, which the tests compare by index with a list of expected values; what no selector
 * reaches is read from the layer record directly. Where positions in a picture matter,
 * coded_picture replaces the image loader, so a wrong pixel shows which source pixel it came from.
 * The last test covers how names resolve against a current path.
 */
#include <gtest/gtest.h>

#include "layer_harness.h"

namespace kivra::graphics::testing_layers {
namespace {

// A picture that says where each pixel came from: blue = x, green = y,
// red 0x40, opaque except the top-left pixel (alpha 0).
bool coded_picture(LayerRecord& layer, int w, int h) {
  RecordingReporter quiet;
  auto b = PixelBuffer::allocate(w, h, quiet);
  if (!b) return false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = b->pixel(x, y);
      // Coordinates are kept in one byte each, so a picture must not exceed 256 either way to stay
      // unambiguous; the largest used here is 100 x 50.
      p[0] = static_cast<std::uint8_t>(x);
      p[1] = static_cast<std::uint8_t>(y);
      p[2] = 0x40;
      p[3] = x == 0 && y == 0 ? 0 : 0xFF;
    }
  install_image(layer, std::move(*b));
  layer.has_alpha = true;
  return true;
}

// Uses a different value for nearly every property, so that a selector wired to the wrong field
// shows up as a wrong result. The setter and all the queries run in one frame, so values are
// readable at once, without waiting for a composition.
TEST(SetLayer, GetLayerReadsBackEveryPropertySetLayerSets) {
  LayerHarness h;
  ASSERT_TRUE(h.start(R"(
.var r int[24]
.var t text
.var gone_text text = "kept?"
.var gone_real real = 2.5
set_layer name="a" number=2 file="" order=9 visible=0 opacity=200 x=5 y=-7 saturation=100 tone=0x102030 width=6 height=4 blend=3 mask_threshold=100 mask_name="m" mask_number=4 mask_softness=50 scale_x=5000 scale_y=20000 d3d_value1=11 d3d_value2=-12 d3d_value3=13 user1=21 user2=-22 rotation_x=90 rotation_y=-45 rotation_z=7 centre_x=300 centre_y=-400 d3d_saturation=70 d3d_tone=0x405060 d3d_flag=1 d3d_text="gpu" d3d_level=33 shrink_in_place=1
get_layer name="a.2" exists=1 var=r[0]
get_layer name="a.2" visible=1 var=r[1]
get_layer name="a.2" opacity=1 var=r[2]
get_layer name="a.2" mask_threshold=1 var=r[3]
get_layer name="a.2" mask_name=1 var=t
get_layer name="a.2" mask_softness=1 var=r[4]
get_layer name="a.2" x=1 var=r[5]
get_layer name="a.2" y=1 var=r[6]
get_layer name="a.2" order=1 var=r[7]
get_layer name="a.2" blend=1 var=r[8]
get_layer name="a.2" width=1 var=r[9]
get_layer name="a.2" height=1 var=r[10]
get_layer name="a.2" scale_x=1 var=r[11]
get_layer name="a.2" scale_y=1 var=r[12]
get_layer name="a.2" d3d_value1=1 var=r[13]
get_layer name="a.2" d3d_value2=1 var=r[14]
get_layer name="a.2" d3d_value3=1 var=r[15]
get_layer name="a.2" image_kind=1 var=r[16]
get_layer name="a.2" user1=1 var=r[17]
get_layer name="a.2" user2=1 var=r[18]
get_layer name="gone" exists=1 var=r[19]
get_layer name="a" exists=1 var=r[20]
get_layer name="gone" mask_name=1 var=#gone_text
get_layer name="gone" x=1 var=gone_real
)"));
  h.frame();  // the script ends in its first frame
  EXPECT_TRUE(h.frame_was_changed);
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  // Follows the order of the r indexes, not the order in set_layer. The last two are 0 because
  // "gone" was never made and because "a" without its number does not find "a.2".
  const std::vector<std::int64_t> expected = {1,    0,     200, 100, 50, 5, -7, 9,   3, 6, 4,
                                              5000, 20000, 11,  -12, 13, 0, 21, -22, 0, 0};
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(h.vm.variables().at(1000).integers.at(k), expected[k]) << "result " << k;
  // Name and number of the mask are joined with a dot into one stored string.
  EXPECT_EQ(h.text(1001), "m.4");
  // A node that does not exist gives the variable's zero, whatever is asked.
  EXPECT_EQ(h.text(1002), "");
  // The variable started at 2.5, so a 0 here proves that it was written and not merely left alone.
  EXPECT_EQ(h.vm.variables().at(1003).reals.at(0), 0.0);

  // What get_layer has no selector for is kept in the record as given.
  ASSERT_NE(h.record("W0/a.2"), nullptr);
  const LayerRecord& r = *h.record("W0/a.2");
  EXPECT_EQ(r.saturation, 100);
  EXPECT_EQ(r.tone, 0x102030);
  // Positions are also held in hundredths of a pixel: x=5 gives 500 and y=-7 gives -700.
  EXPECT_EQ(r.fine_x, 500);
  EXPECT_EQ(r.fine_y, -700);
  EXPECT_EQ(r.rotation_x, 90.0f);
  EXPECT_EQ(r.rotation_y, -45.0f);
  EXPECT_EQ(r.rotation_z, 7.0f);
  EXPECT_EQ(r.centre_x, 300);
  EXPECT_EQ(r.centre_y, -400);
  EXPECT_EQ(r.d3d_saturation, 70);
  EXPECT_EQ(r.d3d_tone, 0x405060);
  EXPECT_EQ(r.d3d_flag, 1);
  EXPECT_EQ(r.d3d_text, "gpu");
  EXPECT_EQ(r.d3d_level, 33);
  EXPECT_TRUE(r.shrink_in_place);
}

// The first command sets starting values and the second applies operators to them, so each result
// below depends on both. Some properties are held within a range and others are not.
TEST(SetLayer, OperatorsFollowEachPropertysRule) {
  LayerHarness h;
  ASSERT_TRUE(h.start(R"(
set_layer name="a" number=5 file="" opacity=200 x=10 y=10 rotation_z=250
set_layer name="a" number=5 opacity+=100 x+=3 fine_y=-250 order-=10 rotation_z/=-2 saturation-=200 user1-=4
)"));
  h.run_to_end();
  EXPECT_TRUE(h.reporter.requests.empty());
  const LayerRecord& r = *h.record("W0/a.5");
  // 200 + 100 would be 300; opacity stops at 256, which is fully opaque.
  EXPECT_EQ(r.opacity, 256);
  EXPECT_EQ(r.x, 13);
  // The pixel and hundredth forms move together: 10 + 3 = 13 pixels is 1300.
  EXPECT_EQ(r.fine_x, 1300);
  EXPECT_EQ(r.fine_y, -250);
  EXPECT_EQ(r.y, -2);  // hundredths to pixels truncate toward zero
  // With no order given, the number 5 served as the order; 5 - 10 = -5 is then raised to the
  // lowest order, 1.
  EXPECT_EQ(h.node("W0/a.5")->key(), 1);
  EXPECT_EQ(r.rotation_z, -125.0f);
  // Subtracting 200 would end below zero, so saturation is held at 0, unlike user1 below, which
  // goes negative freely.
  EXPECT_EQ(r.saturation, 0);
  EXPECT_EQ(r.user_value_1, -4);
}

// Covers the three ways to make a node: a trailing slash for a set, a number for a numbered layer,
// and an order with share for a layer that uses another's record.
TEST(SetLayer, CreationByNameNumberAndOrder) {
  LayerHarness h;
  ASSERT_TRUE(h.start(R"(
set_layer name="name/" width=40 height=30 order=5
set_layer name="name/" number=5 file=""
set_layer name="face" number=3 file=""
set_layer name="face" number=1 file=""
set_layer name="copy" order=2 share="face.3"
)"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  trees::Node* set = h.tree.find("W0/name", trees::Kind::group);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->key(), 5);
  EXPECT_EQ(layer_of(*set)->width, 40);
  EXPECT_EQ(layer_of(*set)->owned_pixels->height(), 30);
  // With a number the text names a layer: "name/" and 5 give the layer
  // ".5" inside the set, never a second set.
  trees::Node* numbered = h.tree.find("W0/name/.5", trees::Kind::leaf);
  ASSERT_NE(numbered, nullptr);
  EXPECT_EQ(numbered->key(), 5);
  // The numbered layer is the set's only child, so no stray node was made on the way.
  EXPECT_EQ(set->child_count(), 1u);
  trees::Node* face3 = h.node("W0/face.3");
  trees::Node* face1 = h.node("W0/face.1");
  ASSERT_TRUE(face3 && face1);
  EXPECT_EQ(face3->key(), 3);
  EXPECT_EQ(face1->key(), 1);
  trees::Node* copy = h.node("W0/copy");
  ASSERT_NE(copy, nullptr);
  // Sharing means one record under two nodes, not a copy: a property changed through either name
  // is seen through both, and share_count must match the number of holders.
  EXPECT_EQ(layer_of(*copy), layer_of(*face3));
  EXPECT_EQ(layer_of(*face3)->share_count, 2);
}

// Going from 100 x 50 to 60 x 80 crops one direction and extends the other in a single step, so
// both rules are checked on one picture.
TEST(SetLayer, CanvasChangeKeepsTheTopLeftAndFillsOpaqueBlack) {
  LayerHarness h;
  h.ctx.load_image = [](LayerRecord& r, std::string_view) { return coded_picture(r, 100, 50); };
  ASSERT_TRUE(h.start(R"(
set_layer name="pic" number=1 file="x.png" width=60 height=80
set_layer name="keep" number=2 file="x.png"
set_layer name="keep" number=2 width=10 height=10
)"));
  h.run_to_end();
  EXPECT_TRUE(h.reporter.requests.empty());
  const LayerRecord& r = *h.record("W0/pic.1");
  // These must hold before the loop below, which reads pixels up to these sizes.
  ASSERT_EQ(r.width, 60);
  ASSERT_EQ(r.height, 80);
  EXPECT_EQ(r.image_width, 60);
  const PixelBuffer& b = *r.owned_pixels;
  // Runs to 80 inclusive because the buffer holds one row more than the layer's height, and that
  // row has to be filled as well.
  for (int y = 0; y <= 80; ++y)  // the spare row too
    for (int x = 0; x < 60; ++x) {
      const std::uint8_t* p = b.pixel(x, y);
      const std::uint32_t v = p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
      // Pixel 5, 3 must read 0xFF400305. The top-left keeps its alpha of 0, which shows that the
      // old pixels are copied and not blended onto the black; from row 50 on there is no source,
      // so black is expected.
      const std::uint32_t want =
          y < 50 ? (x == 0 && y == 0 ? 0x00400000u
                                     : 0xFF400000u | std::uint32_t(y) << 8 | std::uint32_t(x))
                 : 0xFF000000u;
      ASSERT_EQ(v, want) << x << "," << y;
    }
  // Sizes without a file in the same command leave the image as it was.
  EXPECT_EQ(h.record("W0/keep.2")->width, 100);
  EXPECT_EQ(h.record("W0/keep.2")->owned_pixels->width(), 100);
}

// The first part reads a refused resize by its exact number; the table then tries single changes,
// each from a fresh 20 x 10 set, and only asks whether anything was reported.
TEST(SetLayer, LayerSetResizeKeepsRecordAndBufferTogether) {
  LayerHarness h;
  ASSERT_TRUE(h.start(R"(
set_layer name="g/" width=20 height=10 order=3
set_layer name="g/" width=10000
)"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{101000});
  const LayerRecord& r = *h.record("W0/g");
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.owned_pixels->width(), 20);
  EXPECT_EQ(r.owned_pixels->height(), 10);

  struct Case {
    const char* command;
    int width, height;  // what the record and its buffer then hold
    bool refused;
  };
  // A size left out keeps its old value, so height=5 alone gives 20 x 5. A refusal must leave both
  // at 20 x 10, even when the bad value is found only on making the buffer.
  const Case cases[] = {
      {"set_layer name=\"g/\" width=-1", 20, 10, true},
      {"set_layer name=\"g/\" height=100000000", 20, 10, true},  // no buffer that large
      {"set_layer name=\"g/\" width=30 height=12", 30, 12, false},
      {"set_layer name=\"g/\" height=5", 20, 5, false},
      {"set_layer name=\"g/\" width=0 height=0", 0, 0, false},  // a pass-through group
  };
  for (const Case& c : cases) {
    LayerHarness k;
    ASSERT_TRUE(
        k.start(std::string("set_layer name=\"g/\" width=20 height=10 order=3\n") + c.command));
    k.run_to_end();
    EXPECT_EQ(!k.reporter.requests.empty(), c.refused) << c.command;
    const LayerRecord& g = *k.record("W0/g");
    EXPECT_EQ(g.width, c.width) << c.command;
    EXPECT_EQ(g.height, c.height) << c.command;
    // image_width has to follow width, or the record would describe a picture of another size than
    // its buffer.
    EXPECT_EQ(g.image_width, c.width) << c.command;
    if (c.width > 0) {
      ASSERT_TRUE(g.owned_pixels) << c.command;
      EXPECT_EQ(g.owned_pixels->width(), c.width) << c.command;
      EXPECT_EQ(g.owned_pixels->height(), c.height) << c.command;
    } else {
      // At 0 x 0 the record lives on without a buffer, so code that reads a set's pixels has to
      // check owned_pixels first.
      EXPECT_FALSE(g.owned_pixels) << c.command;
    }
  }
}

// Children are numbered from 1 at the top, highest order first, and find_child answers with such a
// position. Every script line writes its own slot of r, so one wrong answer does not hide the
// others.
TEST(GetLayer, LayerSetChildrenAndFindChild) {
  LayerHarness h;
  ASSERT_TRUE(h.start(R"(
.var r int[12]
.var t text
set_layer name="g/" width=20 height=10 order=1
set_layer name="g/a" number=1 file="" user1=7
set_layer name="g/b" number=2 file="" user1=7 user2=3
set_layer name="g/c/" width=4 height=4 order=3
set_layer name="g/d" number=4 file="" user1=5
get_layer name="g/" child_count=1 var=r[0]
get_layer name="g/" find_child=1 user1=7 var=r[1]
get_layer name="g/" find_child=1 user1=7 position=3 var=r[2]
get_layer name="g/" find_child=1 user1=7 user2=3 var=r[3]
get_layer name="g/" find_child=1 user1=9 var=r[4]
get_layer name="g/" find_child=1 user1=7 position=9 var=r[5]
get_layer name="g/" find_child=1 var=r[6]
get_layer name="g/" find_child=1 user1=5 position=0 var=r[7]
get_layer name="g/" child_is_set=1 position=2 var=r[8]
get_layer name="g/" child_is_set=1 position=3 var=r[9]
get_layer name="g/" child_name=1 position=1 var=t
)"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  // From the top: d.4 (1), c (2), b.2 (3), a.1 (4).
  const std::vector<std::int64_t> expected = {4, 3, 3, 3, -1, -1, 0, 1, 1, 0};
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(h.vm.variables().at(1000).integers.at(k), expected[k]) << "result " << k;
  EXPECT_EQ(h.text(1001), "d.4");
}

// Mixes queries in screen coordinates with queries in the layer's own, on a layer inside a moved
// set, so a mix-up of the two gives a visibly different colour.
TEST(GetLayer, PointQueriesAndOpaqueBounds) {
  LayerHarness h;
  h.ctx.load_image = [](LayerRecord& r, std::string_view file) {
    // The 1 x 1 picture consists solely of the transparent top-left pixel, which makes a layer
    // with nothing opaque in it.
    return file == "clear" ? coded_picture(r, 1, 1) : coded_picture(r, 8, 6);
  };
  ASSERT_TRUE(h.start(R"(
.var r int[16]
set_layer name="g/" width=40 height=30 order=1 x=10 y=4
set_layer name="g/p" number=1 file="x" x=3 y=2
set_layer name="g/clear" number=2 file="clear"
get_layer name="g/p.1" colour_at=0 px=15 py=7 var=r[0]
get_layer name="g/p.1" alpha_at=0 px=15 py=7 var=r[1]
get_layer name="g/p.1" pixel_at=9 px=13 py=6 var=r[2]
get_layer name="g/p.1" colour_at=0 px=12 py=6 var=r[3]
get_layer name="g/p.1" colour_at=0 px=-1 py=6 var=r[4]
get_layer name="g/p.1" colour_at=0 px=64 py=6 var=r[5]
get_layer name="g/p.1" layer_colour_at=1 px=7 py=5 var=r[6]
get_layer name="g/p.1" layer_colour_at=1 px=8 py=5 var=r[7]
get_layer name="g/p.1" opaque_bounds=1 px=1 py=0 var=r[8]
get_layer name="g/p.1" opaque_bounds=1 px=2 py=0 var=r[9]
get_layer name="g/p.1" opaque_bounds=1 px=3 py=0 var=r[10]
get_layer name="g/p.1" opaque_bounds=1 px=4 py=0 var=r[11]
get_layer name="g/clear.2" opaque_bounds=1 px=1 py=0 var=r[12]
get_layer name="g/p.1" opaque_bounds=1 px=1 py=255 var=r[13]
)"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  // p.1 sits at 13, 6 on the screen: the point 15, 7 is its pixel 2, 1.
  const std::vector<std::int64_t> expected = {0x400102, 0xFF, 0x00400000, -1, -1, -1, 0x400507,
                                              -1,       0,    5,          0,  7,  -1, -1};
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(h.vm.variables().at(1000).integers.at(k), expected[k]) << "result " << k;
}

}  // namespace
}  // namespace kivra::graphics::testing_layers

namespace kivra::graphics::testing_layers {
namespace {

TEST(SetLayer, NamesResolveAgainstTheCurrentLayerPath) {
  LayerHarness h;
  // The set has to exist before the script runs, as the current path set next points into it.
  ASSERT_NE(h.tree.create_layer_set("W0/g", 1, 10, 10), nullptr);
  h.ctx.layer_path = [] { return std::string_view("W0/g"); };
  ASSERT_TRUE(h.start(R"(
.var r int
set_layer name="a" number=1 file=""
set_layer name="../b" number=1 file=""
set_layer name=":W0/c" number=1 file=""
r = 1
set_layer name="bad name" number=1 file=""
r = 2
)"));
  h.run_to_end();
  // A plain name lands under the current path, ".." climbs one level to W0, and a leading ":"
  // starts from the root whatever the current path is.
  EXPECT_NE(h.tree.find("W0/g/a.1", trees::Kind::leaf), nullptr);
  EXPECT_NE(h.tree.find("W0/b.1", trees::Kind::leaf), nullptr);
  EXPECT_NE(h.tree.find("W0/c.1", trees::Kind::leaf), nullptr);
  // A path error fails the command (its report ends the engine).
  EXPECT_EQ(h.numbers(), std::vector<int>{trees::msg_space_in_path});
  // r still holds 1, so the script stopped at the bad name and never reached r = 2.
  EXPECT_EQ(h.integer(1000), 1);
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
