#include "graphics/decoders/jpeg_decoder.h"

#include <cstdio>  // jpeglib.h needs FILE
#include <csetjmp>
#include <cstring>

#include <jpeglib.h>

#include "graphics/decoders/jpeg_from_memory.h"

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

// Creates the decompressor and reads the header; 0 on success.
int read_header(JpegJob* job) {
  job->cinfo.err = quiet_jpeg_errors(job->err, on_error_exit);
  job->cinfo.client_data = job;
  if (setjmp(job->jump)) return 1;
  jpeg_create_decompress(&job->cinfo);
  job->cinfo.client_data = job;  // creation clears the structure's own fields
  job->cinfo.mem->max_memory_to_use = kJpegMemoryLimit;
  limit_jpeg_scans(job->cinfo, job->progress);
  use_jpeg_memory_source(job->cinfo, job->source);
  job->source.next_input_byte = job->data;
  job->source.bytes_in_buffer = job->size;
  if (jpeg_read_header(&job->cinfo, TRUE) != JPEG_HEADER_OK) return 1;
  bool four = job->cinfo.jpeg_color_space == JCS_CMYK || job->cinfo.jpeg_color_space == JCS_YCCK;
  job->cinfo.out_color_space = four ? JCS_CMYK : JCS_EXT_BGRA;
  return 0;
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
  if (!read_rows_as_bgra(*cinfo, job->pixels, job->stride, job->rows_done)) return 1;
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
