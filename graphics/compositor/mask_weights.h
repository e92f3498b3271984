#pragma once
// The mask look-up table of one masked blend: the weight of each mask value
// (the mask pixel's blue byte) from the layer's opacity, mask threshold and
// mask softness. Each blend builds its own table, so blends never share one.
#include <cstdint>

namespace kivra::graphics {

struct MaskWeights {
  std::int32_t weight[256];
};

// Inputs are clamped to 0..256 here (layers may store values outside it);
// weights come out in 0..256. Softness 256 gives a hard step at 256 - t.
MaskWeights build_mask_weights(int opacity, int threshold, int softness);

}  // namespace kivra::graphics
