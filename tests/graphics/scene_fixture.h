/*
 * Turns a declarative Scene into a live layer tree and composes it into a window buffer that a
 * test can read back. World creates the layer sets first, then gives each layer a freshly filled
 * pixel buffer, copies the spec's fields into its record and marks it changed. After that, frame()
 * composes the window, and pixel() and bytes() read the window's own buffer. A path ties a spec to
 * the tree: the string that creates a node also finds it again later.
 */
#pragma once
// Scenes for the compositor tests: a declarative list of layer sets and
// layers, built into a layer tree through the layer API, with pixel
// patterns made in code.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/compositor/compositor.h"
#include "graphics/layers/layer_tree.h"

namespace kivra::graphics::testing_scene {

enum Pattern { solid, gradient, checker, blue_ramp };

struct SetSpec {
  std::string path;
  std::int64_t key;
  int w, h;
  std::int64_t x = 0, y = 0;
  bool visible = true;
};

struct LayerSpec {
  std::string path;
  std::int64_t key;
  int w, h;
  std::int64_t x = 0, y = 0;
  Pattern pattern = solid;
  std::uint32_t colour = 0xFF336699;  // 0xAARRGGBB for solid
  bool alpha = false;
  int opacity = 256;
  int mode = 0;
  std::string mask = "";
  int threshold = 256, softness = 0;
  std::int32_t tone = 0x808080, saturation = 128;
  bool visible = true;
  int image_kind = 0;
};

// "W0/mask": a hidden w x h layer of blue ramps that masked layers name as
// "mask" (drawn only as a mask).
inline LayerSpec hidden_mask(int w, int h) {
  LayerSpec mask{"W0/mask", 0, w, h};
  mask.pattern = blue_ramp;
  mask.visible = false;
  return mask;
}

struct Scene {
  int width = 200, height = 150;
  std::vector<SetSpec> sets;
  std::vector<LayerSpec> layers;
};

inline void fill(PixelBuffer& b, const LayerSpec& s) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::uint8_t* p = b.pixel(x, y);
      switch (s.pattern) {
        case solid:
          // Bytes lie blue, green, red, alpha in memory, so 0xFF336699 is stored as 99 66 33 FF.
          p[0] = s.colour & 0xFF;
          p[1] = (s.colour >> 8) & 0xFF;
          p[2] = (s.colour >> 16) & 0xFF;
          p[3] = s.colour >> 24;
          break;
        case gradient:
          // The casts keep the low eight bits, so the ramps wrap: x = 37 gives 259, stored as 3.
          p[0] = static_cast<std::uint8_t>(x * 7);
          p[1] = static_cast<std::uint8_t>(y * 5);
          p[2] = static_cast<std::uint8_t>(x + y);
          p[3] = static_cast<std::uint8_t>(x * 3 + y);
          break;
        case checker: {
          static const std::uint8_t alphas[] = {0, 255, 128, 40};
          p[0] = static_cast<std::uint8_t>(200 - x);
          p[1] = static_cast<std::uint8_t>(y * 9);
          p[2] = 0xC0;
          // Cells are 3 x 3 pixels and the sum of the cell numbers picks the alpha: pixel (4, 7)
          // is in cell (1, 2), so it takes entry 3, which is 40.
          p[3] = alphas[((x / 3) + (y / 3)) % 4];
          break;
        }
        case blue_ramp:
          // A width of 5 gives 0, 63, 127, 191, 255. The test for width 1 avoids a division by
          // zero.
          p[0] = static_cast<std::uint8_t>(b.width() > 1 ? x * 255 / (b.width() - 1) : 0);
          p[1] = p[2] = 0x11;
          p[3] = 0xFF;
          break;
      }
    }
}

inline void apply(LayerRecord& r, const LayerSpec& s) {
  r.x = s.x;
  r.y = s.y;
  r.has_alpha = s.alpha;
  r.opacity = static_cast<std::int16_t>(s.opacity);
  r.blend_mode = static_cast<std::uint8_t>(s.mode);
  r.mask_name = s.mask;
  r.mask_threshold = static_cast<std::int16_t>(s.threshold);
  r.mask_softness = static_cast<std::int16_t>(s.softness);
  r.tone = s.tone;
  r.saturation = s.saturation;
  r.visible = s.visible;
  r.image_kind = static_cast<std::uint8_t>(s.image_kind);
}

// A tree, a pool and a compositor for one scene.
struct World {
  // Declaration order matters: the tree is built from the forest and reporter, and the compositor
  // from the tree and pool. Destruction runs the other way, so the compositor goes first.
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  std::unique_ptr<LayerTree> tree;
  WorkerPool pool;
  Compositor compositor;

  World(const Scene& scene, unsigned workers = 4, RowTier tier = RowTier::scalar)
      : tree(std::make_unique<LayerTree>(*forest.layers, scene.width, scene.height, reporter)),
        pool(workers),
        compositor(*tree, pool, row_routines(tier), reporter) {
    for (const SetSpec& s : scene.sets) {
      trees::Node* n = tree->create_layer_set(s.path, s.key, s.w, s.h);
      LayerRecord& r = *layer_of(*n);
      r.x = s.x;
      r.y = s.y;
      r.visible = s.visible;
      tree->mark_set_changed(*n);
    }
    for (const LayerSpec& s : scene.layers) {
      trees::Node* n = tree->create_layer(s.path, s.key);
      LayerRecord& r = *layer_of(*n);
      auto b = PixelBuffer::allocate(s.w, s.h, reporter);
      fill(*b, s);
      install_image(r, std::move(*b));
      // Applied after the image is installed, so the spec's values have the last word in the
      // record.
      apply(r, s);
      tree->mark_layer_changed(*n);
    }
  }
  trees::Node* node(const std::string& path) {
    trees::Node* n = tree->find(path, trees::Kind::leaf);
    return n ? n : tree->find(path, trees::Kind::group);
  }
  LayerRecord& record(const std::string& path) { return *layer_of(*node(path)); }
  LayerRecord& window() { return *layer_of(*tree->window_set()); }
  const PixelBuffer& screen() { return *window().owned_pixels; }
  std::vector<std::uint8_t> bytes() {
    const PixelBuffer& b = screen();
    return {b.data(), b.data() + b.stride() * b.height()};
  }
  std::uint32_t pixel(int x, int y) {
    const std::uint8_t* p = screen().pixel(x, y);
    // Alpha is widened first because 255 << 24 does not fit a signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24);
  }
  bool frame() {
    const bool ok = compositor.compose_window(0);
    // The reset also runs after a failed compose, so the result is saved before it.
    tree->reset_after_present();
    return ok;
  }
};

}  // namespace kivra::graphics::testing_scene
