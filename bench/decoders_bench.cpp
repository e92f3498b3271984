// Full decodes (checks, buffer, normalisation) against the bare library
// decode of the same bytes into a reused buffer, at 1920 x 1080; `.kcg`
// decode times with one and two workers; the normalisation pass alone.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "graphics/decoders/jpeg_decoder.h"
#include "graphics/decoders/kcg_decoder.h"
#include "graphics/decoders/png_decoder.h"
#include "tools/kcg/kcg_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 1920, kH = 1080;

template <class F>
double best_ms(int runs, F&& f) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// A background-like picture: smooth gradients with a little grain.
Bytes picture_rgb() {
  Bytes rgb(static_cast<std::size_t>(kW) * kH * 3);
  std::uint32_t s = 7;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      s = s * 1664525u + 1013904223u;
      int grain = static_cast<int>(s >> 29);
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * kW + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / kW + grain);
      p[1] = static_cast<std::uint8_t>(y * 255 / kH + grain);
      p[2] = static_cast<std::uint8_t>((x + y) / 12 + grain);
    }
  return rgb;
}

void png_append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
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

struct MemReader {
  const Bytes* data;
  std::size_t pos;
};
void png_read_mem(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemReader*>(png_get_io_ptr(png));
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
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  for (int y = 0; y < kH; ++y) rows[y] = out.data() + static_cast<std::size_t>(y) * kW * 4;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
}

Bytes encode_jpeg(const Bytes& rgb) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = kW;
  c.image_height = kH;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(c.next_scanline) * kW * 3);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  Bytes out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

void bare_jpeg(const Bytes& file, Bytes& out) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&d);
  JSAMPROW rows[8];
  while (d.output_scanline < d.output_height) {
    JDIMENSION y = d.output_scanline, n = std::min<JDIMENSION>(8, d.output_height - y);
    for (JDIMENSION i = 0; i < n; ++i) rows[i] = out.data() + static_cast<std::size_t>(y + i) * kW * 4;
    jpeg_read_scanlines(&d, rows, n);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
}

void two_threads(const std::function<void()>& a, const std::function<void()>& b) {
  std::thread t(b);
  a();
  t.join();
}

}  // namespace

int main() {
  using namespace kivra::decoders;
  const Bytes rgb = picture_rgb();
  std::vector<std::uint8_t> recycled;
  Bytes bare_out(static_cast<std::size_t>(kW) * kH * 4);
  std::vector<png_bytep> rows(kH);

  const Bytes png = encode_png(rgb);
  auto keep = [&](DecodedImage r) {
    if (!r.ok()) {
      std::fprintf(stderr, "decode failed\n");
      std::exit(1);
    }
    recycled = std::move(r.pixels);
  };
  keep(decode_png(png, "b.png", std::move(recycled)));
  double png_ours = best_ms(12, [&] { keep(decode_png(png, "b.png", std::move(recycled))); });
  double png_bare = best_ms(12, [&] { bare_png(png, bare_out, rows); });
  std::printf("BENCH png_decode_1080p %.2f ms\n", png_ours);
  std::printf("RATIO png_decode_vs_libpng %.3f\n", png_bare / png_ours);

  const Bytes jpg = encode_jpeg(rgb);
  keep(decode_jpeg(jpg, "b.jpg", std::move(recycled)));
  double jpg_ours = best_ms(20, [&] { keep(decode_jpeg(jpg, "b.jpg", std::move(recycled))); });
  double jpg_bare = best_ms(20, [&] { bare_jpeg(jpg, bare_out); });
  std::printf("BENCH jpeg_decode_1080p %.2f ms\n", jpg_ours);
  std::printf("RATIO jpeg_decode_vs_libjpeg %.3f\n", jpg_bare / jpg_ours);

  Bytes bgra(static_cast<std::size_t>(kW) * kH * 4);
  for (std::size_t i = 0, j = 0; i < bgra.size(); i += 4, j += 3) {
    bgra[i] = rgb[j + 2];
    bgra[i + 1] = rgb[j + 1];
    bgra[i + 2] = rgb[j];
    bgra[i + 3] = static_cast<std::uint8_t>((i / 4) % kW < 200 ? 0 : 255);  // a clear band, as sprites have
  }
  using kivra::kcg_writer::Storage;
  for (auto [storage, label] : {std::pair{Storage::zlib, "zlib"}, std::pair{Storage::snappy, "snappy"}}) {
    const Bytes kcg = kivra::kcg_writer::write_kcg(kW, kH, bgra, {.storage = storage, .split_row = {}});
    KcgOptions two;
    two.run_two_jobs = two_threads;
    keep(decode_kcg(kcg, "b.kcg", {}, std::move(recycled)));
    double one_ms = best_ms(10, [&] { keep(decode_kcg(kcg, "b.kcg", {}, std::move(recycled))); });
    double two_ms = best_ms(10, [&] { keep(decode_kcg(kcg, "b.kcg", two, std::move(recycled))); });
    std::printf("BENCH kcg_%s_decode_1080p_one_worker %.2f ms\n", label, one_ms);
    std::printf("BENCH kcg_%s_decode_1080p_two_workers %.2f ms\n", label, two_ms);
    std::printf("RATIO kcg_%s_two_workers_vs_one %.3f\n", label, one_ms / two_ms);
  }

  Bytes scratch = bgra;
  double norm_ms = best_ms(20, [&] {
    scratch[3] = 0;  // keep the work from being proven idle
    normalise_transparent(scratch);
  });
  std::printf("BENCH normalise_transparent %.2f GB/s\n", scratch.size() / norm_ms / 1e6);
  return 0;
}
