#pragma once
// Layer image records (kind 1): the size of the property image (1680), the
// size of the pixels, the property image (the layer's width at offset 136
// and height at 140; the rest is written from the record for other readers
// and never read back), then width x height BGRA pixels, rows top to
// bottom, no spare row; zlib at level 9.
//
// Loading checks, in order: the property-image size (108110), the width
// (above 8192: 100010 with the box), a size that cannot be held (104030),
// then that the pixel size and the raw size are exactly what the width and
// height give (900000), all in 64-bit arithmetic.
#include <cstdint>
#include <span>
#include <vector>

#include "graphics/layers/layer_record.h"
#include "save/save_fault.h"

namespace kivra::save {

// Appends a kind-1 record of the layer's own pixels (a layer without a
// buffer is saved as its size of zero pixels).
Failure append_layer_record(std::vector<std::uint8_t>& out, const graphics::LayerRecord& layer);

struct LayerPixels {
  std::int32_t width = 0, height = 0;
  std::span<const std::uint8_t> pixels;  // into the raw form, width * 4 * height bytes
};
// Checks a raw form; `name` is the layer path named by a 104030 report.
Failure decode_layer(std::span<const std::uint8_t> raw, const std::string& name, LayerPixels& out);

}  // namespace kivra::save
