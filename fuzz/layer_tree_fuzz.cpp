// Random layer trees with extreme positions, sizes, opacities, modes,
// masks and filters, changed and composed frame after frame: composition
// must never touch memory outside the buffers, and the window picture must
// not depend on the worker count.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/compositor/compositor.h"
#include "graphics/layers/layer_tree.h"

using namespace kivra;
using namespace kivra::graphics;

namespace {

// Members are initialised in declaration order, so the forest and the reporter must stay above the
// tree, and the tree and the pool above the compositor, which is built from them. The two path
// lists only grow: a removed node's path stays listed, so later steps also meet names that no
// longer resolve.
struct World {
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  LayerTree tree{*forest.layers, 48, 32, reporter};
  WorkerPool pool;
  Compositor compositor;
  std::vector<std::string> sets{"W0"}, layers;
  explicit World(unsigned workers)
      : pool(workers), compositor(tree, pool, row_routines(best_row_tier(true, true)), reporter) {}
};

// Mixes places near the 48 x 32 window with ones within 70 of either end of the 64-bit range,
// where adding a size can overflow: at the maximum less 10, a layer 60 wide would end 50 past the
// maximum.
std::int64_t position(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return in.ConsumeIntegralInRange<std::int64_t>(-80, 80);
    case 1: return std::numeric_limits<std::int64_t>::max() - in.ConsumeIntegralInRange<int>(0, 70);
    case 2: return std::numeric_limits<std::int64_t>::min() + in.ConsumeIntegralInRange<int>(0, 70);
    default: return in.ConsumeIntegral<std::int64_t>();
  }
}

// Null when the list is empty, where size() - 1 would wrap, or when the path no longer resolves,
// so callers must check.
trees::Node* pick(World& w, FuzzedDataProvider& in, bool set) {
  const auto& names = set ? w.sets : w.layers;
  if (names.empty()) return nullptr;
  const std::string& path = names[in.ConsumeIntegralInRange<std::size_t>(0, names.size() - 1)];
  return w.tree.find(path, set ? trees::Kind::group : trees::Kind::leaf);
}

// The pattern depends on nothing but place and seed, so both worlds get equal pictures. At x = 1,
// y = 1 with seed 1 the bytes are 1, 2, 0 and 75.
void fill(PixelBuffer& b, std::uint8_t seed) {
  for (int y = 0; y < b.height(); ++y)
    for (int x = 0; x < b.width(); ++x) {
      std::uint8_t* p = b.pixel(x, y);
      p[0] = static_cast<std::uint8_t>(x * seed);
      p[1] = static_cast<std::uint8_t>(y + seed);
      p[2] = static_cast<std::uint8_t>(x ^ y);
      p[3] = static_cast<std::uint8_t>((x + y) * 37 + seed);
    }
}

