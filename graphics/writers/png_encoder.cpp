#include <png.h>

#include <csetjmp>
#include <new>

#include "graphics/writers/image_encoders.h"

namespace kivra::writers {
namespace {

// Where libpng's write callback appends; a failed append ends the encode
// through png_error (no exception may cross the C library).
struct Sink {
  std::vector<std::uint8_t>* bytes;
};

void append(png_structp png, png_bytep data, png_size_t length) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  try {
    sink->bytes->insert(sink->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}
void flush(png_structp) {}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Only plain C objects live here, so the longjmp of a libpng error skips
// no destructor.
bool write_png(const ImageView& image, int level, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, append, flush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               image.has_alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  // Without alpha the fourth byte of each pixel is skipped, not stored.
  if (!image.has_alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (std::int32_t y = 0; y < image.height; ++y)
    png_write_row(png, const_cast<png_bytep>(image.row(y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

Encoded encode_png(const ImageView& image, int level) {
  Encoded out;
  if (!image.usable()) {
    out.why = "no picture to save";
    return out;
  }
  Sink sink{&out.bytes};
  if (!write_png(image, level < 0 ? 0 : (level > 9 ? 9 : level), &sink)) {
    out.bytes.clear();
    out.why = "the PNG encoder failed";
  }
  return out;
}

}  // namespace kivra::writers
