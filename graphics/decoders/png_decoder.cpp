#include "graphics/decoders/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "graphics/decoders/messages.h"

namespace kivra::decoders {

namespace {

// Ancillary chunks larger than this are refused by libpng.
constexpr png_alloc_size_t kChunkMallocMax = 8u << 20;

// Plain state shared with libpng's callbacks. The functions that call setjmp
// touch only this, so a longjmp out of libpng skips no destructor.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  png_uint_32 width = 0, height = 0;
  int colour_type = 0;
  int passes = 1;
  bool has_alpha = false;
  std::uint8_t** rows = nullptr;
  png_uint_32 rows_done = 0;  // complete rows of the last pass
};

void read_from_memory(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->size - job->pos) png_error(png, "read past the end of the data");
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Reads the header and sets the transforms; 0 on success.
int read_header(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return 1;
  png_set_read_fn(job->png, job, read_from_memory);
  png_set_user_limits(job->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(job->png, kChunkMallocMax);
  png_read_info(job->png, job->info);
  job->width = png_get_image_width(job->png, job->info);
  job->height = png_get_image_height(job->png, job->info);
  job->colour_type = png_get_color_type(job->png, job->info);
  job->has_alpha = (job->colour_type & PNG_COLOR_MASK_ALPHA) ||
                   png_get_valid(job->png, job->info, PNG_INFO_tRNS);
  png_set_expand(job->png);
  png_set_strip_16(job->png);
  png_set_gray_to_rgb(job->png);
  png_set_bgr(job->png);
  png_set_filler(job->png, 0xFF, PNG_FILLER_AFTER);
  job->passes = png_set_interlace_handling(job->png);
  png_read_update_info(job->png, job->info);
  if (png_get_rowbytes(job->png, job->info) != static_cast<png_size_t>(job->width) * 4) return 1;
  return 0;
}

// Decodes every pass into job->rows; 0 when all rows arrived.
int read_rows(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return 1;
  for (int pass = 0; pass < job->passes; ++pass) {
    job->rows_done = 0;
    for (png_uint_32 y = 0; y < job->height; ++y) {
      png_read_row(job->png, job->rows[y], nullptr);
      job->rows_done = y + 1;
    }
  }
  return 0;
}

// Owns libpng's structures for one decode.
class PngReader {
public:
  explicit PngReader(PngJob& job) : job_(job) {
    job_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job_, on_error, on_warning);
    if (job_.png) job_.info = png_create_info_struct(job_.png);
  }
  ~PngReader() {
    if (job_.png) png_destroy_read_struct(&job_.png, job_.info ? &job_.info : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  bool ready() const { return job_.png && job_.info; }

private:
  PngJob& job_;
};

std::uint32_t be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

DecodedImage decode_png(std::span<const std::uint8_t> bytes, std::string_view name,
                        std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  out.pixels = std::move(recycled);
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0)
    return fail(out, DecodeStatus::report(kMsgPngUnreadable, name));
  // The size is judged from the first chunk before libpng sees it, so an
  // oversized picture gets its own message rather than a header failure.
  if (bytes.size() >= 24 && std::memcmp(bytes.data() + 12, "IHDR", 4) == 0 &&
      !image_size_ok(be32(bytes.data() + 16), be32(bytes.data() + 20)))
    return fail(out, DecodeStatus::report(kMsgImageTooLarge, name));

  PngJob job;
  job.data = bytes.data();
  job.size = bytes.size();
  PngReader reader(job);
  if (!reader.ready()) return fail(out, DecodeStatus::report(kMsgAllocationFailed, name));
  if (read_header(&job) != 0) return fail(out, DecodeStatus::report(kMsgPngUnreadable, name));
  if (!begin_picture(out, job.width, job.height, name)) return out;
  out.has_alpha = job.has_alpha;

  std::vector<std::uint8_t*> rows(job.height);
  for (png_uint_32 y = 0; y < job.height; ++y) rows[y] = out.row(static_cast<std::int32_t>(y));
  job.rows = rows.data();
  // Interlace passes fill a row piecemeal: start from transparent so that
  // pixels a cut-short file never reaches are not left stale.
  if (job.passes > 1) std::memset(out.pixels.data(), 0, out.picture().size());

  if (read_rows(&job) != 0) {
    if (job.passes == 1)
      std::memset(out.row(static_cast<std::int32_t>(job.rows_done)), 0,
                  out.stride() * (job.height - job.rows_done));
    out.has_alpha = true;
    out.warning = "PNG cut short or damaged: the rows not decoded are transparent";
  }
  if (out.has_alpha) normalise_transparent(out.picture());
  return out;
}

}  // namespace kivra::decoders
