// Box and weighted blurs and shadows. Windows never reach outside the
// rectangle. Both kinds run on prefix sums, so a pixel costs the same at any
// radius: the weighted blur's weights are a plateau of 512 and nine halving
// taps on each side (all others are 0), so the plateau is one prefix
// difference and the taps are added one by one, giving exactly the plain
// weighted sum. Rows first into a byte image, then the columns of that
// image, in bands over the pool.
#include <vector>

#include "graphics/effects/effect_support.h"

namespace kivra::graphics::effects_detail {
namespace {

using I = std::int64_t;
enum class Kind { box, weighted };

// floor(x / d) for x < 2^26 by one multiply and shift (exact: the shift
// is 26 bits beyond d's size, so the rounding error never reaches 1).
struct Divider {
  std::uint64_t m = 1;
  int shift = 0;
  explicit Divider(std::uint64_t d = 1) {
    int l = 0;
    while ((std::uint64_t{1} << l) < d) ++l;
    shift = 26 + l;
    m = (std::uint64_t{1} << shift) / d + 1;
  }
  std::uint32_t operator()(std::uint64_t x) const { return static_cast<std::uint32_t>((x * m) >> shift); }
};

struct LineFilter {
  Kind kind;
  I radius;
  unsigned channels;  // bit c: channel c is filtered, the others pass through
  std::vector<std::uint32_t> prefix;  // per pixel, four channel sums
  std::vector<Divider> by_count;      // box: divider for each window length

  // in and out hold n contiguous pixels.
  void run(const std::uint8_t* in, std::uint8_t* out, I n) {
    prefix.resize((static_cast<std::size_t>(n) + 1) * 4);
    std::memcpy(out, in, static_cast<std::size_t>(n) * 4);
    for (int c = 0; c < 4; ++c) prefix[c] = 0;
    for (I i = 0; i < n; ++i)
      for (int c = 0; c < 4; ++c) prefix[(i + 1) * 4 + c] = prefix[i * 4 + c] + in[i * 4 + c];
    if (kind == Kind::box) box(out, n);
    else weighted(in, out, n);
  }

  void box(std::uint8_t* out, I n) {
    if (by_count.size() < static_cast<std::size_t>(2 * radius + 2)) {
      by_count.clear();
      for (I k = 0; k <= 2 * radius + 1; ++k) by_count.emplace_back(std::max<I>(k, 1));
    }
    for (I p = 0; p < n; ++p) {
      const I a = std::max<I>(0, p - radius), b = std::min<I>(n - 1, p + radius);
      const Divider& div = by_count[static_cast<std::size_t>(b - a + 1)];
      for (int c = 0; c < 4; ++c)
        if (channels & (1u << c)) out[p * 4 + c] = static_cast<std::uint8_t>(div(prefix[(b + 1) * 4 + c] - prefix[a * 4 + c]));
    }
  }

  // The general window (near the line's ends, or shorter than the kernel).
  void weighted_at(const std::uint8_t* in, std::uint8_t* out, I n, I p) const {
    const I r = radius, q = (2 * r) / 8;
    const I a = std::max<I>(0, p - r), b = std::min<I>(n - 1, p + r), len = b - a + 1;
    std::uint64_t sum[4] = {0, 0, 0, 0}, weights = 0;
    const I m0 = std::max<I>(0, r - q), m1 = std::min<I>(len - 1, r + q);
    if (m1 >= m0) {
      for (int c = 0; c < 4; ++c) sum[c] += 512u * std::uint64_t{prefix[(a + m1 + 1) * 4 + c] - prefix[(a + m0) * 4 + c]};
      weights += 512u * static_cast<std::uint64_t>(m1 - m0 + 1);
    }
    for (I k = 1; k <= 9; ++k) {
      const std::uint64_t w = 512u >> k;
      const I left = r - q - k, right = r + q + k;
      if (left >= 0 && left < len) {
        for (int c = 0; c < 4; ++c) sum[c] += w * in[(a + left) * 4 + c];
        weights += w;
      }
      if (right < len) {
        for (int c = 0; c < 4; ++c) sum[c] += w * in[(a + right) * 4 + c];
        weights += w;
      }
    }
    const Divider div(weights ? weights : 1);
    for (int c = 0; c < 4; ++c) {
      if (!(channels & (1u << c))) continue;
      // A window too short to reach a non-zero weight keeps its value.
      out[p * 4 + c] = weights ? static_cast<std::uint8_t>(div(sum[c])) : in[p * 4 + c];
    }
  }

  void weighted(const std::uint8_t* in, std::uint8_t* out, I n) const {
    if (channels == 0x8) return weighted_channels<0x8>(in, out, n);
    if (channels == 0xF) return weighted_channels<0xF>(in, out, n);
    weighted_channels<0x7>(in, out, n);
  }

