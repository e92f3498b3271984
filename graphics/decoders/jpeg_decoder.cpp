#include "graphics/decoders/jpeg_decoder.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

namespace kivra::decoders {

namespace {

// Plain state shared with libjpeg's callbacks; the functions that call
// setjmp touch only this, so a longjmp skips no destructor.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  jpeg_source_mgr source;
  std::jmp_buf jump;
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t* pixels;
  std::size_t stride;
  JDIMENSION width, height;  // the size the pixel buffer was made for
  JDIMENSION rows_done;
};

JpegJob* job_of(j_common_ptr c) { return reinterpret_cast<JpegJob*>(c->client_data); }

void on_error_exit(j_common_ptr c) { std::longjmp(job_of(c)->jump, 1); }
void on_output_message(j_common_ptr) {}

void on_progress(j_common_ptr c) {
  if (c->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kJpegScanLimit)
    c->err->error_exit(c);
}

// The memory source: all bytes at once; past their end a fake end-of-image
// marker; skips clamped to what is there.
constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void source_init(j_decompress_ptr) {}
boolean source_fill(j_decompress_ptr cinfo) {
  cinfo->src->next_input_byte = kFakeEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
void source_skip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  if (static_cast<unsigned long>(n) > src->bytes_in_buffer) {
    src->next_input_byte += src->bytes_in_buffer;
    src->bytes_in_buffer = 0;
  } else {
    src->next_input_byte += n;
    src->bytes_in_buffer -= static_cast<std::size_t>(n);
  }
}
void source_term(j_decompress_ptr) {}

// Creates the decompressor and reads the header; 0 on success.
int read_header(JpegJob* job) {
  job->cinfo.err = jpeg_std_error(&job->err);
  job->err.error_exit = on_error_exit;
  job->err.output_message = on_output_message;
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) return 1;
  jpeg_create_decompress(&job->cinfo);
  job->cinfo.client_data = job;  // creation clears the structure's own fields
  job->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
  job->progress.progress_monitor = on_progress;
  job->cinfo.progress = &job->progress;
  job->source.init_source = source_init;
  job->source.fill_input_buffer = source_fill;
  job->source.skip_input_data = source_skip;
  job->source.resync_to_restart = jpeg_resync_to_restart;
  job->source.term_source = source_term;
  job->source.next_input_byte = job->data;
  job->source.bytes_in_buffer = job->size;
  job->cinfo.src = &job->source;
  if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) return 1;
  bool four = job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK;
  job->cinfo.out_color_space = four ? JCS_CMYK : JCS_EXT_BGRA;
  return 0;
}

// Ink values to RGB. Adobe's files store the inks inverted (255 = no ink).
void cmyk_row_to_bgra(const JSAMPLE* src, std::uint8_t* dst, JDIMENSION width, bool inverted) {
  for (JDIMENSION x = 0; x < width; ++x, src += 4, dst += 4) {
    unsigned c = src[0], m = src[1], y = src[2], k = src[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    dst[0] = static_cast<std::uint8_t>(y * k / 255);
    dst[1] = static_cast<std::uint8_t>(m * k / 255);
    dst[2] = static_cast<std::uint8_t>(c * k / 255);
    dst[3] = 0xFF;
  }
}

// Decodes every row into job->pixels; 0 when all rows arrived.
int read_rows(JpegJob* job) {
  if (setjmp(job->jump)) return 1;
  j_decompress_ptr cinfo = &job->cinfo;
  if (!jpeg_start_decompress(cinfo)) return 1;
  // The rows must fit the buffer made from the header read first.
  if (cinfo->output_width != job->width || cinfo->output_height != job->height ||
      cinfo->output_components != 4)
    return 1;
  if (cinfo->out_color_space == JCS_CMYK) {
    JSAMPARRAY ink = (*cinfo->mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE,
                                                  cinfo->output_width * 4, 1);
    bool inverted = cinfo->saw_Adobe_marker;
    while (cinfo->output_scanline < cinfo->output_height) {
      JDIMENSION y = cinfo->output_scanline;
      if (jpeg_read_scanlines(cinfo, ink, 1) != 1) return 1;
      cmyk_row_to_bgra(ink[0], job->pixels + job->stride * y, cinfo->output_width, inverted);
      job->rows_done = y + 1;
    }
  } else {
    JSAMPROW rows[8];
    while (cinfo->output_scanline < cinfo->output_height) {
      JDIMENSION y = cinfo->output_scanline;
      JDIMENSION n = cinfo->output_height - y < 8 ? cinfo->output_height - y : 8;
      for (JDIMENSION i = 0; i < n; ++i) rows[i] = job->pixels + job->stride * (y + i);
      JDIMENSION got = jpeg_read_scanlines(cinfo, rows, n);
      if (got == 0) return 1;
      job->rows_done = y + got;
    }
  }
  jpeg_finish_decompress(cinfo);
  return 0;
}

class JpegDecompressor {
public:
  explicit JpegDecompressor(JpegJob& job) : job_(job) { std::memset(&job_, 0, sizeof job_); }
  ~JpegDecompressor() { jpeg_destroy_decompress(&job_.cinfo); }
  JpegDecompressor(const JpegDecompressor&) = delete;
  JpegDecompressor& operator=(const JpegDecompressor&) = delete;

private:
  JpegJob& job_;
};

}  // namespace

DecodedImage decode_jpeg(std::span<const std::uint8_t> bytes, std::string_view name,
                         std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  JpegJob job;
  JpegDecompressor owner(job);
  job.data = bytes.data();
  job.size = bytes.size();
  if (read_header(&job) != 0) return fail(out, DecodeStatus::quiet("JPEG header unreadable"));
  if (!begin_picture(out, job.cinfo.image_width, job.cinfo.image_height, name)) return out;
  job.pixels = out.pixels.data();
  job.stride = out.stride();
  // Judged by the size the buffer was made for: a damaged file can change
  // the library's own idea of it (a second frame header) before it fails.
  job.width = static_cast<JDIMENSION>(out.width);
  job.height = static_cast<JDIMENSION>(out.height);
  if (read_rows(&job) != 0 && job.rows_done < job.height)
    return fail(out, DecodeStatus::quiet("JPEG data damaged"));
  return out;
}

}  // namespace kivra::decoders
