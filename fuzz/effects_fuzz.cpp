// Every effect operation with arbitrary arguments on random small layers:
// records whose size fields disagree with their buffers, missing pixels,
// destinations that are the source, extreme rectangles, positions, sizes,
// radii and angles. No operation may touch memory outside the buffers, and
// the pool-spread ones must give the bytes of the single-threaded run.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/effects/operations.h"

using namespace kivra;
using namespace kivra::graphics;

namespace {

std::int64_t number(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange<int>(0, 4)) {
    case 0: return in.ConsumeIntegralInRange<std::int64_t>(-20, 40);
    case 1: return in.ConsumeIntegralInRange<std::int64_t>(-4000, 4000);
    case 2: return std::numeric_limits<std::int64_t>::max() - in.ConsumeIntegralInRange<int>(0, 3);
    case 3: return std::numeric_limits<std::int64_t>::min() + in.ConsumeIntegralInRange<int>(0, 3);
    default: return in.ConsumeIntegral<std::int32_t>();
  }
}

void fill_layer(FuzzedDataProvider& in, LayerRecord& r, RecordingReporter& rep) {
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return;  // a fresh record: no pixels
  const int w = in.ConsumeIntegralInRange<int>(1, 40), h = in.ConsumeIntegralInRange<int>(1, 30);
  auto b = PixelBuffer::allocate(w, h, rep);
  if (!b) return;
  const std::uint32_t seed = in.ConsumeIntegral<std::uint32_t>();
  std::uint32_t s = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) {
      s = s * 1664525u + 1013904223u;
      b->row(y)[x] = static_cast<std::uint8_t>(s >> 24);
    }
  install_image(r, std::move(*b));
  r.has_alpha = in.ConsumeBool();
  r.opacity = static_cast<std::int16_t>(in.ConsumeIntegralInRange<int>(-5, 300));
  r.shrink_in_place = in.ConsumeBool();
  // Size fields a script may have set without a buffer behind them.
  if (in.ConsumeBool()) r.image_width = r.width = in.ConsumeIntegralInRange<int>(-5, 9000);
  if (in.ConsumeBool()) r.tone = in.ConsumeIntegralInRange<int>(0, 0xFFFFFF);
}

bool same(const LayerRecord& a, const LayerRecord& b) {
  if (!a.owned_pixels || !b.owned_pixels) return !a.owned_pixels && !b.owned_pixels;
  const PixelBuffer& x = *a.owned_pixels;
  const PixelBuffer& y = *b.owned_pixels;
  if (x.width() != y.width() || x.height() != y.height()) return false;
  for (int r = 0; r < x.height(); ++r)
    if (std::memcmp(x.row(r), y.row(r), x.stride()) != 0) return false;
  return true;
}

struct Run {
  RecordingReporter reporter;
  LayerRecord layers[3];
};

// One operation on run `r`: which operation and its arguments come from `bytes`.
void apply(const std::uint8_t* data, std::size_t size, Run& run, WorkerPool* pool) {
  FuzzedDataProvider in(data, size);
  for (LayerRecord& l : run.layers) fill_layer(in, l, run.reporter);
  LayerRecord& s = run.layers[0];
  // Destinations: none, another record, or the source itself.
  auto pick = [&](int k) -> LayerRecord* {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: return nullptr;
      case 1: return &s;
      default: return &run.layers[k];
    }
  };
  LayerRecord* d1 = pick(1);
  LayerRecord* d2 = pick(2);
  EffectTarget t{s, d1, d2, run.reporter, {}, pool};
  const EffectRect rect{number(in), number(in), number(in), number(in)};
  const auto value = static_cast<std::uint32_t>(number(in)), value_2 = static_cast<std::uint32_t>(number(in));
  TwirlCache cache;
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0: {
      const auto e = static_cast<FilterEffect>(in.ConsumeIntegralInRange<int>(0, int(FilterEffect::copy_image)));
      FilterArgs a;
      a.value = e == FilterEffect::mosaic || e == FilterEffect::scatter || (e >= FilterEffect::blur && e <= FilterEffect::box_shadow)
                    ? value % 300
                    : value;
      a.value_2 = value_2;
      a.direction = in.ConsumeIntegralInRange<int>(0, 3);
      std::uint32_t seq = value_2;
      a.random = [&seq] { return seq = seq * 69069u + 1; };
      a.twirl = &cache;
      run_filter_effect(e, t, rect, a);
      break;
    }
    case 1: {
      static constexpr int variants[] = {10, 21, 31, 41, 51, 22, 0};
      ResizeArgs a{rect.x0, rect.y0, rect.x1, rect.y1, in.ConsumeIntegralInRange<std::int64_t>(100, 8000),
                   in.ConsumeIntegralInRange<std::int64_t>(100, 8000), variants[in.ConsumeIntegralInRange<int>(0, 6)]};
      resize_effect(t, a);
      break;
    }
    case 2: rotate_effect(t, {number(in), in.ConsumeBool() ? 11 : 12, in.ConsumeBool()}); break;
    case 3: paste_effect(static_cast<PasteEffect>(in.ConsumeIntegralInRange<int>(0, 3)), t, rect.x0, rect.y0); break;
    case 4: cross_fade_effect(t, rect.x0, rect.y0, value); break;
    case 5: trim_effect(t, value & 15, value_2); break;
    case 6: extend_canvas_effect(t, {rect.x0 % 200, rect.y0 % 200, rect.x1 % 200, rect.y1 % 200}); break;
    default: if (d1) swap_record_places(s, *d1, in.ConsumeBool()); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static WorkerPool pool(4);
  Run one, four;
  apply(data, size, one, nullptr);
  apply(data, size, four, &pool);
  for (int k = 0; k < 3; ++k)
    if (!same(one.layers[k], four.layers[k])) std::abort();
  return 0;
}
