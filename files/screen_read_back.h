#pragma once
// Copying the composed picture back into the screen layer, so the CPU
// presenter can show it and the file command can save it like any other
// layer. The renderer hands over its picture as a surface with a pitch of
// its own (rows may be padded, and a renderer that reads bottom-up says so);
// every pixel arrives opaque, since the surface's fourth byte is no alpha
// and a screenshot must not come out transparent. A surface of another size
// than the layer is not copied. The layer is not marked changed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

#include "graphics/layers/layer_record.h"

namespace kivra::files {

struct SurfaceView {
  const std::uint8_t* pixels = nullptr;  // BGRX rows
  std::int32_t width = 0, height = 0;
  std::size_t pitch = 0;   // bytes between rows, at least width * 4
  bool bottom_up = false;  // the first row in memory is the picture's bottom row
};

// The renderer's last composed picture; nullopt when it has none.
using ScreenSource = std::function<std::optional<SurfaceView>()>;

// Rows into `dst` (stride w * 4); false (nothing copied) when the surface
// is missing or of another size.
bool copy_surface(const SurfaceView& surface, std::uint8_t* dst, std::int32_t width,
                  std::int32_t height);

// The screen layer's own pixels take the picture; false when there is no
// picture, no buffer, or the sizes differ.
bool read_back_screen(const ScreenSource& source, graphics::LayerRecord& screen_layer);

}  // namespace kivra::files
