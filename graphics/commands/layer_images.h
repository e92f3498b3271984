#pragma once
// Images the layer commands put into records: the 1 x 1 transparent
// placeholder (what a layer shows until a file is decoded), a decoded
// picture, an image file through the context's loader, and the canvas change (a new size, opaque
// black, with the old picture's top-left part kept).
#include <cstdint>
#include <span>
#include <string_view>

#include "base/report.h"
#include "graphics/commands/layer_context.h"
#include "graphics/commands/layer_messages.h"
#include "graphics/layers/layer_record.h"
#include "resources/image_cache.h"

namespace kivra::graphics {

// Blue, green, red 128 and alpha 0, as every fully transparent pixel.
inline constexpr std::uint32_t transparent_filler = 0x00808080;

// The placeholder image: has_alpha 0, filtered copy dropped.
bool install_placeholder(LayerRecord& layer, Reporter& reporter);

// BGRA rows (stride width * 4) of a decoded picture become the layer's
// image; false after a report (size refused, no memory).
bool install_picture(LayerRecord& layer, std::span<const std::uint8_t> pixels, std::int64_t width,
                     std::int64_t height, bool has_alpha, Reporter& reporter);

// A decoded or cached image (its flag byte is the has-alpha flag).
bool install_cached(LayerRecord& layer, const CachedImage& image, Reporter& reporter);

// Loads an image file into the layer as the context says (its load_image,
// else its loader and decoder); a missing file, a name the loader refuses
// (one that would leave the game folder) and a file found while no decoder
// is given all give the placeholder. False after a report: 100030 (with
// the command's name) for a file that is not an image, the loader's own
// report for a read failure, the decoder's for bytes that do not decode.
bool load_layer_file(LayerContext& ctx, LayerRecord& layer, std::string_view file,
                     std::string_view command, Reporter& reporter);

// A width x height canvas filled with opaque black (the spare row too),
// the old picture's top-left min(w) x min(h) copied in; false after a
// report, the layer then unchanged.
bool change_canvas(LayerRecord& layer, std::int64_t width, std::int64_t height, Reporter& reporter);

}  // namespace kivra::graphics