  // The channel set is a constant, so unused channels cost nothing.
  template <unsigned Channels>
  void weighted_channels(const std::uint8_t* in, std::uint8_t* out, I n) const {
    const I r = radius, q = (2 * r) / 8, taps = std::min<I>(9, r - q);
    // Whole windows share one weight sum: the plateau and `taps` pairs.
    std::uint64_t whole = 512u * static_cast<std::uint64_t>(2 * q + 1);
    for (I k = 1; k <= taps; ++k) whole += 2 * (512u >> k);
    const Divider div(whole);
    for (I p = 0; p < n; ++p) {
      if (p - r < 0 || p + r > n - 1) {
        weighted_at(in, out, n, p);
        continue;
      }
      std::uint64_t sum[4] = {0, 0, 0, 0};
      for (int c = 0; c < 4; ++c)
        if (Channels & (1u << c)) sum[c] = 512u * std::uint64_t{prefix[(p + q + 1) * 4 + c] - prefix[(p - q) * 4 + c]};
      for (I k = 1; k <= taps; ++k) {
        const std::uint8_t* lo = in + (p - q - k) * 4;
        const std::uint8_t* hi = in + (p + q + k) * 4;
        const std::uint64_t w = 512u >> k;
        for (int c = 0; c < 4; ++c)
          if (Channels & (1u << c)) sum[c] += w * (lo[c] + hi[c]);
      }
      for (int c = 0; c < 4; ++c)
        if (Channels & (1u << c)) out[p * 4 + c] = static_cast<std::uint8_t>(div(sum[c]));
    }
  }
};

// Filters the rows of `in` (R x RH pixels at in_x, in_y) into out's rows.
void row_pass(const PixelBuffer& in, I in_x, I in_y, PixelBuffer& out, LineFilter proto, WorkerPool* pool) {
  for_rows(pool, job_band, 0, out.height(), [&](I j0, I j1) {
    LineFilter f = proto;
    for (I j = j0; j < j1; ++j) f.run(in.pixel(int(in_x), int(in_y + j)), out.row(int(j)), out.width());
  });
}

// Filters the columns, gathered sixteen at a time so reads stay in lines.
void column_pass(const PixelBuffer& in, I in_x, I in_y, PixelBuffer& out, LineFilter proto, WorkerPool* pool) {
  constexpr I block = 16;
  const I w = out.width(), h = out.height();
  const I blocks = (w + block - 1) / block;
  for_rows(pool, job_band, 0, blocks, [&](I b0, I b1) {
    LineFilter f = proto;
    std::vector<std::uint8_t> lines(static_cast<std::size_t>(block * h) * 4), result(static_cast<std::size_t>(h) * 4);
    for (I b = b0; b < b1; ++b) {
      const I x0 = b * block, count = std::min(block, w - x0);
      for (I y = 0; y < h; ++y) {
        const std::uint8_t* row = in.pixel(int(in_x + x0), int(in_y + y));
        for (I k = 0; k < count; ++k) std::memcpy(&lines[(k * h + y) * 4], row + k * 4, 4);
      }
      for (I k = 0; k < count; ++k) {
        f.run(&lines[k * h * 4], result.data(), h);
        for (I y = 0; y < h; ++y) std::memcpy(out.pixel(int(x0 + k), int(y)), &result[y * 4], 4);
      }
    }
  });
}

void zero_colours(PixelBuffer& out) {
  for (int j = 0; j < out.height(); ++j) {
    std::uint8_t* p = out.row(j);
    for (int i = 0; i < out.width(); ++i, p += 4) p[0] = p[1] = p[2] = 0;
  }
}

}  // namespace

bool is_blur_effect(FilterEffect e) {
  switch (e) {
    case FilterEffect::blur: case FilterEffect::box_blur_horizontal: case FilterEffect::box_blur_vertical:
    case FilterEffect::box_blur: case FilterEffect::shadow: case FilterEffect::box_shadow:
      return true;
    default:
      return false;
  }
}

}  // namespace kivra::graphics::effects_detail

namespace kivra::graphics {

using namespace effects_detail;

void blur_pixels(FilterEffect e, const PixelBuffer& source, bool has_alpha, const EffectRect& rect,
                 std::uint32_t radius, PixelBuffer& result, WorkerPool* pool) {
  const EffectRect r = bounded(rect, source);
  if (r.empty() || result.width() < r.width() || result.height() < r.height()) return;
  const I rad = std::max<I>(1, radius);
  const unsigned all = 0xF, colour = 0x7, alpha = 0x8;
  LineFilter f{Kind::box, rad, has_alpha ? all : colour, {}, {}};
  bool two_pass = true, shadow = false;
  switch (e) {
    case FilterEffect::box_blur_horizontal: row_pass(source, r.x0, r.y0, result, f, pool); return;
    case FilterEffect::box_blur_vertical: column_pass(source, r.x0, r.y0, result, f, pool); return;
    case FilterEffect::box_blur: break;
    case FilterEffect::blur:
      if (has_alpha) f.kind = Kind::weighted;
      break;
    case FilterEffect::shadow:
      f = {Kind::weighted, rad, alpha, {}, {}};
      shadow = true;
      break;
    case FilterEffect::box_shadow:
      if (has_alpha) f.channels = alpha, shadow = true;
      break;
    default: two_pass = false;
  }
  if (!two_pass) return;
  // The result of the same size was just allocated; should the byte image
  // fail all the same, the result keeps the source's rectangle.
  RecordingReporter quiet;
  std::optional<PixelBuffer> temp = PixelBuffer::allocate(r.width(), r.height(), quiet);
  if (!temp) {
    for (I j = 0; j < r.height(); ++j)
      std::memcpy(result.row(int(j)), source.pixel(int(r.x0), int(r.y0 + j)), static_cast<std::size_t>(r.width()) * 4);
    return;
  }
  row_pass(source, r.x0, r.y0, *temp, f, pool);
  column_pass(*temp, 0, 0, result, f, pool);
  if (shadow) zero_colours(result);
}

}  // namespace kivra::graphics
