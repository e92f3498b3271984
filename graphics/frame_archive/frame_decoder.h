#pragma once
// Shows one frame of an archive in a layer: the colour JPEG becomes the
// layer's own pixels (grey gives blue = green = red, four-component inks are
// converted to RGB; the layer takes the frame's size when it differs,
// resizing its buffer in place), and for an archive with alpha images the
// grey alpha JPEG fills the alpha bytes, clipped to the layer. One JPEG
// decompressor is made on first use and kept; a stream the library rejects
// abandons the frame quietly (rows already written stay) and leaves the
// decompressor ready for the next frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "graphics/frame_archive/frame_archive.h"
#include "graphics/layers/layer_record.h"

namespace kivra::frame_archive {

struct FrameJob;

struct FrameShown {
  bool colour_ok = false;   // the colour image decoded completely
  bool alpha_ok = false;    // the alpha image decoded completely (false when not asked)
  bool resized = false;     // the layer took a new size
};

class FrameDecoder {
public:
  FrameDecoder();
  ~FrameDecoder();
  FrameDecoder(const FrameDecoder&) = delete;
  FrameDecoder& operator=(const FrameDecoder&) = delete;

  // Shows `frame` (clamped to the archive) in `layer`. `mark_changed` marks
  // the layer's area for redrawing: called before a resize (the old area)
  // and once at the end. `name` (the archive's) goes into size reports.
  FrameShown show(graphics::LayerRecord& layer, const FrameArchive& archive, std::int64_t frame,
                  std::string_view name, Reporter& reporter,
                  const std::function<void()>& mark_changed);

private:
  bool decode_colour(graphics::LayerRecord& layer, std::span<const std::uint8_t> stream,
                     std::string_view name, Reporter& reporter,
                     const std::function<void()>& mark_changed, FrameShown& shown);
  bool decode_alpha(graphics::LayerRecord& layer, std::span<const std::uint8_t> stream);
  FrameJob& job();

  std::unique_ptr<FrameJob> job_;
  std::vector<std::uint8_t> scratch_;
  std::vector<std::uint8_t> row_;
};

}  // namespace kivra::frame_archive
