/*
 * Decodes an archive frame into a layer's own pixel buffer with one libjpeg decompressor that is
 * kept between frames. show runs the colour stream first, since that step creates or resizes the
 * buffer, and then lets the alpha stream overwrite every fourth byte of it. Library errors come
 * back by longjmp to the small functions that work on FrameJob, which turn them into a non-zero
 * result. Their callers then abort the decompressor, which returns it to idle without destroying
 * it.
 */
#include "graphics/frame_archive/frame_decoder.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

#include "graphics/decoders/decoded_image.h"
#include "graphics/decoders/jpeg_decoder.h"
#include "graphics/decoders/jpeg_from_memory.h"
#include "graphics/decoders/messages.h"
#include "graphics/frame_archive/frame_archive_format.h"
#include "graphics/layers/pixel_buffer.h"

namespace kivra::frame_archive {

// Plain state shared with libjpeg's callbacks; the functions that call
// setjmp touch only this, so a longjmp skips no destructor.
struct FrameJob {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr err;
  jpeg_progress_mgr progress;
  jpeg_source_mgr source;
  std::jmp_buf jump;
  // Set once creation has fully succeeded; decoding and destruction both depend on it.
  bool created;
  // Rows: destination of output row y is base + y * stride, `take` bytes of
  // it copied from the row buffer (alpha) or written directly (colour).
  std::uint8_t* base;
  std::size_t stride;
  JDIMENSION rows_done;
};

namespace {

FrameJob* job_of(j_common_ptr c) { return static_cast<FrameJob*>(c->client_data); }
// libjpeg does not expect its error exit to return, so control jumps to the latest setjmp on this
// job. Every function here that calls into decoding sets its own, because a jump into a function
// that has already returned is undefined.
void on_error_exit(j_common_ptr c) { std::longjmp(job_of(c)->jump, 1); }

int create(FrameJob* job) {
  // The error manager and client_data are in place before the decompressor is created, because
  // creation itself can fail and the callback finds the job through client_data.
  job->cinfo.err = decoders::quiet_jpeg_errors(job->err, on_error_exit);
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) return 1;
  jpeg_create_decompress(&job->cinfo);
  job->cinfo.client_data = job;
  job->cinfo.mem->max_memory_to_use = decoders::kJpegMemoryLimit;
  decoders::limit_jpeg_scans(job->cinfo, job->progress);
  decoders::use_jpeg_memory_source(job->cinfo, job->source);
  job->created = true;
  return 0;
}

// Points the source at a stream and reads its header; 0 on success.
int read_header(FrameJob* job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(job->jump)) return 1;
  // The same source object is pointed at each new stream. The bytes are not copied, so the scratch
  // buffer must stay untouched until the rows are read.
  job->source.next_input_byte = data;
  job->source.bytes_in_buffer = size;
  if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) return 1;
  return 0;
}

bool is_four_component(const jpeg_decompress_struct& c) {
  return c.jpeg_color_space == JCS_CMYK || c.jpeg_color_space == JCS_YCCK;
}

// Colour: BGRA rows straight into base (a four-component picture through
// one row of inks); 0 when every row arrived.
int read_colour_rows(FrameJob* job) {
  if (setjmp(job->jump)) return 1;
  j_decompress_ptr cinfo = &job->cinfo;
  const bool four = is_four_component(*cinfo);
  cinfo->out_color_space = four ? JCS_CMYK : JCS_EXT_BGRA;
  if (!jpeg_start_decompress(cinfo)) return 1;
  // The destination was sized from the header at 4 bytes a pixel; any other output shape would
  // write outside its rows.
  if (cinfo->output_components != 4 || cinfo->output_width != cinfo->image_width ||
      cinfo->output_height != cinfo->image_height)
    return 1;
  if (!decoders::read_rows_as_bgra(*cinfo, job->base, job->stride, job->rows_done)) return 1;
  jpeg_finish_decompress(cinfo);
  return 0;
}

