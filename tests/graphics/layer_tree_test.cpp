/*
 * Checks the layer tree's bookkeeping: names, draw order, record sharing, buffer sizes and, above
 * all, the dirty rectangles that gather what must be redrawn. The tests build sets and layers
 * under the window set "W0", change records directly, then call the mark functions, which clip a
 * rectangle to each sized set and shift it by that set's position on the way up to W0. Rectangles
 * hold inclusive edges, so a 4-pixel layer at 0 spans 0 to 3. Dirty state lasts until
 * `reset_after_present`, so tests call it after their setup to leave only the change under test.
 */
#include "graphics/layers/layer_tree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace kivra::graphics {
namespace {

class LayerTreeTest : public testing::Test {
protected:
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  // Built from `forest` and `reporter`, so it must stay declared after them: members are
  // constructed in declaration order and destroyed in reverse.
  LayerTree tree{*forest.layers, 64, 48, reporter};

  // Gives the new layer a real buffer and writes its position straight into the record. Nothing
  // here marks the layer as changed, so a test that expects a dirty rectangle has to call a mark
  // function itself.
  trees::Node* layer(const std::string& path, std::int64_t key, int w, int h, std::int64_t x = 0,
                     std::int64_t y = 0) {
    trees::Node* n = tree.create_layer(path, key);
    EXPECT_NE(n, nullptr) << path;
    LayerRecord& r = *layer_of(*n);
    install_image(r, *PixelBuffer::allocate(w, h, reporter));
    r.x = x;
    r.y = y;
    return n;
  }
  LayerRecord& w0() { return *layer_of(*tree.window_set()); }
  // Sibling order is draw order, so the result shows how the children are sorted.
  std::vector<std::string> names(trees::Node& set) {
    std::vector<std::string> out;
    for (trees::Node* c = set.first_child(); c; c = c->next()) out.push_back(c->name());
    return out;
  }
};

TEST_F(LayerTreeTest, WindowSetAndFreshRecordDefaults) {
  ASSERT_NE(tree.window_set(), nullptr);
  EXPECT_EQ(tree.window_set()->name(), "W0");
  EXPECT_EQ(tree.window_set()->key(), 1);
  EXPECT_EQ(tree.display_target(0), tree.window_set());
  EXPECT_TRUE(w0().is_display_target);
  ASSERT_TRUE(w0().owned_pixels);
  EXPECT_EQ(w0().owned_pixels->width(), 64);
  EXPECT_EQ(w0().owned_pixels->height(), 48);

  // A fresh record is neutral: full opacity, a tone and saturation that leave pixels as they are,
  // and a threshold of 256, which ignores any mask. It has a 1x1 size but no pixels until an image
  // is installed.
  const LayerRecord& r = *layer_of(*tree.create_layer("W0/a", 0));
  EXPECT_EQ(r.opacity, 256);
  EXPECT_EQ(r.blend_mode, 0);
  EXPECT_EQ(r.tone, 0x808080);
  EXPECT_EQ(r.saturation, 128);
  EXPECT_EQ(r.mask_threshold, 256);
  EXPECT_TRUE(r.visible);
  EXPECT_EQ(r.share_count, 1);
  EXPECT_EQ(r.width, 1);
  EXPECT_EQ(r.height, 1);
  EXPECT_EQ(r.scale_x, 10000);
  EXPECT_EQ(r.current_pixels(), nullptr);
}

TEST_F(LayerTreeTest, NumberedNamesAndDrawOrder) {
  ResolvedLayerName face3 = tree.resolve("face", 3, "W0");
  ASSERT_TRUE(face3.ok);
  EXPECT_EQ(face3.path, "W0/face.3");
  EXPECT_FALSE(face3.is_set);
  tree.create_layer(face3.path, 3);
  tree.create_layer(tree.resolve("face", 1, "W0").path, 1);
  tree.create_layer("W0/late", 3);  // equal key: after the existing one
  EXPECT_EQ(names(*tree.window_set()), (std::vector<std::string>{"face.1", "face.3", "late"}));

  // A path ending in "/" names a set, but with a number always a layer.
  EXPECT_TRUE(tree.resolve("g/", std::nullopt, "W0").is_set);
  EXPECT_FALSE(tree.resolve("g/", 2, "W0").is_set);

  // A layer and a layer set of one name are found separately.
  trees::Node* set = tree.create_layer_set("W0/face.3", 9, 4, 4);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(tree.find("W0/face.3", trees::Kind::group), set);
  EXPECT_NE(tree.find("W0/face.3", trees::Kind::leaf), set);
  EXPECT_NE(tree.find("W0/face.3", trees::Kind::leaf), nullptr);

  trees::Node* late = tree.find("W0/late", trees::Kind::leaf);
  // Key 0 sorts before the 1 of face.1, so the node moves from last to first at once.
  EXPECT_TRUE(tree.change_draw_order(*late, 0));
  EXPECT_EQ(names(*tree.window_set()).front(), "late");

  // A missing parent set is reported and not created on the way.
  EXPECT_EQ(tree.create_layer("W0/missing/x", 0), nullptr);
  EXPECT_TRUE(reporter.has(trees::msg_group_missing));
}

TEST_F(LayerTreeTest, PixelBufferSizesAreChecked) {
  // Three rows of 12 bytes plus 4 make 40 bytes, though the two rows of pixels need only 24.
  EXPECT_EQ(pixel_buffer_bytes(3, 2), std::optional<std::size_t>(3 * 4 * 3 + 4));
  struct Case {
    std::int64_t w, h;
    int message;  // 0: accepted
  } cases[] = {{8192, 1, 0},
               {8193, 1, msg_image_too_wide},
               {0, 5, msg_no_pixel_memory},
               {5, 0, msg_no_pixel_memory},
               {5, -3, msg_no_pixel_memory},
               {8192, std::numeric_limits<std::int64_t>::max(), msg_no_pixel_memory},
               {8192, 40000, msg_no_pixel_memory}};
  for (const Case& c : cases) {
    // A new reporter for each case, so a message left by an earlier one cannot satisfy the check.
    RecordingReporter r;
    auto b = PixelBuffer::allocate(c.w, c.h, r);
    EXPECT_EQ(b.has_value(), c.message == 0) << c.w << "x" << c.h;
    if (c.message) {
      EXPECT_TRUE(r.has(c.message)) << c.w << "x" << c.h;
    }
  }
  auto b = PixelBuffer::allocate(8, 8, reporter);
  b->pixel(7, 7)[0] = 9;
  const std::size_t capacity = b->capacity();
  ASSERT_TRUE(b->resize(4, 4, reporter));
  EXPECT_EQ(b->capacity(), capacity);  // in place
  EXPECT_EQ(b->pixel(3, 3)[0], 0);     // zero-filled again
  // 9000 is over the width limit of 8192. A refused resize leaves the buffer at its old size.
  EXPECT_FALSE(b->resize(9000, 1, reporter));
  EXPECT_EQ(b->width(), 4);
}

TEST_F(LayerTreeTest, MarkLayerChangedClipsPerSet) {
  tree.reset_after_present();
  trees::Node* set = tree.create_layer_set("W0/g", 5, 10, 10);
  layer_of(*set)->x = 20;
  layer_of(*set)->y = 30;
  tree.reset_after_present();

  // Inside the nested set: clipped to it, then moved into W0.
  trees::Node* a = layer("W0/g/a", 0, 8, 8, 6, -2);
  tree.mark_layer_changed(*a);
  // The layer spans x 6 to 13 and y -2 to 5; the 10x10 set cuts that to 6..9 and 0..5. Adding the
  // set's position (20, 30) gives W0's rectangle.
  EXPECT_EQ(layer_of(*set)->dirty_rect, (Rect{6, 0, 9, 5}));
  EXPECT_EQ(w0().dirty_rect, (Rect{26, 30, 29, 35}));
  EXPECT_TRUE(w0().modified);

  // A change far outside leaves both untouched; a later one unions.
  trees::Node* far = layer("W0/g/far", 0, 4, 4, 500, 500);
  tree.mark_layer_changed(*far);
  EXPECT_EQ(layer_of(*set)->dirty_rect, (Rect{6, 0, 9, 5}));
  // Still the count from `a`: a rectangle that clips to nothing is not counted.
  EXPECT_EQ(w0().dirty_count, 1);
  trees::Node* b = layer("W0/b", 0, 2, 2, 1, 1);
  tree.mark_layer_changed(*b);
  EXPECT_EQ(w0().dirty_rect, (Rect{1, 1, 29, 35}));

  // Extreme positions saturate instead of overflowing.
  trees::Node* edge = layer("W0/g/edge", 0, 4, 4, std::numeric_limits<std::int64_t>::max(),
                            std::numeric_limits<std::int64_t>::min());
  tree.mark_layer_changed(*edge);
  EXPECT_EQ(w0().dirty_rect, (Rect{1, 1, 29, 35}));
}

TEST_F(LayerTreeTest, PassThroughSetTakesRectanglesUnclipped) {
  trees::Node* group = tree.create_layer_set("W0/p", 5, 0, 0);
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(layer_of(*group)->owned_pixels);
  layer_of(*group)->x = 10;
  tree.reset_after_present();
  trees::Node* a = layer("W0/p/a", 0, 100, 4, -50, 2);
  tree.mark_layer_changed(*a);
  // The 0x0 set keeps the full span -50..49. Its x of 10 turns that into -40..59, and W0 cuts the
  // left edge to 0.
  EXPECT_EQ(layer_of(*group)->dirty_rect, (Rect{-50, 2, 49, 5}));
  EXPECT_EQ(w0().dirty_rect, (Rect{0, 2, 59, 5}));  // W0 clips
}

TEST_F(LayerTreeTest, MarkSetChangedUnionsDrawableChildren) {
  trees::Node* set = tree.create_layer_set("W0/g", 5, 40, 40);
  layer_of(*set)->x = 4;
  layer("W0/g/a", 0, 2, 2, 1, 1);
  layer_of(*layer("W0/g/hidden", 0, 30, 30, 0, 0))->visible = false;
  layer_of(*layer("W0/g/clear", 0, 30, 30, 0, 0))->opacity = 0;
  LayerRecord& masked = *layer_of(*layer("W0/g/masked", 0, 30, 30, 0, 0));
  masked.mask_name = "m";
  masked.mask_threshold = 0;
  layer_of(*layer("W0/g/texture", 0, 30, 30, 0, 0))->image_kind = image_texture;
  trees::Node* inner = tree.create_layer_set("W0/g/inner", 0, 0, 0);
  layer_of(*inner)->x = 10;
  layer("W0/g/inner/c", 0, 3, 3, 5, 5);
  tree.reset_after_present();
  tree.mark_set_changed(*set);
  // Only `a` (1..2) and `c` count; `c` lies at 5..7 and is shifted by the inner set's 10 to
  // 15..17. Any of the four undrawn 30x30 layers would have pulled the left and top edges to 0.
  EXPECT_EQ(layer_of(*set)->dirty_rect, (Rect{1, 1, 17, 7}));
  EXPECT_EQ(w0().dirty_rect, (Rect{5, 1, 21, 7}));
}

TEST_F(LayerTreeTest, SharedRecordsOutliveOneName) {
  trees::Node* a = layer("W0/a", 0, 4, 4);
  trees::Node* b = tree.create_shared_layer("W0/b", 1, *a);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(layer_of(*a), layer_of(*b));
  EXPECT_EQ(layer_of(*a)->share_count, 2);
  // A weak pointer watches the record without keeping it alive, so it expires exactly when the
  // last name is removed.
  std::weak_ptr<LayerRecord> watch = dynamic_cast<LayerNodeRecord*>(a->record())->record;
  tree.remove(*a);
  EXPECT_EQ(tree.find("W0/a", trees::Kind::leaf), nullptr);
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(layer_of(*b)->share_count, 1);
  EXPECT_NE(layer_of(*b)->current_pixels(), nullptr);
  tree.remove(*b);
  EXPECT_TRUE(watch.expired());
}

TEST_F(LayerTreeTest, DeletingSetsRemovesSubtreeAndMarksWhatTheyShowed) {
  trees::Node* group = tree.create_layer_set("W0/p", 5, 0, 0);
  tree.create_layer_set("W0/p/q", 0, 8, 8);
  layer("W0/p/q/deep", 0, 4, 4, 1, 1);
  layer("W0/p/a", 0, 3, 3, 30, 40);
  tree.reset_after_present();
  tree.remove(*group);
  EXPECT_EQ(tree.find("W0/p", trees::Kind::group), nullptr);
  EXPECT_TRUE(w0().has_dirty);
  // A pass-through set has no area of its own: the children's areas count.
  EXPECT_EQ(w0().dirty_rect, (Rect{1, 1, 32, 42}));

  // Deleting a display target clears the window's reference.
  trees::Node* target = tree.create_layer_set("W0/t", 6, 4, 4);
  tree.set_display_target(1, target);
  tree.remove(*target);
  // Removal must clear the window's pointer, or it would dangle; the other display target is left
  // alone.
  EXPECT_EQ(tree.display_target(1), nullptr);
  EXPECT_EQ(tree.display_target(0), tree.window_set());
}

TEST_F(LayerTreeTest, ResetAfterPresentKeepsTheDirtyRect) {
  layer("W0/a", 0, 2, 2, 3, 3);
  tree.mark_layer_changed(*tree.find("W0/a", trees::Kind::leaf));
  w0().present_rect = Rect{0, 0, 5, 5};
  const int count = w0().dirty_count;
  tree.reset_after_present();
  EXPECT_FALSE(w0().has_dirty);
  EXPECT_FALSE(w0().modified);
  EXPECT_EQ(w0().dirty_count, 0);
  EXPECT_EQ(w0().prev_dirty_count, count);
  EXPECT_TRUE(w0().present_rect.empty());
  // The old rectangle stays readable after a present, so `has_dirty` and not the rectangle tells
  // whether there is anything to redraw.
  EXPECT_FALSE(w0().dirty_rect.empty());
}

TEST_F(LayerTreeTest, MaskToAlphaCopiesTheBlueBytesIntoOwnedPixels) {
  LayerRecord& l = *layer_of(*layer("W0/l", 0, 3, 2));
  LayerRecord& m = *layer_of(*layer("W0/m", 0, 3, 2));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      std::uint8_t* p = m.owned_pixels->pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * 10 + y);
      // Green and red are 0xFF so that copying the wrong channel would show. The blue byte at (2,
      // 1) is 2 * 10 + 1 = 21, the alpha expected below.
      p[1] = p[2] = 0xFF;
    }
  l.tone = 0x000000;
  const std::uint64_t version = l.pixel_version;
  EXPECT_EQ(mask_to_alpha(l, m), MaskToAlphaResult::done);
  EXPECT_TRUE(l.has_alpha);
  // The bytes changed in place, so the version has to change as well.
  EXPECT_NE(l.pixel_version, version);
  EXPECT_EQ(l.owned_pixels->pixel(2, 1)[3], 21);
  EXPECT_EQ(l.owned_pixels->pixel(2, 1)[1], 0);

  LayerRecord& small = *layer_of(*layer("W0/s", 0, 2, 2));
  EXPECT_EQ(mask_to_alpha(l, small), MaskToAlphaResult::size_mismatch);
  LayerRecord& empty = *layer_of(*tree.create_layer("W0/e", 0));
  // The size is made to match the mask, so the missing pixels are the sole reason for the refusal.
  empty.width = 3;
  empty.height = 2;
  EXPECT_EQ(mask_to_alpha(empty, m), MaskToAlphaResult::no_pixels);
}

TEST(RecordText, LongTextsAreRefused) {
  std::string field = "old";
  EXPECT_TRUE(set_record_text(field, std::string(260, 'a')));
  // 260 characters is the longest text accepted. A longer one is refused whole, not cut, and the
  // field keeps its earlier value.
  EXPECT_FALSE(set_record_text(field, std::string(261, 'a')));
  EXPECT_EQ(field.size(), 260u);
}

}  // namespace
}  // namespace kivra::graphics
