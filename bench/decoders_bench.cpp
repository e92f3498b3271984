// Full decodes (checks, buffer, normalisation) against the bare library
// decode of the same bytes into a reused buffer, at 1920 x 1080, both as a
// decoder call and as a load through the engine's decoder thread; `.kcg`
// decode times with one and two workers; BMP conversion against a plain
// copy loop; GIF LZW speed and what 499 later frames cost; the
// normalisation pass alone.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include "graphics/decoders/bmp_decoder.h"
#include "graphics/decoders/decode_image.h"
#include "graphics/decoders/gif_decoder.h"
#include "graphics/decoders/jpeg_decoder.h"
#include "graphics/decoders/kcg_decoder.h"
#include "graphics/decoders/png_decoder.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "tests/decoders/test_images.h"
#include "tests/libjpeg_reference.h"
#include "tools/kcg/kcg_writer.h"
#include "bench/bench_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// The encoders and bare decoders below take their row strides and loop limits from these two
// constants, so the buffers passed to them must have exactly this size.
constexpr int kW = 1920, kH = 1080;

using kivra::bench::best_ms;

// A background-like picture: smooth gradients with a little grain.
Bytes picture_rgb() { return kivra::bench::grain_gradient(kW, kH, kivra::bench::Alpha::none); }

// libpng calls this with each piece of output; the io pointer is the vector that encode_png
// registered, and the pieces are appended in order.
void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Memory needs no flushing, but the callback has to exist: given a null one, libpng may fall back
// to its stdio flush, which would treat the io pointer as a FILE.
void png_flush(png_structp) {}

Bytes encode_png(const Bytes& rgb) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, png_flush);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kH; ++y) png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * kW * 3);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Read position in a PNG held in memory. pos stays at or below the data size, which keeps the
// subtraction in the read callback from wrapping.
struct MemReader {
  const Bytes* data;
  std::size_t pos;
};
void png_read_mem(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding to pos, so a large n cannot overflow. png_error
  // does not return, so the copy below runs only when enough bytes remain.
  if (n > r->data->size() - r->pos) png_error(png, "short");
  std::copy_n(r->data->data() + r->pos, n, out);
  r->pos += n;
}

// The library alone: same transforms, rows straight into a reused buffer.
void bare_png(const Bytes& file, Bytes& out, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemReader r{&file, 0};
  png_set_read_fn(png, &r, png_read_mem);
  png_read_info(png, info);
  // For the 8-bit RGB file made here, expanding, stripping to 8 bits and grey conversion change
  // nothing; the BGR swap and the filler turn each 3-byte pixel into blue, green, red, 255.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Has to follow the transform settings, because it fixes the row layout they produce: kW * 4
  // bytes, the spacing of the row pointers below.
  png_read_update_info(png, info);
  // The caller provides kH row pointers and kW * kH * 4 output bytes; both are reused from run to
  // run, so allocation stays out of the bare timing.
  for (int y = 0; y < kH; ++y) rows[y] = out.data() + static_cast<std::size_t>(y) * kW * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
}

