// Layer movies: milliseconds per frame to decode, convert to BGRA and copy
// into a layer, at 640x480, 1280x720 and 1920x1080, played in order as the
// frame step plays them. RATIO is the frame budget of a 60 Hz display
// (16.7 ms) over that time: above 1 the movie keeps up with the display.
#include <cstdio>

#include "base/report.h"
#include "bench/bench_support.h"
#include "graphics/layers/layer_record.h"
#include "movie/layer_movie.h"
#include "movie/theora_reader.h"
#include "tools/movie_fixtures/theora_fixture.h"

int main() {
  using namespace kivra;
  struct Size {
    int w, h;
  };
  constexpr int frames = 30;
  constexpr double budget_ms = 1000.0 / 60.0;
  RecordingReporter reporter;
  for (const Size s : {Size{640, 480}, Size{1280, 720}, Size{1920, 1080}}) {
    movie_fixtures::TheoraMovie m;
    m.width = s.w;
    m.height = s.h;
    m.pic_x = m.pic_y = 0;
    m.frames = frames;
    m.keyframe_every = 30;
    const std::vector<std::uint8_t> bytes = movie_fixtures::make_theora_movie(m);
    graphics::LayerRecord layer;
    graphics::install_image(layer, std::move(*graphics::PixelBuffer::allocate(s.w, s.h, reporter)));
    const double ms = bench::best_ms(5, [&] {
      std::string error;
      auto r = movie::TheoraReader::open(bytes, error);
      for (int f = 0; f < frames; ++f)
        if (r->decode(f)) movie::copy_frame_into(layer, r->pixels(), r->width(), r->height());
    }) / frames;
    std::printf("BENCH layer_movie_frame_%dx%d %.3f ms\n", s.w, s.h, ms);
    std::printf("RATIO layer_movie_frame_%dx%d_vs_budget %.3f\n", s.w, s.h, budget_ms / ms);
  }
  return 0;
}