// Alpha: grey rows, up to kAlphaBatch at a time, into `block` (rows of
// `block_stride` bytes); their first `keep_width` bytes go into the alpha
// bytes of the first `keep_rows` destination rows.
constexpr JDIMENSION kAlphaBatch = 8;
int read_alpha_rows(FrameJob* job, std::uint8_t* block, std::size_t block_stride,
                    JDIMENSION keep_width, JDIMENSION keep_rows) {
  if (setjmp(job->jump)) return 1;
  j_decompress_ptr cinfo = &job->cinfo;
  cinfo->out_color_space = JCS_GRAYSCALE;
  if (!jpeg_start_decompress(cinfo)) return 1;
  // Leaving in mid-decode is allowed here because the caller aborts on every non-zero result.
  if (cinfo->output_components != 1) return 1;
  JSAMPROW rows[kAlphaBatch];
  for (JDIMENSION i = 0; i < kAlphaBatch; ++i) rows[i] = block + block_stride * i;
  while (cinfo->output_scanline < cinfo->output_height) {
    JDIMENSION y = cinfo->output_scanline;
    // An image 20 rows high asks for at most 8, 8 and then 4 rows. The library may deliver fewer,
    // so the code goes on from the number it got.
    JDIMENSION n = cinfo->output_height - y < kAlphaBatch ? cinfo->output_height - y : kAlphaBatch;
    JDIMENSION got = jpeg_read_scanlines(cinfo, rows, n);
    if (got == 0) return 1;
    // Rows below the layer are still read but not copied, because jpeg_finish_decompress fails
    // when rows are left over.
    for (JDIMENSION i = 0; i < got && y + i < keep_rows; ++i) {
      // Pixels are B, G, R, A, so alpha is byte 3 of each four: pixel 2 of a row has its alpha at
      // byte 11.
      std::uint8_t* dst = job->base + job->stride * (y + i) + 3;
      const std::uint8_t* src = rows[i];
      for (JDIMENSION x = 0; x < keep_width; ++x) dst[4 * x] = src[x];
    }
    job->rows_done = y + got;
  }
  jpeg_finish_decompress(cinfo);
  return 0;
}

}  // namespace

FrameDecoder::FrameDecoder() = default;

FrameDecoder::~FrameDecoder() {
  if (job_ && job_->created) jpeg_destroy_decompress(&job_->cinfo);
}

// Creation is tried once. If it fails the job stays with `created` false, and every later decode
// returns false without calling the library.
FrameJob& FrameDecoder::job() {
  if (!job_) {
    job_ = std::make_unique<FrameJob>();
    std::memset(job_.get(), 0, sizeof(FrameJob));
    if (create(job_.get()) != 0) job_->created = false;
  }
  return *job_;
}

bool FrameDecoder::decode_colour(graphics::LayerRecord& layer, std::span<const std::uint8_t> stream,
                                 std::string_view name, Reporter& reporter,
                                 const std::function<void()>& mark_changed, FrameShown& shown) {
  FrameJob& j = job();
  // An empty stream stops here, before the layer's size or pixels are touched.
  if (!j.created || stream.empty()) return false;
  if (read_header(&j, stream.data(), stream.size()) != 0) {
    jpeg_abort_decompress(&j.cinfo);
    return false;
  }
  const std::int64_t w = j.cinfo.image_width, h = j.cinfo.image_height;
  if (w < 1 || h < 1) {
    jpeg_abort_decompress(&j.cinfo);
    return false;
  }
  const bool colour_space_ok = j.cinfo.jpeg_color_space == JCS_YCbCr ||
                               j.cinfo.jpeg_color_space == JCS_RGB ||
                               j.cinfo.jpeg_color_space == JCS_GRAYSCALE ||
                               is_four_component(j.cinfo);
  if (!colour_space_ok) {
    jpeg_abort_decompress(&j.cinfo);
    return false;
  }
  // A width above the limit gets the buffer allocation's own message below;
  // a height above it is refused here, before anything is allocated.
  if (w <= graphics::max_pixel_width && h > decoders::kMaxImageSide) {
    reporter.error(decoders::kMsgImageTooLarge, true, {std::string(name)});
    jpeg_abort_decompress(&j.cinfo);
    return false;
  }
  // Layer size and buffer size are compared separately, since a layer can have the right size
  // without owning pixels. When all agree, the frame is written over the existing buffer.
  const bool same = layer.owned_pixels && layer.owned_pixels->width() == w &&
                    layer.owned_pixels->height() == h && layer.width == w && layer.height == h;
  if (!same) {
    const bool new_size = layer.width != w || layer.height != h;
    // Must come before the new image is installed, while the layer still has its old size.
    if (new_size && mark_changed) mark_changed();  // the old area
    std::optional<graphics::PixelBuffer> buffer;
    if (layer.owned_pixels) {
      buffer.emplace(std::move(*layer.owned_pixels));
      layer.owned_pixels.reset();
      if (!buffer->resize(w, h, reporter)) {
        // A failed resize gives the buffer back, so the layer is not left without pixels of its
        // own.
        layer.owned_pixels.emplace(std::move(*buffer));
        jpeg_abort_decompress(&j.cinfo);
        return false;
      }
    } else {
      buffer = graphics::PixelBuffer::allocate(w, h, reporter);
      if (!buffer) {
        jpeg_abort_decompress(&j.cinfo);
        return false;
      }
    }
    graphics::install_image(layer, std::move(*buffer));
    shown.resized = new_size;
  }
  // Taken only now, because installing an image may have put another buffer in the layer.
  j.base = layer.owned_pixels->data();
  j.stride = layer.owned_pixels->stride();
  j.rows_done = 0;
  bool ok = read_colour_rows(&j) == 0;
  if (!ok) jpeg_abort_decompress(&j.cinfo);
  return ok;
}