Bytes encode_jpeg(const Bytes& rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  // The error manager is attached before the compressor is created, since creation itself may
  // already report through it.
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // Reads in_color_space to choose the defaults, so the input format must be set before it. It
  // also sets a default quality, so the 90 must come after.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  // jpeg_write_scanlines advances next_scanline, which both ends the loop and selects the source
  // row.
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(c.next_scanline) * kW * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  // The library grows the memory block as it writes, and pointer and size are final only after
  // jpeg_finish_compress. Destroying the compressor does not release the block, hence the separate
  // free.
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

void bare_jpeg(const Bytes& file, Bytes& out) { kivra::test::libjpeg_decode(file, false, out); }

// Runs a on the calling thread and b on a new one, and returns when both are done. A thread is
// started per call, so its start-up cost is part of the two-worker times.
void two_threads(const std::function<void()>& a, const std::function<void()>& b) {
  std::thread t(b);
  a();
  t.join();
}


// Best times of two contenders run turn about, so a busy machine slows
// both alike.
template <class F, class G>
std::pair<double, double> best_pair_ms(int runs, F&& f, G&& g) {
  // The two minima are kept apart and may come from different rounds.
  double a = 1e30, b = 1e30;
  for (int i = 0; i < runs; ++i) {
    a = std::min(a, best_ms(1, f));
    b = std::min(b, best_ms(1, g));
  }
  return {a, b};
}

// A load as the engine makes it (the decoder thread with the library
// decoders, the buffer recycled from the previous load) against `bare`.
template <class G>
std::pair<double, double> load_vs(kivra::imaging::ImageDecoderThread& thread,
                                  kivra::decoders::ImageFormat format, const Bytes& file, int runs,
                                  G&& bare) {
  std::vector<std::uint8_t> reuse;
  auto load = [&] {
    // The buffer goes into the load and comes back with the result, so each load after the first
    // starts with the pixels vector of the one before.
    auto r = thread.load(format, file, "b", std::move(reuse));
    if (!r.ok()) {
      std::fprintf(stderr, "load failed\n");
      std::exit(1);
    }
    reuse = std::move(r.pixels);
  };
  // An untimed first load, because reuse is still empty here; the timed ones then have a buffer to
  // recycle, as the bare decode has.
  load();
  return best_pair_ms(runs, load, bare);
}

void bare_webp(const Bytes& file, Bytes& out) {
  // The library returns null when decoding fails or when out is smaller than kH rows of kW * 4
  // bytes.
  if (!WebPDecodeBGRAInto(file.data(), file.size(), out.data(), out.size(), kW * 4)) std::exit(1);
}

// 24-bit bitmap against the plainest conversion of the same rows.
void bmp_figures(const Bytes& rgb) {
  namespace t = kivra::decoders::test;
  std::vector<std::uint32_t> values(static_cast<std::size_t>(kW) * kH);
  // Packs each pixel with blue in the low byte: red 10, green 20, blue 30 becomes 0x0A141E.
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = rgb[i * 3 + 2] | rgb[i * 3 + 1] << 8 | static_cast<std::uint32_t>(rgb[i * 3]) << 16;
  const Bytes rows = t::bmp_rows(kW, kH, 24, values);
  const Bytes file = t::encode_bmp({.width = kW, .height = kH, .bits = 24, .pixel_rows = rows});
  std::vector<std::uint8_t> reuse;
  double ours = best_ms(15, [&] {
    auto r = kivra::decoders::decode_bmp(file, "b.bmp", std::move(reuse));
    reuse = std::move(r.pixels);
  });
  Bytes out(static_cast<std::size_t>(kW) * kH * 4);
  // Bitmap rows are padded to a multiple of 4 bytes. 1920 pixels take 5760 bytes and need no
  // padding; 1279 would take 3837 and be padded to 3840.
  const std::size_t stride = (static_cast<std::size_t>(kW) * 3 + 3) / 4 * 4;
  double plain = best_ms(15, [&] {
    for (int r = 0; r < kH; ++r) {
      const std::uint8_t* src = rows.data() + stride * r;
      // Bitmap rows are stored bottom to top, so file row 0 lands in output row 1079.
      std::uint8_t* dst = out.data() + static_cast<std::size_t>(kH - 1 - r) * kW * 4;
      for (int x = 0; x < kW; ++x, src += 3, dst += 4) {
        // The file already holds blue, green, red, so the bytes keep their order and just gain an
        // alpha of 255.
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
      }
    }
  });
  std::printf("BENCH bmp24_decode_1080p %.2f ms\n", ours);
  std::printf("RATIO bmp24_decode_vs_plain_loop %.3f\n", plain / ours);
}

// LZW throughput on a 1920 x 1080 frame, and a 500-frame animation against
// its first frame alone (later frames are stepped over, not decoded).
void gif_figures() {
  namespace t = kivra::decoders::test;
  std::vector<std::uint8_t> table;
  for (int i = 0; i < 256; ++i) table.insert(table.end(), {static_cast<std::uint8_t>(i), 0, 0});
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(kW) * kH);
  std::uint32_t s = 11;
  for (std::size_t i = 0; i < indices.size(); ++i) {
    s = s * 1664525u + 1013904223u;
    // Bands 8 pixels wide reach 1919 / 8 = 239 and the noise adds at most 3, so an index peaks at
    // 242 and does not wrap. The noise comes from high bits of the generator, whose low bits
    // repeat in short cycles.
    indices[i] = static_cast<std::uint8_t>((i % kW) / 8 + ((s >> 28) & 3));  // bands with noise
  }
  t::GifRecipe big{.width = kW, .height = kH, .global_table = table};
  big.frames.push_back({.width = kW, .height = kH, .indices = indices});
  const Bytes file = t::encode_gif(big);
  std::vector<std::uint8_t> reuse;
  double ms = best_ms(10, [&] {
    auto r = kivra::decoders::decode_gif(file, "b.gif", std::move(reuse));
    reuse = std::move(r.pixels);
  });
  // Counts one byte per pixel, the index, not the decoded colour: 2,073,600 bytes in 10 ms is
  // 207.4 MB/s.
  std::printf("BENCH gif_lzw_decode_1080p %.1f MB/s of pixels\n", indices.size() / ms / 1e3);

  const int w = 320, h = 240;
  t::GifRecipe one{.width = w, .height = h, .global_table = table};
  std::vector<std::uint8_t> small(indices.begin(), indices.begin() + w * h);
  one.frames.push_back({.width = w, .height = h, .indices = small});
  t::GifRecipe many = one;
  // The copy already has its first frame, so 499 more make 500.
  for (int i = 1; i < 500; ++i) many.frames.push_back(one.frames[0]);
  const Bytes first_only = t::encode_gif(one), animated = t::encode_gif(many);
  double single_ms = best_ms(20, [&] {
    auto r = kivra::decoders::decode_gif(first_only, "a.gif", std::move(reuse));
    reuse = std::move(r.pixels);
  });
  double many_ms = best_ms(20, [&] {
    auto r = kivra::decoders::decode_gif(animated, "a.gif", std::move(reuse));
    reuse = std::move(r.pixels);
  });
  std::printf("BENCH gif_500_frames_320x240 %.3f ms\n", many_ms);
  // Close to 1 when the later frames cost almost nothing; 0.5 would mean they double the time.
  std::printf("RATIO gif_500_frames_vs_first_frame_alone %.3f\n", single_ms / many_ms);
}

}  // namespace

