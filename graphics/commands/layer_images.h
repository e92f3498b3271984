#pragma once
// Images the layer commands put into records: the 1 x 1 transparent
// placeholder (what a layer shows until a file is decoded), a decoded
// picture, an image file found through the loader and decoded on the
// decoder thread, and the canvas change (a new size, opaque black, with the
// old picture's top-left part kept).
#include <cstdint>
#include <span>
#include <string_view>

#include "base/report.h"
#include "graphics/commands/layer_messages.h"
#include "graphics/imaging/decode_status_delivery.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "graphics/layers/layer_record.h"
#include "resources/image_cache.h"
#include "resources/loader.h"

namespace kivra::graphics {

// The placeholder image (decoders::placeholder_image): has_alpha 0,
// filtered copy dropped.
bool install_placeholder(LayerRecord& layer, Reporter& reporter);

// BGRA rows (stride width * 4) of a decoded picture become the layer's
// image; false after a report (size refused, no memory).
bool install_picture(LayerRecord& layer, std::span<const std::uint8_t> pixels, std::int64_t width,
                     std::int64_t height, bool has_alpha, Reporter& reporter);

// Loads an image file into the layer, as the engine's LayerContext::load_image
// does: the name found in the image class (a missing file, an empty name
// and one the loader refuses, which would leave the game folder, give the
// placeholder), a cached copy served, else the bytes decoded on the decoder
// thread; a failed decode shows the placeholder and its status goes to
// `outlets`. False after a report: 100030 (with the command's name) for a
// file that is not an image, the loader's own report for a read failure, a
// fatal decode status.
bool load_image_file(Loader& loader, const ImageCache& cache, imaging::ImageDecoderThread& decoder,
                     LayerRecord& layer, std::string_view file, std::string_view command,
                     imaging::StatusOutlets outlets, Reporter& reporter);

// A width x height canvas filled with opaque black (the spare row too),
// the old picture's top-left min(w) x min(h) copied in; false after a
// report, the layer then unchanged.
bool change_canvas(LayerRecord& layer, std::int64_t width, std::int64_t height, Reporter& reporter);

}  // namespace kivra::graphics
