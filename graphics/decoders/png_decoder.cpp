#include "graphics/decoders/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "graphics/decoders/messages.h"

namespace kivra::decoders {

namespace {

// Ancillary chunks larger than this are refused by libpng.
constexpr png_alloc_size_t kChunkMallocMax = 8u << 20;

// Where the pixels of each Adam7 pass lie.
constexpr png_uint_32 kPassStartRow[7] = {0, 0, 4, 0, 2, 0, 1};
constexpr png_uint_32 kPassRowStep[7] = {8, 8, 8, 4, 4, 2, 2};
constexpr png_uint_32 kPassStartCol[7] = {0, 4, 0, 2, 0, 1, 0};
constexpr png_uint_32 kPassColStep[7] = {8, 8, 4, 4, 2, 2, 1};

// Plain state shared with libpng's callbacks. The function that calls
// setjmp touches only this, so a longjmp out of libpng skips no destructor.
// The progressive reader is used so that a file cut short still hands over
// every row its bytes hold, also inside one large IDAT chunk.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_uint_32 width = 0, height = 0;  // as the header says; the buffer is sized by them
  bool interlaced = false;
  std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  bool info_seen = false;
  bool has_alpha = false;
  std::uint64_t rows_expected = 0;  // rows over all passes
  std::uint64_t rows_seen = 0;
  png_uint_32 rows_done = 0;  // not interlaced: rows 0 .. rows_done-1 are there
};

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

void on_info(png_structp png, png_infop info) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  if (png_get_image_width(png, info) != job->width || png_get_image_height(png, info) != job->height)
    png_error(png, "header changed");
  int colour_type = png_get_color_type(png, info);
  job->has_alpha = (colour_type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
  job->interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  // Passes are placed by on_row, pixel by pixel, so a picture cut short
  // shows no smeared guesses of the pixels still to come.
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != static_cast<png_size_t>(job->width) * 4)
    png_error(png, "unexpected row layout");
  job->rows_expected = job->height;
  if (job->interlaced) {
    job->rows_expected = 0;
    for (int pass = 0; pass < 7; ++pass)
      if (PNG_PASS_COLS(job->width, pass) != 0) job->rows_expected += PNG_PASS_ROWS(job->height, pass);
  }
  job->info_seen = true;
}

void on_row(png_structp png, png_bytep row, png_uint_32 row_num, int pass) {
  auto* job = static_cast<PngJob*>(png_get_progressive_ptr(png));
  if (!row) return;
  if (!job->interlaced) {
    if (row_num >= job->height) return;
    std::memcpy(job->pixels + job->stride * row_num, row, job->stride);
    job->rows_done = row_num + 1;
    ++job->rows_seen;
    return;
  }
  if (pass < 0 || pass > 6) return;
  png_uint_32 y = kPassStartRow[pass] + row_num * kPassRowStep[pass];
  if (y >= job->height) return;
  std::uint8_t* dst = job->pixels + job->stride * y;
  for (png_uint_32 x = kPassStartCol[pass], i = 0; x < job->width; x += kPassColStep[pass], ++i)
    std::memcpy(dst + 4 * static_cast<std::size_t>(x), row + 4 * static_cast<std::size_t>(i), 4);
  ++job->rows_seen;
}

void on_end(png_structp, png_infop) {}

// Feeds every byte to the progressive reader; 0 unless libpng failed.
int run_reader(PngJob* job, const std::uint8_t* data, std::size_t size) {
  if (setjmp(png_jmpbuf(job->png))) return 1;
  png_set_user_limits(job->png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(job->png, kChunkMallocMax);
  png_set_progressive_read_fn(job->png, job, on_info, on_row, on_end);
  png_process_data(job->png, job->info, const_cast<png_bytep>(data), size);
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
  // The header chunk comes first; the buffer is sized from it before libpng
  // decodes a row, and an oversized picture gets its own message.
  if (bytes.size() < 29 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0)
    return fail(out, DecodeStatus::report(kMsgPngUnreadable, name));
  const std::uint32_t width = be32(bytes.data() + 16), height = be32(bytes.data() + 20);
  if (!begin_picture(out, width, height, name)) return out;

  PngJob job;
  job.width = width;
  job.height = height;
  job.pixels = out.pixels.data();
  job.stride = out.stride();
  PngReader reader(job);
  if (!reader.ready()) return fail(out, DecodeStatus::report(kMsgAllocationFailed, name));
  // Interlace passes fill rows piecemeal: start from transparent so that
  // pixels a cut-short file never reaches are not left stale.
  const bool interlaced_header = bytes[28] != 0;
  if (interlaced_header) std::memset(out.pixels.data(), 0, out.picture().size());
  const int failed = run_reader(&job, bytes.data(), bytes.size());
  if (!job.info_seen) return fail(out, DecodeStatus::report(kMsgPngUnreadable, name));
  out.has_alpha = job.has_alpha;
  if (failed != 0 || job.rows_seen < job.rows_expected) {
    if (!job.interlaced)
      std::memset(out.row(static_cast<std::int32_t>(job.rows_done)), 0,
                  out.stride() * (job.height - job.rows_done));
    else if (!interlaced_header)
      return fail(out, DecodeStatus::report(kMsgPngUnreadable, name));
    out.has_alpha = true;
    out.warning = "PNG cut short or damaged: the rows not decoded are transparent";
  }
  if (out.has_alpha) normalise_transparent(out.picture());
  return out;
}

}  // namespace kivra::decoders