int main() {
  using namespace kivra::decoders;
  const Bytes rgb = picture_rgb();
  std::vector<std::uint8_t> recycled;
  Bytes bare_out(static_cast<std::size_t>(kW) * kH * 4);
  std::vector<png_bytep> rows(kH);

  const Bytes png = encode_png(rgb);
  // Ends the program on a failed decode, so no figure is printed for one. Otherwise it takes the
  // pixels back into recycled, which the call's argument has just moved into the decoder; the
  // argument is evaluated first, so the order holds.
  auto keep = [&](DecodedImage r) {
    if (!r.ok()) {
      std::fprintf(stderr, "decode failed\n");
      std::exit(1);
    }
    recycled = std::move(r.pixels);
  };
  // Untimed, so that recycled holds a buffer of full size before the first measured decode.
  keep(decode_png(png, "b.png", std::move(recycled)));
  double png_ours = best_ms(12, [&] { keep(decode_png(png, "b.png", std::move(recycled))); });
  double png_bare = best_ms(12, [&] { bare_png(png, bare_out, rows); });
  std::printf("BENCH png_decode_1080p %.2f ms\n", png_ours);
  // The library's share of our time: 10 ms bare against 12.5 ms gives 0.800, and 1 would mean that
  // the checks and normalisation cost nothing.
  std::printf("RATIO png_decode_vs_libpng %.3f\n", png_bare / png_ours);

  const Bytes jpg = encode_jpeg(rgb);
  keep(decode_jpeg(jpg, "b.jpg", std::move(recycled)));
  double jpg_ours = best_ms(20, [&] { keep(decode_jpeg(jpg, "b.jpg", std::move(recycled))); });
  double jpg_bare = best_ms(20, [&] { bare_jpeg(jpg, bare_out); });
  std::printf("BENCH jpeg_decode_1080p %.2f ms\n", jpg_ours);
  std::printf("RATIO jpeg_decode_vs_libjpeg %.3f\n", jpg_bare / jpg_ours);

  {
    // The decoder thread as the engine builds it.
    using kivra::decoders::ImageFormat;
    // One decoder thread serves the three formats in turn, and the object is destroyed at the end
    // of this block, before the BMP, GIF and kcg timings begin.
    kivra::imaging::ImageDecoderThread thread(kivra::imaging::library_decoders({}));
    // load_vs returns the engine's load first and the bare library second, and runs them in
    // alternation, unlike the separate batches above.
    const auto [png_load, png_lib] = load_vs(thread, ImageFormat::png, png, 16, [&] { bare_png(png, bare_out, rows); });
    const auto [jpg_load, jpg_lib] = load_vs(thread, ImageFormat::jpeg, jpg, 30, [&] { bare_jpeg(jpg, bare_out); });
    kivra::decoders::test::Bgra still{kW, kH, Bytes(static_cast<std::size_t>(kW) * kH * 4)};
    // i walks 4-byte output pixels and j 3-byte input pixels; red and blue trade places and alpha
    // is opaque.
    for (std::size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
      still.pixels[i] = rgb[j + 2];
      still.pixels[i + 1] = rgb[j + 1];
      still.pixels[i + 2] = rgb[j];
      still.pixels[i + 3] = 255;
    }
    const Bytes webp = kivra::decoders::test::encode_webp_lossless(still);
    const auto [webp_load, webp_bare] = load_vs(thread, ImageFormat::webp, webp, 10, [&] { bare_webp(webp, bare_out); });
    std::printf("BENCH png_load_1080p %.2f ms\n", png_load);
    std::printf("RATIO png_load_vs_libpng %.3f\n", png_lib / png_load);
    std::printf("BENCH jpeg_load_1080p %.2f ms\n", jpg_load);
    std::printf("RATIO jpeg_load_vs_libjpeg %.3f\n", jpg_lib / jpg_load);
    std::printf("BENCH webp_lossless_load_1080p %.2f ms\n", webp_load);
    std::printf("RATIO webp_load_vs_libwebp %.3f\n", webp_bare / webp_load);
  }
  bmp_figures(rgb);
  gif_figures();

  Bytes bgra(static_cast<std::size_t>(kW) * kH * 4);
  for (std::size_t i = 0, j = 0; i < bgra.size(); i += 4, j += 3) {
    bgra[i] = rgb[j + 2];
    bgra[i + 1] = rgb[j + 1];
    bgra[i + 2] = rgb[j];
    // i / 4 is the pixel number, so the leftmost 200 columns get alpha 0. Their colour bytes keep
    // the picture's values.
    bgra[i + 3] = static_cast<std::uint8_t>((i / 4) % kW < 200 ? 0 : 255);  // a clear band, as sprites have
  }
  using kivra::kcg_writer::Storage;
  // Both storage kinds hold the same picture, so their figures can be compared directly.
  for (auto [storage, label] : {std::pair{Storage::zlib, "zlib"}, std::pair{Storage::snappy, "snappy"}}) {
    const Bytes kcg = kivra::kcg_writer::write_kcg(kW, kH, bgra, {.storage = storage, .split_row = {}});
    KcgOptions two;
    // Supplies the means to run two jobs at once; the one-worker runs pass default options
    // instead.
    two.run_two_jobs = two_threads;
    keep(decode_kcg(kcg, "b.kcg", {}, std::move(recycled)));
    double one_ms = best_ms(10, [&] { keep(decode_kcg(kcg, "b.kcg", {}, std::move(recycled))); });
    double two_ms = best_ms(10, [&] { keep(decode_kcg(kcg, "b.kcg", two, std::move(recycled))); });
    std::printf("BENCH kcg_%s_decode_1080p_one_worker %.2f ms\n", label, one_ms);
    std::printf("BENCH kcg_%s_decode_1080p_two_workers %.2f ms\n", label, two_ms);
    // Above 1 the second worker pays off: 6 ms alone against 4 ms together gives 1.500.
    std::printf("RATIO kcg_%s_two_workers_vs_one %.3f\n", label, one_ms / two_ms);
  }

  Bytes scratch = bgra;
  // The pass works in place on one buffer, so each run after the first starts from what the
  // previous run left.
  double norm_ms = best_ms(20, [&] {
    scratch[3] = 0;  // keep the work from being proven idle
    normalise_transparent(scratch);
  });
  // Bytes per millisecond over a million is GB/s: 8,294,400 bytes in 2 ms is 4.15.
  std::printf("BENCH normalise_transparent %.2f GB/s\n", scratch.size() / norm_ms / 1e6);
  return 0;
}
