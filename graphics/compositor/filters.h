#pragma once
// The colour filters of a layer: tone (a per-channel lift or cut toward
// 0x80 = unchanged) and saturation (toward the pixel's gray or away from it,
// keeping the hue). A layer's filtered copy is always computed from its own
// pixels, tone first, and cached until tone, saturation or pixels change,
// so a record drawn twice in a frame is never filtered twice.
#include <cstdint>

#include "base/report.h"
#include "graphics/layers/layer_record.h"

namespace kivra::graphics {

// source and target hold `pixels` BGRA pixels; they may be the same buffer.
void apply_tone(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels,
                std::int32_t tone);
// saturation is clamped to 0..256 (128 leaves the pixels).
void apply_saturation(const std::uint8_t* source, std::uint8_t* target, std::size_t pixels,
                      std::int32_t saturation);

// Makes current_pixels() show the filtered copy when a filter is active,
// rebuilding it only when stale; stamps filter_frame. False after a report
// (no memory for the copy).
bool prepare_filters(LayerRecord& layer, std::int64_t frame, Reporter& reporter);

}  // namespace kivra::graphics
