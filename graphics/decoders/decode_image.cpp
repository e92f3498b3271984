/*
 * Picks a decoder by format code and turns running out of memory into an ordinary failed result.
 * decode_image wraps dispatch in the only try block here, so the branches need no handling of
 * their own. The recycled buffer is moved along to whichever single branch runs, and the branches
 * that decode nothing put it into their result themselves.
 */
#include "graphics/decoders/decode_image.h"

#include <cstring>
#include <new>

#include "graphics/decoders/bmp_decoder.h"
#include "graphics/decoders/gif_decoder.h"
#include "graphics/decoders/jpeg_decoder.h"
#include "graphics/decoders/messages.h"
#include "graphics/decoders/png_decoder.h"
#include "graphics/decoders/webp_decoder.h"

namespace kivra::decoders {

namespace {

// E-mote motion data: here only its 2 x 2 stand-in, see-through so that it
// never shows; the E-mote side attaches a player when its library is there.
DecodedImage emote_stand_in(std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  size_picture(out, 2, 2);
  // The recycled buffer may hold old pixels, so alpha is cleared first; normalise_transparent then
  // turns all four pixels into the filler.
  std::memset(out.pixels.data(), 0, out.picture().size());
  normalise_transparent(out.picture());
  out.has_alpha = true;
  return out;
}

DecodedImage dispatch(ImageFormat format, std::span<const std::uint8_t> bytes,
                      std::string_view name, const DecodeEnvironment& env,
                      std::vector<std::uint8_t> recycled) {
  switch (format) {
    case ImageFormat::bmp: return decode_bmp(bytes, name, std::move(recycled));
    case ImageFormat::png: return decode_png(bytes, name, std::move(recycled));
    case ImageFormat::jpeg: return decode_jpeg(bytes, name, std::move(recycled));
    case ImageFormat::gif: return decode_gif(bytes, name, std::move(recycled));
    case ImageFormat::kcg:
      return decode_kcg(bytes, name, KcgOptions{env.webp_supported, env.run_two_jobs},
                        std::move(recycled));
    case ImageFormat::webp:
      return decode_webp(bytes, name, env.webp_supported, std::move(recycled));
    case ImageFormat::psb: return emote_stand_in(std::move(recycled));
    // This code passes is_image_format, so such files do arrive here and get a reported failure
    // rather than a quiet one.
    case ImageFormat::psd: {
      DecodedImage out;
      out.pixels = std::move(recycled);
      return fail(out, DecodeStatus::report(kMsgPsdRefused, name));
    }
    // Takes the sound codes, none and values outside the enumeration, which can occur because the
    // code is a plain number in load records.
    default: {
      DecodedImage out;
      out.pixels = std::move(recycled);
      return fail(out, DecodeStatus::quiet("not an image format"));
    }
  }
}

}  // namespace

DecodedImage decode_image(ImageFormat format, std::span<const std::uint8_t> bytes,
                          std::string_view name, const DecodeEnvironment& env,
                          std::vector<std::uint8_t> recycled) {
  try {
    return dispatch(format, bytes, name, env, std::move(recycled));
  } catch (const std::bad_alloc&) {
    DecodedImage out;
    return fail(out, DecodeStatus::report(kMsgAllocationFailed, name));
  }
}

}  // namespace kivra::decoders
