/*
 * Turns an image name into a picture for a layer, and adapts the same decoder thread for
 * preloading. load_layer_image() drops the old player, looks the name up, and then takes the
 * cached copy, decodes the bytes or falls back to the placeholder. The layer's old pixel buffer
 * travels along so that a decode or a placeholder can reuse it.
 */
#include "graphics/imaging/layer_image_load.h"

#include "graphics/decoders/image_format.h"

namespace kivra::imaging {

using decoders::DecodedImage;
using decoders::ImageFormat;

namespace {

// Only bit 0 of the flags is read: 3 & 1 is 1, so flags of 3 also mean alpha.
DecodedImage from_cached(CachedImage image) {
  DecodedImage out;
  out.width = image.width;
  out.height = image.height;
  out.has_alpha = (image.flags & 1) != 0;
  out.pixels = std::move(image.pixels);
  return out;
}

}  // namespace

CachedImage to_cached(DecodedImage image, std::uint8_t kind) {
  CachedImage out;
  out.width = image.width;
  out.height = image.height;
  out.kind = kind;
  out.flags = image.has_alpha ? 1 : 0;
  out.pixels = std::move(image.pixels);
  return out;
}

LayerImageLoad load_layer_image(Loader& loader, const ImageCache& cache,
                                ImageDecoderThread& decoder, std::string_view name,
                                std::vector<std::uint8_t> recycled, EmoteTarget emote) {
  LayerImageLoad out;
  // Released before the lookup, so the old player goes even when the new image is not found or
  // fails to decode.
  if (emote.library) emote.library->release(emote.owner);
  ImageSource source;
  out.found = find_image(loader, cache, name, source);
  out.source = source.what;
  if (out.found == 0 && source.what == ImageSource::What::cached) {
    out.kind = source.image.kind;
    out.picture = from_cached(std::move(source.image));
    return out;
  }
  if (out.found == 0 && source.what == ImageSource::What::bytes) {
    out.kind = source.record.kind;
    auto format = static_cast<ImageFormat>(source.record.kind);
    if (format == ImageFormat::psb) {
      // The stand-in needs no bytes; the player (made here, on the thread
      // that draws it) takes them.
      out.picture = decoder.load(format, {}, name, std::move(recycled));
      if (out.picture.ok() && emote.library) {
        out.emote = emote.library->load(emote.owner, source.record.data, name);
        // 2 is image_emote in layer_record.h, a kind that layer_draws() rejects.
        if (out.emote.emote_image) out.picture.image_kind = 2;
      }
      return out;
    }
    out.picture = decoder.load(format, std::move(source.record.data), name, std::move(recycled));
    if (out.picture.ok()) return out;
    // The status must be moved out first, because the next line overwrites the picture that holds
    // it.
    out.status = std::move(out.picture.status);
    out.picture = decoders::placeholder_image(std::move(out.picture.pixels));
    return out;
  }
  out.picture = decoders::placeholder_image(std::move(recycled));
  return out;
}

// The returned function keeps a reference, so the decoder thread object must outlive it.
ImageDecoder preload_decoder(ImageDecoderThread& decoder) {
  return [&decoder](const LoadRecord& record) -> std::optional<CachedImage> {
    auto format = static_cast<ImageFormat>(record.kind);
    if (format == ImageFormat::psb || !decoders::is_image_format(format)) return std::nullopt;
    // The record is const, so the decoder gets a copy of the bytes.
    DecodedImage image = decoder.load(format, record.data, record.name);
    if (!image.ok()) return std::nullopt;
    return to_cached(std::move(image), record.kind);
  };
}

}  // namespace kivra::imaging
