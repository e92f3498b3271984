/*
 * Lays out a frame archive in memory and makes the JPEG streams that go into it. A caller encodes
 * its pixels with the two JPEG functions, collects the streams in a recipe and passes that to
 * write_frame_archive(), which sizes the file, fills header and tables, then copies and scrambles
 * the streams. Damage is applied last, on the finished bytes, so it overrides correct values.
 * libjpeg errors come back as a long jump and leave encode() as an exception.
 */
#include "tools/frame_archive/frame_archive_writer.h"

#include <algorithm>
#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <cstdlib>
#include <span>
#include <stdexcept>

#include <jpeglib.h>

#include "graphics/frame_archive/frame_archive_format.h"

namespace kivra::frame_archive_writer {

namespace {

// Stores the low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01. The
// caller makes sure that four bytes fit at this offset.
void put_i32(Bytes& b, std::size_t at, std::int32_t v) {
  auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(u >> (8 * k));
}

// Lives in encode(), outside the function that calls setjmp, so its contents are still defined
// after the long jump.
struct EncodeJob {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  std::jmp_buf jump;
  unsigned char* out;
  unsigned long size;
};

// libjpeg requires that error_exit does not return, hence the jump back into encode_rows().
void on_error(j_common_ptr c) { std::longjmp(static_cast<EncodeJob*>(c->client_data)->jump, 1); }

// Rows already in the encoder's input form; 0 on success.
int encode_rows(EncodeJob* job, const std::uint8_t* samples, int width, int height, int components,
                int quality) {
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = on_error;
  // Set before jpeg_create_compress, because that call can already fail and on_error() finds the
  // job through this pointer.
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) {
    jpeg_destroy_compress(&job->cinfo);
    return 1;
  }
  jpeg_create_compress(&job->cinfo);
  job->cinfo.client_data = job;
  jpeg_mem_dest(&job->cinfo, &job->out, &job->size);
  job->cinfo.image_width = static_cast<JDIMENSION>(width);
  job->cinfo.image_height = static_cast<JDIMENSION>(height);
  job->cinfo.input_components = components;
  job->cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&job->cinfo);
  jpeg_set_quality(&job->cinfo, quality, TRUE);
  jpeg_start_compress(&job->cinfo, TRUE);
  while (job->cinfo.next_scanline < job->cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(samples + static_cast<std::size_t>(job->cinfo.next_scanline) *
                                                      static_cast<std::size_t>(width) * components);
    jpeg_write_scanlines(&job->cinfo, &row, 1);
  }
  jpeg_finish_compress(&job->cinfo);
  jpeg_destroy_compress(&job->cinfo);
  return 0;
}

Bytes encode(const Bytes& samples, int width, int height, int components, int quality) {
  // Zeroing matters twice: a null out makes jpeg_mem_dest allocate the buffer, and cleanup after
  // an early error sees no memory manager to release.
  EncodeJob job{};
  int r = encode_rows(&job, samples.data(), width, height, components, quality);
  Bytes out;
  if (r == 0 && job.out) out.assign(job.out, job.out + job.size);
  std::free(job.out);
  // Thrown only after the buffer is freed, so the failure path does not leak it.
  if (r != 0) throw std::runtime_error("JPEG encoding failed");
  return out;
}

}  // namespace

// The tables are three arrays in a row, not one record per frame. With 2 frames the offsets are at
// +0 and +4, colour lengths at +8 and +12, alpha lengths at +16 and +20, and the streams start at
// +24.
std::size_t offset_field(std::size_t, std::size_t i) { return frame_archive::kTablesAt + 4 * i; }
std::size_t colour_length_field(std::size_t n, std::size_t i) {
  return frame_archive::kTablesAt + 4 * (n + i);
}
std::size_t alpha_length_field(std::size_t n, std::size_t i) {
  return frame_archive::kTablesAt + 4 * (2 * n + i);
}

Bytes write_frame_archive(const ArchiveRecipe& recipe, const ArchiveDamage& damage) {
  const std::size_t n = recipe.frames.size();
  std::size_t size = frame_archive::kTablesAt + 12 * n;
  for (const auto& f : recipe.frames) size += f.colour.size() + f.alpha.size();
  // Offsets and lengths are stored as signed 32-bit values, so a larger file could not be
  // described.
  if (size > INT32_MAX) throw std::length_error("frame archive beyond 2 GiB");
  Bytes b(size, 0);
  put_i32(b, frame_archive::kFrameCountAt, static_cast<std::int32_t>(n));
  put_i32(b, frame_archive::kAlphaKindAt, recipe.alpha_kind);
  for (int i = 0; i < 3; ++i) put_i32(b, frame_archive::kValuesAt + 4 * i, recipe.values[i]);
  std::size_t at = frame_archive::kTablesAt + 12 * n;
  for (std::size_t i = 0; i < n; ++i) {
    const FrameStreams& f = recipe.frames[i];
    // Only the colour stream's offset is stored. The alpha stream follows directly, so its start
    // is this offset plus the colour length.
    put_i32(b, offset_field(n, i), static_cast<std::int32_t>(at));
    put_i32(b, colour_length_field(n, i), static_cast<std::int32_t>(f.colour.size()));
    put_i32(b, alpha_length_field(n, i), static_cast<std::int32_t>(f.alpha.size()));
    for (const Bytes* s : {&f.colour, &f.alpha}) {
      std::span<std::uint8_t> stream(b.data() + at, s->size());
      std::copy(s->begin(), s->end(), stream.begin());
      // Each stream is scrambled on its own, after copying, so the recipe's streams stay
      // unchanged.
      frame_archive::scramble(stream, recipe.mask);
      at += s->size();
    }
  }
  // Overrides come before the cut, so their offsets refer to the full layout. A field that would
  // cross the end is skipped, and truncate_to can only shorten the file.
  for (const auto& field : damage.fields)
    if (field.at + 4 <= b.size()) put_i32(b, field.at, field.value);
  if (damage.truncate_to && *damage.truncate_to < b.size()) b.resize(*damage.truncate_to);
  return b;
}

Bytes encode_colour_jpeg(const std::uint8_t* bgra, int width, int height, int quality) {
  Bytes rgb(static_cast<std::size_t>(width) * height * 3);
  for (std::size_t i = 0, n = static_cast<std::size_t>(width) * height; i < n; ++i) {
    // The encoder is told JCS_RGB, so blue and red change places here. Alpha is dropped without
    // blending it into the colours.
    rgb[3 * i] = bgra[4 * i + 2];
    rgb[3 * i + 1] = bgra[4 * i + 1];
    rgb[3 * i + 2] = bgra[4 * i];
  }
  return encode(rgb, width, height, 3, quality);
}

Bytes encode_alpha_jpeg(const std::uint8_t* bgra, int width, int height, int quality) {
  Bytes grey(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = bgra[4 * i + 3];
  return encode(grey, width, height, 1, quality);
}

}  // namespace kivra::frame_archive_writer
