/*
 * Encodes a picture as WebP through libwebp: the settings are chosen, the pixels imported into a
 * WebPPicture, and the output collected in a memory writer and copied into the result. The picture
 * and the writer own library memory, so each path after the import frees what it holds.
 */
#include <webp/encode.h>

#include "graphics/writers/image_encoders.h"
#include "graphics/writers/save_rules.h"

namespace kivra::writers {

Encoded encode_webp(const ImageView& image, int quality) {
  Encoded out;
  if (!image.usable() || image.width > WEBP_MAX_DIMENSION || image.height > WEBP_MAX_DIMENSION) {
    out.why = "no picture a WebP file can hold";
    return out;
  }
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    out.why = "the WebP library does not match its header";
    return out;
  }
  config.method = kWebpMethod;
  if (quality >= kWebpLossless) {
    config.lossless = 1;
    // Keep the colour under fully transparent pixels, so the file gives back
    // exactly the pixels saved.
    config.exact = 1;
  } else {
    config.quality = static_cast<float>(quality < 0 ? 0 : quality);
  }
  // Has to be set before the import, which stores either ARGB for lossless or converted YUV for
  // lossy depending on this flag.
  picture.use_argb = config.lossless;
  picture.width = image.width;
  picture.height = image.height;
  const int stride = static_cast<int>(image.stride);
  int imported = image.has_alpha ? WebPPictureImportBGRA(&picture, image.pixels, stride)
                                 : WebPPictureImportBGRX(&picture, image.pixels, stride);
  if (!imported) {
    WebPPictureFree(&picture);
    out.why = "out of memory for the WebP encoder";
    return out;
  }
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  const bool encoded = WebPEncode(&config, &picture) != 0;
  // The writer's memory is released just below, so the bytes are copied out first.
  if (encoded && writer.size > 0) out.bytes.assign(writer.mem, writer.mem + writer.size);
  WebPMemoryWriterClear(&writer);
  WebPPictureFree(&picture);
  if (!out.ok()) out.why = "the WebP encoder failed";
  return out;
}

}  // namespace kivra::writers