// Applies one step of the script to both worlds identically.
void step(World& w, FuzzedDataProvider& in, int op) {
  // A call changes one world, and the caller repeats it on the other. What a step draws from the
  // input may depend only on that input and on state the worlds share, or the two readers drift
  // apart.
  switch (op) {
    case 0: {  // a new layer with an image
      const std::string parent = w.sets[in.ConsumeIntegralInRange<std::size_t>(0, w.sets.size() - 1)];
      if (!w.tree.find(parent, trees::Kind::group)) return;
      // The list never shrinks, so its size gives a number that no recorded layer has, even after
      // removals.
      const std::string path = parent + "/l" + std::to_string(w.layers.size());
      trees::Node* n = w.tree.create_layer(path, in.ConsumeIntegralInRange<int>(-3, 3));
      if (!n) return;
      w.layers.push_back(path);
      LayerRecord& r = *layer_of(*n);
      // Width 0 and heights 0 and -1 are asked for too; if no buffer comes back, the layer stays
      // in the tree without an image.
      const int width = in.ConsumeBool() ? 8193 : in.ConsumeIntegralInRange<int>(0, 70);
      const int height = in.ConsumeIntegralInRange<int>(-1, 40);
      if (auto b = PixelBuffer::allocate(width, height, w.reporter)) {
        fill(*b, static_cast<std::uint8_t>(w.layers.size()));
        install_image(r, std::move(*b));
      }
      r.x = position(in);
      r.y = position(in);
      w.tree.mark_layer_changed(*n);
      return;
    }
    case 1: {  // a new layer set, possibly pass-through
      const std::string parent = w.sets[in.ConsumeIntegralInRange<std::size_t>(0, w.sets.size() - 1)];
      if (!w.tree.find(parent, trees::Kind::group)) return;
      const std::string path = parent + "/s" + std::to_string(w.sets.size());
      const int width = in.ConsumeIntegralInRange<int>(-2, 60);
      const int height = in.ConsumeIntegralInRange<int>(-2, 60);
      trees::Node* n = w.tree.create_layer_set(path, in.ConsumeIntegralInRange<int>(-3, 3), width, height);
      if (!n) return;
      w.sets.push_back(path);
      layer_of(*n)->x = position(in);
      layer_of(*n)->y = position(in);
      w.tree.mark_set_changed(*n);
      return;
    }
    case 2: {  // property changes, stored unchecked like a script would
      trees::Node* n = pick(w, in, in.ConsumeBool());
      if (!n) return;
      LayerRecord& r = *layer_of(*n);
      // Marked here and again after the switch, so the tree is told of the record both as it was
      // and as it becomes.
      w.tree.mark_layer_changed(*n);
      switch (in.ConsumeIntegralInRange<int>(0, 8)) {
        case 0: r.x = position(in); r.y = position(in); break;
        case 1: r.opacity = in.ConsumeIntegral<std::int16_t>(); break;
        case 2: r.blend_mode = in.ConsumeIntegral<std::uint8_t>(); break;
        case 3: r.has_alpha = in.ConsumeBool(); break;
        case 4: r.tone = in.ConsumeIntegral<std::int32_t>(); break;
        case 5: r.saturation = in.ConsumeIntegral<std::int32_t>(); break;
        case 6:
          // The mask can name a removed layer, the layer itself or no layer at all.
          r.mask_name = w.layers.empty() ? "nothing" : w.layers[in.ConsumeIntegralInRange<std::size_t>(0, w.layers.size() - 1)];
          r.mask_threshold = in.ConsumeIntegral<std::int16_t>();
          r.mask_softness = in.ConsumeIntegral<std::int16_t>();
          break;
        case 7: r.visible = in.ConsumeBool(); break;
        // Size fields shrunk or grown without a new buffer, as effects may.
        default: r.width = in.ConsumeIntegralInRange<int>(-5, 100); r.height = in.ConsumeIntegralInRange<int>(-5, 100); break;
      }
      w.tree.mark_layer_changed(*n);
      if (n->is_group()) w.tree.mark_set_changed(*n);
      return;
    }
    case 3: {
      // This can take away "W0" itself, after which steps that draw it as a parent return early.
      if (trees::Node* n = pick(w, in, in.ConsumeBool())) w.tree.remove(*n);
      return;
    }
    case 4: {
      if (trees::Node* n = pick(w, in, in.ConsumeBool())) {
        w.tree.change_draw_order(*n, in.ConsumeIntegralInRange<int>(-5, 5));
        w.tree.mark_layer_changed(*n);
      }
      return;
    }
    case 5: {
      if (trees::Node* n = pick(w, in, true)) (void)w.compositor.compose_own_buffer(*n);
      return;
    }
    default: {
      (void)w.compositor.compose_window(0);
      // The reset comes last, so changes made since the previous frame are still marked while the
      // window is composed.
      w.tree.reset_after_present();
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World one(1), four(4);
  // Two readers over the same bytes hand out the same values as long as both worlds ask for the
  // same things in the same order, so testing one of them for the end is enough.
  FuzzedDataProvider a(data, size), b(data, size);
  for (int i = 0; i < 64 && a.remaining_bytes() > 0; ++i) {
    const int op_a = a.ConsumeIntegralInRange<int>(0, 6);
    const int op_b = b.ConsumeIntegralInRange<int>(0, 6);
    step(one, a, op_a);
    step(four, b, op_b);
  }
  (void)one.compositor.compose_window(0);
  (void)four.compositor.compose_window(0);
  if (!one.tree.window_set() || !four.tree.window_set()) {
    // If one world has lost its window set, the other must have lost it too.
    if (one.tree.window_set() != nullptr || four.tree.window_set() != nullptr) std::abort();
    return 0;  // the script deleted "W0"
  }
  const PixelBuffer* p1 = layer_of(*one.tree.window_set())->current_pixels();
  const PixelBuffer* p4 = layer_of(*four.tree.window_set())->current_pixels();
  if (!p1 || !p4) return 0;
  // Whole strides are compared, so any spare bytes at the row ends count too.
  if (std::memcmp(p1->data(), p4->data(), p1->stride() * p1->height()) != 0) std::abort();
  return 0;
}