bool FrameDecoder::decode_alpha(graphics::LayerRecord& layer, std::span<const std::uint8_t> stream) {
  FrameJob& j = job();
  if (!j.created || stream.empty() || !layer.owned_pixels) return false;
  if (read_header(&j, stream.data(), stream.size()) != 0) {
    jpeg_abort_decompress(&j.cinfo);
    return false;
  }
  const std::int64_t w = j.cinfo.image_width, h = j.cinfo.image_height;
  // The size is checked before it is used to size the row buffer.
  if (j.cinfo.num_components != 1 || !decoders::image_size_ok(w, h)) {
    jpeg_abort_decompress(&j.cinfo);
    return false;
  }
  graphics::PixelBuffer& px = *layer.owned_pixels;
  const std::size_t block_stride = static_cast<std::size_t>(w) + 16;
  // One batch of rows is enough because each is copied out before the next is read: a width of 100
  // gives 116 bytes a row and 928 in all.
  row_.resize(block_stride * kAlphaBatch);
  j.base = px.data();
  j.stride = px.stride();
  j.rows_done = 0;
  // The alpha image may differ in size from the layer: 100 wide on a layer of 80 keeps 80 columns,
  // while 60 wide leaves the other 20 as they were.
  auto keep_w = static_cast<JDIMENSION>(w < px.width() ? w : px.width());
  auto keep_h = static_cast<JDIMENSION>(h < px.height() ? h : px.height());
  bool ok = read_alpha_rows(&j, row_.data(), block_stride, keep_w, keep_h) == 0;
  if (!ok) jpeg_abort_decompress(&j.cinfo);
  return ok;
}

FrameShown FrameDecoder::show(graphics::LayerRecord& layer, const FrameArchive& archive,
                              std::int64_t frame, std::string_view name, Reporter& reporter,
                              const std::function<void()>& mark_changed) {
  FrameShown shown;
  const std::int32_t f = archive.clamp(frame);
  layer.has_alpha = archive.alpha_kind() == alpha_marked;
  // Both streams are unscrambled into scratch_, so the colour must be fully decoded before the
  // alpha is fetched.
  shown.colour_ok =
      decode_colour(layer, archive.colour(f, scratch_), name, reporter, mark_changed, shown);
  // Runs even when the colour failed, provided the layer owns pixels. A kind such as 2 still
  // writes alpha bytes although has_alpha is false.
  if (archive.alpha_kind() != alpha_none)
    shown.alpha_ok = decode_alpha(layer, archive.alpha(f, scratch_));
  // Done after failures too, since a broken stream may already have changed some rows.
  if (layer.owned_pixels) {
    // The frame went into the layer's own pixels: a filtered copy is rebuilt.
    layer.filter_frame = 0;
    layer.pixels_changed();
  }
  if (mark_changed) mark_changed();
  return shown;
}

}  // namespace kivra::frame_archive
