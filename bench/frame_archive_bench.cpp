// Showing an archive frame in a layer (unscrambling, colour and alpha JPEG
// decode) at 1280 x 720 and 1920 x 1080, against the 16.7 ms of a 60 Hz
// frame and against libjpeg-turbo decoding the same plain streams into a
// reused buffer; and a 1080p JPEG through the decoder thread against the
// same decode called directly (the cost of the hand-off).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "graphics/frame_archive/frame_archive.h"
#include "graphics/frame_archive/frame_decoder.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "tools/frame_archive/frame_archive_writer.h"
#include "bench/bench_support.h"
#include "tests/libjpeg_reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace w = kivra::frame_archive_writer;

using kivra::bench::best_ms;

// Each seed gives a frame of its own grain, so no two frames are alike.
Bytes picture(int width, int height, int seed) {
  return kivra::bench::grain_gradient(width, height, kivra::bench::Alpha::ramp, static_cast<std::uint32_t>(seed));
}

struct NoReports : kivra::Reporter {
  void report(const kivra::ReportRequest&) override {}
};

void frames(int width, int height, bool alpha, const char* label) {
  w::ArchiveRecipe r;
  r.alpha_kind = alpha ? 1 : 0;
  for (int i = 0; i < 4; ++i) {
    Bytes px = picture(width, height, i + 1);
    r.frames.push_back({w::encode_colour_jpeg(px.data(), width, height),
                        alpha ? w::encode_alpha_jpeg(px.data(), width, height) : Bytes{}});
  }
  auto archive = kivra::frame_archive::FrameArchive::parse(w::write_frame_archive(r),
                                                           kivra::kDefaultFrameArchiveMask);
  if (!archive) return;
  kivra::frame_archive::FrameDecoder decoder;
  kivra::graphics::LayerRecord layer;
  NoReports reports;
  int f = 0;
  double ours = best_ms(20, [&] { decoder.show(layer, *archive, f++ % 4, "b.kfa", reports, {}); });
  Bytes colour, grey;
  int g = 0;
  double bare = best_ms(20, [&] {
    kivra::test::libjpeg_decode(r.frames[g % 4].colour, false, colour);
    if (alpha) kivra::test::libjpeg_decode(r.frames[g % 4].alpha, true, grey);
    ++g;
  });
  std::printf("BENCH frame_archive_show_%s %.2f ms\n", label, ours);
  std::printf("RATIO frame_archive_show_%s_vs_frame_budget %.3f\n", label, (1000.0 / 60.0) / ours);
  std::printf("RATIO frame_archive_show_%s_vs_libjpeg %.3f\n", label, bare / ours);
}

void hand_off() {
  const int width = 1920, height = 1080;
  Bytes px = picture(width, height, 3);
  Bytes jpeg = w::encode_colour_jpeg(px.data(), width, height);
  auto decode = kivra::imaging::library_decoders({});
  kivra::imaging::ImageDecoderThread thread(decode, kivra::imaging::Normalise::by_decoder);
  std::vector<std::uint8_t> reuse;
  double direct = best_ms(15, [&] {
    auto r = decode(kivra::decoders::ImageFormat::jpeg, jpeg, "b.jpg", std::move(reuse));
    reuse = std::move(r.pixels);
  });
  double threaded = best_ms(15, [&] {
    auto r = thread.load(kivra::decoders::ImageFormat::jpeg, jpeg, "b.jpg", std::move(reuse));
    reuse = std::move(r.pixels);
  });
  std::printf("BENCH jpeg_load_decoder_thread_1080p %.2f ms\n", threaded);
  std::printf("RATIO jpeg_load_decoder_thread_vs_direct %.3f\n", direct / threaded);
}

}  // namespace

int main() {
  frames(1280, 720, false, "720p");
  frames(1280, 720, true, "720p_alpha");
  frames(1920, 1080, false, "1080p");
  frames(1920, 1080, true, "1080p_alpha");
  hand_off();
  return 0;
}
