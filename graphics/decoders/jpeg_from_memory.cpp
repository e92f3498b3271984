/*
 * Connects libjpeg's callback tables to a byte buffer and pulls decoded rows into the caller's
 * BGRA memory. The error manager has to be in place before jpeg_create_decompress, which already
 * reports through it; the scan guard and the source go in after, because creation clears the
 * structure. During a decode libjpeg calls back into the small functions here, and a fatal
 * condition leaves through error_exit, not a return value. The row reader comes last, after
 * jpeg_start_decompress, and takes its position from output_scanline.
 */
#include "graphics/decoders/jpeg_from_memory.h"

#include "graphics/decoders/jpeg_decoder.h"

namespace kivra::decoders {

namespace {

void on_output_message(j_common_ptr) {}

void on_progress(j_common_ptr c) {
  // The cast holds only for a decompressor, so that is tested first. With a limit of 500, scan 501
  // is the first to end the decode.
  if (c->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(c)->input_scan_number > kJpegScanLimit)
    c->err->error_exit(c);
}

// Asked for more than the stream holds: a fake end-of-image marker, never
// the stream again.
constexpr JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void source_init(j_decompress_ptr) {}
boolean source_fill(j_decompress_ptr cinfo) {
  // Each refill starts again at the first of the two bytes, so repeated refills never run off the
  // array.
  cinfo->src->next_input_byte = kFakeEoi;
  cinfo->src->bytes_in_buffer = 2;
  return TRUE;
}
void source_skip(j_decompress_ptr cinfo, long n) {
  if (n <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  // n is positive here, so the unsigned cast keeps its value. Skipping 1000 bytes with 300 left
  // consumes 300, and the next read goes to source_fill.
  std::size_t k = static_cast<unsigned long>(n) > src->bytes_in_buffer
                      ? src->bytes_in_buffer
                      : static_cast<std::size_t>(n);
  src->next_input_byte += k;
  src->bytes_in_buffer -= k;
}
void source_term(j_decompress_ptr) {}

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
    // By now 255 means no ink in both cases: y = 200 with k = 128 gives blue 200 * 128 / 255 =
    // 100.
    dst[0] = static_cast<std::uint8_t>(y * k / 255);
    dst[1] = static_cast<std::uint8_t>(m * k / 255);
    dst[2] = static_cast<std::uint8_t>(c * k / 255);
    dst[3] = 0xFF;
  }
}

}  // namespace

jpeg_error_mgr* quiet_jpeg_errors(jpeg_error_mgr& err, void (*error_exit)(j_common_ptr)) {
  jpeg_error_mgr* e = jpeg_std_error(&err);
  err.error_exit = error_exit;
  err.output_message = on_output_message;
  return e;
}

void limit_jpeg_scans(jpeg_decompress_struct& cinfo, jpeg_progress_mgr& progress) {
  progress.progress_monitor = on_progress;
  cinfo.progress = &progress;
}

void use_jpeg_memory_source(jpeg_decompress_struct& cinfo, jpeg_source_mgr& source) {
  source.init_source = source_init;
  source.fill_input_buffer = source_fill;
  source.skip_input_data = source_skip;
  source.resync_to_restart = jpeg_resync_to_restart;
  source.term_source = source_term;
  cinfo.src = &source;
}

bool read_rows_as_bgra(jpeg_decompress_struct& cinfo, std::uint8_t* base, std::size_t stride,
                       JDIMENSION& rows_done) {
  if (cinfo.out_color_space == JCS_CMYK) {
    // The row comes from the library's image pool, which libjpeg frees itself, so a longjmp out of
    // the loop leaks nothing.
    JSAMPARRAY ink = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.output_width * 4, 1);
    const bool inverted = cinfo.saw_Adobe_marker;
    while (cinfo.output_scanline < cinfo.output_height) {
      JDIMENSION y = cinfo.output_scanline;
      if (jpeg_read_scanlines(&cinfo, ink, 1) != 1) return false;
      cmyk_row_to_bgra(ink[0], base + stride * y, cinfo.output_width, inverted);
      rows_done = y + 1;
    }
    return true;
  }
  JSAMPROW rows[8];
  while (cinfo.output_scanline < cinfo.output_height) {
    JDIMENSION y = cinfo.output_scanline;
    JDIMENSION n = cinfo.output_height - y < 8 ? cinfo.output_height - y : 8;
    // A height of 20 is offered as 8, 8 and 4 rows. The library may deliver fewer than offered, so
    // the next batch starts from output_scanline, not y + n.
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = base + stride * (y + i);
    JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, n);
    if (got == 0) return false;
    rows_done = y + got;
  }
  return true;
}

}  // namespace kivra::decoders
