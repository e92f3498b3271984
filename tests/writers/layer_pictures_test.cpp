// The layer a save reads: found on the tree by name and number, its pixels as drawn.
#include "files/layer_pictures.h"

#include <gtest/gtest.h>

namespace kivra::files {
namespace {

using graphics::install_image;
using graphics::layer_of;
using graphics::PixelBuffer;

struct Tree {
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  graphics::LayerTree tree{*forest.layers, 64, 48, reporter};
  graphics::LayerRecord& layer(const std::string& path, int w, int h) {
    trees::Node* n = tree.create_layer(path, 1);
    EXPECT_NE(n, nullptr) << path;
    graphics::LayerRecord& r = *layer_of(*n);
    install_image(r, *PixelBuffer::allocate(w, h, reporter));
    return r;
  }
};

TEST(LayerImages, FindsLayersByNameAndNumberAgainstTheCurrentPath) {
  Tree t;
  graphics::LayerRecord& pic = t.layer("W0/pic", 5, 3);
  pic.has_alpha = true;
  t.layer("W0/pic.2", 7, 2);
  LayerImage a = find_layer_image(t.tree, "W0", "pic", std::nullopt);
  ASSERT_EQ(a.found, LayerImage::Found::yes);
  EXPECT_EQ(a.image.width, 5);
  EXPECT_EQ(a.image.height, 3);
  EXPECT_EQ(a.image.stride, 20u);
  EXPECT_TRUE(a.image.has_alpha);
  EXPECT_EQ(a.image.pixels, pic.owned_pixels->data());
  LayerImage b = find_layer_image(t.tree, "W0", "pic", 2);
  ASSERT_EQ(b.found, LayerImage::Found::yes);
  EXPECT_EQ(b.image.width, 7);
  LayerImage c = find_layer_image(t.tree, "W0", "nothing", std::nullopt);
  EXPECT_EQ(c.found, LayerImage::Found::missing);
  EXPECT_EQ(c.path, "W0/nothing");
  EXPECT_TRUE(t.reporter.requests.empty());
}

TEST(LayerImages, AFilteredLayerIsSavedAsDrawnAndAnEmptyOneHasNoPicture) {
  Tree t;
  graphics::LayerRecord& pic = t.layer("W0/pic", 2, 2);
  pic.tone = 0x102030;
  pic.filtered_pixels = PixelBuffer::allocate(2, 2, t.reporter);
  pic.filtered_key = pic.filter_key();
  EXPECT_EQ(image_of(pic).pixels, pic.filtered_pixels->data());

  graphics::LayerRecord fresh;  // never given pixels
  EXPECT_FALSE(image_of(fresh).usable());
}

}  // namespace
}  // namespace kivra::files
