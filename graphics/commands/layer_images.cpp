/*
 * Fills layer records with pixels: a placeholder, a cached or decoded picture, or an enlarged or
 * cropped canvas. load_layer_file chooses the source, and its built-in routes all end in
 * install_picture. That function and change_canvas both fill a separate PixelBuffer first and hand
 * it to install_image only when it is complete. A refused allocation therefore leaves the layer's
 * old picture in place.
 */
#include "graphics/commands/layer_images.h"

#include <algorithm>
#include <cstring>

namespace kivra::graphics {

bool install_placeholder(LayerRecord& layer, Reporter& reporter) {
  // Given as single bytes, so memory holds blue, green, red, alpha whatever the machine's byte
  // order.
  const std::uint8_t filler[4] = {0x80, 0x80, 0x80, 0x00};
  return install_picture(layer, filler, 1, 1, false, reporter);
}

bool install_picture(LayerRecord& layer, std::span<const std::uint8_t> pixels, std::int64_t width,
                     std::int64_t height, bool has_alpha, Reporter& reporter) {
  auto buffer = PixelBuffer::allocate(width, height, reporter);
  if (!buffer) return false;
  // The copy is bounded by both sides, so neither a short nor a long span runs past its end. For a
  // 10 x 10 picture the buffer takes 400 bytes, and a span of 500 still copies 400.
  const std::size_t bytes =
      std::min(pixels.size(), buffer->stride() * static_cast<std::size_t>(buffer->height()));
  std::memcpy(buffer->data(), pixels.data(), bytes);
  install_image(layer, std::move(*buffer));
  layer.has_alpha = has_alpha;
  return true;
}

bool install_cached(LayerRecord& layer, const CachedImage& image, Reporter& reporter) {
  return install_picture(layer, image.pixels, image.width, image.height, image.flags != 0,
                         reporter);
}

bool load_layer_file(LayerContext& ctx, LayerRecord& layer, std::string_view file,
                     std::string_view command, Reporter& reporter) {
  // The replacement takes over completely: not even has_alpha is touched before it runs.
  if (ctx.load_image) return ctx.load_image(layer, file);
  // Cleared before the lookup. A picture that is installed later sets the flag again from its own
  // data.
  layer.has_alpha = false;
  if (!ctx.loader || file.empty()) return install_placeholder(layer, reporter);
  // An empty cache stands in when the context has none, so find_image can be called the same way
  // in both cases.
  const ImageCache no_cache;
  ImageSource source;
  const int found =
      find_image(*ctx.loader, ctx.image_cache ? *ctx.image_cache : no_cache, file, source);
  // Tested ahead of the sign checks below, so this result gets its own report whatever its sign
  // is.
  if (found == kNotAnImage) {
    reporter.error(layer_msg::not_an_image, true, {std::string(command), std::string(file)});
    return false;
  }
  if (found < 0) return install_placeholder(layer, reporter);  // refused: as missing
  if (found != 0) return false;                                // the loader reported
  switch (source.what) {
    case ImageSource::What::cached:
      return install_cached(layer, source.image, reporter);
    case ImageSource::What::bytes:
      if (ctx.decode_image) {
        // An empty result fails the load without another report here, as the decoder makes its
        // own.
        const std::optional<CachedImage> decoded = ctx.decode_image(source.record);
        return decoded && install_cached(layer, *decoded, reporter);
      }
      return install_placeholder(layer, reporter);
    case ImageSource::What::placeholder:
      break;
  }
  return install_placeholder(layer, reporter);
}

// Builds the new canvas beside the old picture, because the old rows are still needed for the
// copy. Going from 100 x 80 to 60 x 120 copies 80 rows of 60 pixels and leaves rows 80 to 119
// black.
bool change_canvas(LayerRecord& layer, std::int64_t width, std::int64_t height,
                   Reporter& reporter) {
  auto buffer = PixelBuffer::allocate(width, height, reporter);
  if (!buffer) return false;
  PixelBuffer& out = *buffer;
  for (int y = 0; y <= out.height(); ++y) {  // the spare row is black too
    std::uint8_t* row = out.data() + out.stride() * static_cast<std::size_t>(y);
    for (int x = 0; x < out.width(); ++x) {
      row[x * 4] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
      row[x * 4 + 3] = 0xFF;
    }
  }
  // The owned picture, not a filtered copy: the filters stay filters.
  if (const PixelBuffer* old = layer.owned_pixels ? &*layer.owned_pixels : nullptr) {
    // Bounded by the old buffer itself, whatever the size fields say.
    const int w = std::min({out.width(), old->width(), layer.width});
    const int h = std::min({out.height(), old->height(), layer.height});
    // The test on w keeps a zero or negative width from reaching the cast, where a negative one
    // would become a huge byte count.
    for (int y = 0; w > 0 && y < h; ++y)
      std::memcpy(out.row(y), old->row(y), static_cast<std::size_t>(w) * 4);
  }
  install_image(layer, std::move(out));
  return true;
}

}  // namespace kivra::graphics
