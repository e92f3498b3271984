// Saving a 1920 x 1080 frame: our PNG encode against libpng driven directly
// with the same settings (RATIO), the whole save with its file write for
// PNG, JPEG and WebP (BENCH), and the screen read-back against a plain copy.
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "files/screen_read_back.h"
#include "graphics/writers/image_encoders.h"
#include "graphics/writers/image_saver.h"
#include "bench/bench_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr int kW = 1920, kH = 1080;

using kivra::bench::best_ms;

// A game-screen-like frame: gradients with a little grain, BGRA.
Bytes frame() { return kivra::bench::grain_gradient(kW, kH, kivra::bench::Alpha::opaque); }

// libpng hands over the encoded stream in pieces. The pointer given to png_set_write_fn comes back
// through png_get_io_ptr, so it must be a Bytes that outlives the encode.
void append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
// Does nothing, as memory needs no flushing, but it has to exist: given a null flush function,
// libpng with stdio support falls back to one that treats the pointer as a FILE.
void flush(png_structp) {}

Bytes libpng_direct(const Bytes& px, int level) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here. Both structs are then freed and the empty result
  // adds nothing to the caller's byte count.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, append, flush);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The header promises three-byte RGB while the rows hold four-byte BGRA, so libpng swaps the
  // colour order and drops the fourth byte. These calls follow png_write_info because
  // png_set_filler needs the colour type that it sets.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  for (int y = 0; y < kH; ++y)
    png_write_row(png, const_cast<png_bytep>(px.data() + static_cast<std::size_t>(y) * kW * 4));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace

int main() {
  using namespace kivra;
  const Bytes px = frame();
  const ImageView view{px.data(), kW, kH, static_cast<std::size_t>(kW) * 4, false};

  std::size_t sink = 0;
  const double ours = best_ms(3, [&] { sink += writers::encode_png(view, 5).bytes.size(); });
  const double peer = best_ms(3, [&] { sink += libpng_direct(px, 5).size(); });
  std::printf("RATIO png_encode_vs_libpng %.3f\n", peer / ours);

  const auto folder = std::filesystem::temp_directory_path() / "kivra-writers-bench";
  std::filesystem::create_directories(folder);
  struct Save {
    const char* name;
    writers::SaveFormat format;
    int quality;
    int runs;
  } saves[] = {{"png_save_1080p_level5", writers::SaveFormat::png, 5, 3},
               {"jpeg_save_1080p_q90", writers::SaveFormat::jpeg, 90, 3},
               {"webp_save_1080p_q90_method6", writers::SaveFormat::webp, 90, 1},
               {"bmp_save_1080p", writers::SaveFormat::bmp, 0, 3}};
  for (const auto& s : saves) {
    const std::string path = (folder / s.name).string();
    const double ms = best_ms(s.runs, [&] { writers::save_image(s.format, view, s.quality, path, s.name); });
    std::printf("BENCH %s %.1f ms\n", s.name, ms);
  }
  std::filesystem::remove_all(folder);

  // Read-back of a padded surface into the screen layer's pixels, against memcpy of the frame.
  const std::size_t pitch = static_cast<std::size_t>(kW) * 4 + 256;
  Bytes surface(pitch * kH, 0x40);
  Bytes dst(px.size());
  files::SurfaceView sv{surface.data(), kW, kH, pitch};
  const double read_back = best_ms(20, [&] { files::copy_surface(sv, dst.data(), kW, kH); });
  const double copy = best_ms(20, [&] { std::memcpy(dst.data(), px.data(), px.size()); });
  std::printf("BENCH read_back_1080p %.2f ms\n", read_back);
  std::printf("RATIO read_back_vs_memcpy %.3f\n", copy / read_back);
  return sink == 0 ? 1 : 0;
}
