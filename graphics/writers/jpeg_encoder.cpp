#include <cstdio>
#include <cstdlib>
// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include <csetjmp>

#include "graphics/writers/image_encoders.h"

namespace kivra::writers {
namespace {

struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void on_error(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorJump*>(info->err);
  std::longjmp(err->jump, 1);
}
void on_message(j_common_ptr) {}

// Plain C objects only, so the longjmp of a libjpeg error skips no
// destructor. The memory destination's buffer is malloc'ed by libjpeg and
// handed back through *buffer / *size (freed by the caller, also on failure).
bool write_jpeg(const ImageView& image, int quality, unsigned char** buffer, unsigned long* size) {
  jpeg_compress_struct cinfo;
  ErrorJump err;
  cinfo.err = jpeg_std_error(&err.manager);
  err.manager.error_exit = on_error;
  err.manager.output_message = on_message;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  // The rows go in as they are held (blue, green, red, unused); the colour
  // conversion reads the same red, green and blue as an RGB row would give.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.row(static_cast<std::int32_t>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

Encoded encode_jpeg(const ImageView& image, int quality) {
  Encoded out;
  if (!image.usable() || image.width > JPEG_MAX_DIMENSION || image.height > JPEG_MAX_DIMENSION) {
    out.why = "no picture a JPEG file can hold";
    return out;
  }
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = write_jpeg(image, quality < 1 ? 1 : (quality > 100 ? 100 : quality), &buffer, &size);
  if (ok && buffer && size > 0) out.bytes.assign(buffer, buffer + size);
  std::free(buffer);
  if (!out.ok()) out.why = "the JPEG encoder failed";
  return out;
}

}  // namespace kivra::writers
