#include "graphics/commands/layer_images.h"

#include <algorithm>
#include <cstring>

#include "graphics/decoders/decoded_image.h"
#include "graphics/imaging/layer_image_load.h"

namespace kivra::graphics {

bool install_placeholder(LayerRecord& layer, Reporter& reporter) {
  const decoders::DecodedImage placeholder = decoders::placeholder_image();
  return install_picture(layer, placeholder.pixels, placeholder.width, placeholder.height,
                         placeholder.has_alpha, reporter);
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

bool load_image_file(Loader& loader, const ImageCache& cache, imaging::ImageDecoderThread& decoder,
                     LayerRecord& layer, std::string_view file, std::string_view command,
                     imaging::StatusOutlets outlets, Reporter& reporter) {
  imaging::LayerImageLoad r = imaging::load_layer_image(loader, cache, decoder, file);
  if (r.found == kNotAnImage) {
    reporter.error(layer_msg::not_an_image, true, {std::string(command), std::string(file)});
    return false;
  }
  if (r.found > 0) return false;  // the loader reported
  outlets.reporter = &reporter;
  // A failed decode leaves the placeholder in `picture`; its reason is in `status`.
  if (imaging::deliver_status(r.status, r.picture.warning, outlets)) return false;
  return install_picture(layer, r.picture.pixels, r.picture.width, r.picture.height,
                         r.picture.has_alpha, reporter);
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
