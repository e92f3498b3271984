// The resize effect: where the result goes (reuse, shrink in place, new
// buffer) and the bicubic, supersampled and Lanczos resamplers; nearest and
// smooth are the presentation's scalers. All read the source's own pixels,
// so a toned layer is not toned twice.
#include <cmath>
#include <vector>

#include "graphics/compositor/row_routines.h"
#include "graphics/effects/effect_support.h"
#include "graphics/effects/supersample_kernel.h"
#include "graphics/present/nearest_scaler.h"
#include "graphics/present/smooth_scaler.h"

namespace kivra::graphics {

using namespace effects_detail;

namespace {

using I = std::int64_t;

ImageView view(const PixelBuffer& b) { return {b.data(), b.width(), b.height(), b.stride(), false}; }
MutableImageView view(PixelBuffer& b) { return {b.data(), b.width(), b.height(), b.stride()}; }

// A source byte at a byte offset, 0 beyond the buffer's storage (the
// resamplers read the next row's first pixel and the spare row, which are
// zero at allocation).
struct Reader {
  const std::uint8_t* p;
  I limit;
  std::uint32_t at(I offset) const { return offset >= 0 && offset < limit ? p[offset] : 0; }
};

// ---- Bicubic ----

struct CubicTable {
  std::int32_t k[513];
  CubicTable() {
    for (int l = 0; l <= 512; ++l) {
      const double t = l / 256.0;
      const double v = t <= 1 ? 1 - 2 * t * t + t * t * t : 4 - 8 * t + 5 * t * t - t * t * t;
      k[l] = static_cast<std::int32_t>(std::trunc(256 * v));
    }
  }
};
const CubicTable& cubic_table() {
  static const CubicTable table;  // immutable after construction
  return table;
}

// 8.8 offsets: ((i * 65536 / n) * span) >> 8, in 64 bits.
std::vector<I> cubic_entries(I n, I span) {
  std::vector<I> e(static_cast<std::size_t>(n));
  for (I i = 0; i < n; ++i) e[i] = ((i * 65536 / n) * span) >> 8;
  return e;
}
// First valid index and end: negative sources move the start past them, the
// first source at `size` or beyond ends the range.
std::pair<I, I> valid_range(const std::vector<I>& entries, I origin, I size) {
  I first = 0, end = static_cast<I>(entries.size());
  for (I i = 0; i < end; ++i) {
    const I s = origin + (entries[i] >> 8);
    if (s < 0) first = i + 1;
    else if (s >= size) {
      end = i;
      break;
    }
  }
  return {std::min(first, end), end};
}

}  // namespace

void bicubic_resize(const PixelBuffer& source, PixelBuffer& out, const EffectRect& r, WorkerPool* pool) {
  const I w = source.width(), h = source.height(), tw = out.width(), th = out.height();
  const auto& K = cubic_table().k;
  const std::vector<I> rows = cubic_entries(th, r.y1 - r.y0 + 1), cols = cubic_entries(tw, r.x1 - r.x0 + 1);
  // Plain names, not bindings: lambdas below capture them.
  const std::pair<I, I> valid_rows = valid_range(rows, r.y0, h), valid_cols = valid_range(cols, r.x0, w);
  const I row0 = valid_rows.first, row1 = valid_rows.second, col0 = valid_cols.first, col1 = valid_cols.second;
  const I picture = w * h * 4;  // taps outside these bytes are skipped
  const std::uint8_t* src = source.data();
  // Per column: source column and the four column kernel values.
  struct Tap {
    I s;
    I k[4];
  };
  auto tap = [&K](I origin, I entry) {
    const I f = entry & 255;
    return Tap{origin + (entry >> 8), {K[256 + f], K[f], K[256 - f], K[512 - f]}};
  };
  std::vector<Tap> col_taps(static_cast<std::size_t>(tw));
  for (I i = col0; i < col1; ++i) col_taps[i] = tap(r.x0, cols[i]);
  for_rows(pool, job_band, 0, th, [&](I j0, I j1) {
    for (I j = j0; j < j1; ++j) {
      std::uint8_t* o = out.row(int(j));
      std::memset(o, 0, static_cast<std::size_t>(tw) * 4);
      if (j < row0 || j >= row1) continue;
      const Tap ry = tap(r.y0, rows[j]);
      for (I i = col0; i < col1; ++i) {
        const Tap& cx = col_taps[i];
        I weight[4][4], weights = 0;
        for (int ty = 0; ty < 4; ++ty)
          for (int tx = 0; tx < 4; ++tx) weight[ty][tx] = (ry.k[ty] * cx.k[tx]) / 256;
        I sum[4] = {0, 0, 0, 0};
        const I first = ((ry.s - 1) * w + cx.s - 1) * 4, last = ((ry.s + 2) * w + cx.s + 2) * 4;
        if (first >= 0 && last + 4 <= picture) {
          for (int ty = 0; ty < 4; ++ty) {
            const std::uint8_t* p = src + first + ty * w * 4;
            for (int tx = 0; tx < 4; ++tx, p += 4) {
              const I wt = weight[ty][tx];
              weights += wt;
              for (int c = 0; c < 4; ++c) sum[c] += wt * p[c];
            }
          }
        } else {
          for (int ty = 0; ty < 4; ++ty)
            for (int tx = 0; tx < 4; ++tx) {
              const I pos = ((ry.s - 1 + ty) * w + cx.s - 1 + tx) * 4;
              if (pos < 0 || pos + 4 > picture) continue;
              weights += weight[ty][tx];
              for (int c = 0; c < 4; ++c) sum[c] += weight[ty][tx] * src[pos + c];
            }
        }
        if (weights == 0) weights = 1;
        for (int c = 0; c < 4; ++c) o[i * 4 + c] = clamp_byte(sum[c] / weights);
      }
    }
  });
}

// ---- Supersampled bilinear ----

void supersample_resize(const PixelBuffer& source, PixelBuffer& out, const EffectRect& r, I tw100, I th100,
                        WorkerPool* pool, RowTier tier) {
  const I w = source.width(), h = source.height(), tw = out.width(), th = out.height();
  const I dx_div = tw100 == 100 ? 100 : tw100 - 100, dy_div = th100 == 100 ? 100 : th100 - 100;
  if (dx_div <= 0 || dy_div <= 0) return;
  const I ox = r.x0 / 100, oy = r.y0 / 100, spanx = r.x1 - r.x0, spany = r.y1 - r.y0;
  std::vector<I> col_a(tw), col_b(tw), row_a(th), row_b(th);
  for (I j = 0; j < tw; ++j) col_a[j] = spanx * 256 * j / dx_div, col_b[j] = spanx * (256 * j + 128) / dx_div;
  for (I i = 0; i < th; ++i) row_a[i] = spany * 256 * i / dy_div, row_b[i] = spany * (256 * i + 128) / dy_div;
  const std::pair<I, I> valid_rows = valid_range(row_a, oy, h), valid_cols = valid_range(col_a, ox, w);
  const I row0 = valid_rows.first, row1 = valid_rows.second, col0 = valid_cols.first, col1 = valid_cols.second;
  const Reader in{source.data(), static_cast<I>(source.capacity())};
  const I stride = w * 4;
  // A sample's byte offset and fractions, split per axis.
  struct Pos {
    I offset, f;
  };
  std::vector<Pos> xa(tw), xb(tw);
  for (I j = 0; j < tw; ++j) {
    xa[j] = {(ox + (col_a[j] >> 8)) * 4, col_a[j] & 255};
    xb[j] = {(ox + (col_b[j] >> 8)) * 4, col_b[j] & 255};
  }
  auto sample = [&](Pos x, Pos y, I out4[4]) {
    const I p = y.offset + x.offset;
    const I fx = x.f, fy = y.f;
    if (p >= 0 && p + stride + 8 <= in.limit) {
      const std::uint8_t* s0 = in.p + p;
      const std::uint8_t* s1 = s0 + stride;
      for (int c = 0; c < 4; ++c) {
        const I top = std::min<I>(65535, s0[c] * (256 - fx) + s0[c + 4] * fx) >> 8;
        const I bottom = std::min<I>(65535, s1[c] * (256 - fx) + s1[c + 4] * fx) >> 8;
        out4[c] = std::min<I>(65535, top * (256 - fy) + bottom * fy) >> 8;
      }
      return;
    }
    for (int c = 0; c < 4; ++c) {
      const I top = std::min<I>(65535, in.at(p + c) * (256 - fx) + in.at(p + c + 4) * fx) >> 8;
      const I bottom = std::min<I>(65535, in.at(p + c + stride) * (256 - fx) + in.at(p + c + stride + 4) * fx) >> 8;
      out4[c] = std::min<I>(65535, top * (256 - fy) + bottom * fy) >> 8;
    }
  };
  auto avg = [](I p, I q) { return (p + q + 1) >> 1; };
  for_rows(pool, job_resize_supersample, 0, th, [&](I i0, I i1) {
    for (I i = i0; i < i1; ++i) {
      std::uint8_t* o = out.row(int(i));
      std::memset(o, 0, static_cast<std::size_t>(tw) * 4);
      if (i < row0 || i >= row1) continue;
      // The second sample row falls back to the first past the last row's start.
      const I ya = row_a[i], yb = oy + (row_b[i] >> 8) > h - 1 ? row_a[i] : row_b[i];
      const Pos pa{(oy + (ya >> 8)) * stride, ya & 255}, pb{(oy + (yb >> 8)) * stride, yb & 255};
#if defined(KIVRA_X86_SIMD)
      const bool simd = tier != RowTier::scalar && row_tier_supported(RowTier::sse2);
#else
      const bool simd = false;
#endif
      for (I j = col0; j < col1; ++j) {
#if defined(KIVRA_X86_SIMD)
        if (simd) {
          const I lo = std::min(pa.offset, pb.offset) + std::min(xa[j].offset, xb[j].offset);
          const I hi = std::max(pa.offset, pb.offset) + stride + std::max(xa[j].offset, xb[j].offset) + 8;
          if (lo >= 0 && hi <= in.limit) {
            supersample_pixel_sse2(o + j * 4, in.p, static_cast<std::size_t>(stride), static_cast<std::size_t>(xa[j].offset),
                                   unsigned(xa[j].f), static_cast<std::size_t>(xb[j].offset), unsigned(xb[j].f),
                                   static_cast<std::size_t>(pa.offset), unsigned(pa.f), static_cast<std::size_t>(pb.offset),
                                   unsigned(pb.f));
            continue;
          }
        }
#else
        (void)simd;
#endif
        I s00[4], s01[4], s10[4], s11[4];
        sample(xa[j], pa, s00);
        sample(xa[j], pb, s01);
        sample(xb[j], pa, s10);
        sample(xb[j], pb, s11);
        for (int c = 0; c < 4; ++c)
          o[j * 4 + c] = static_cast<std::uint8_t>(avg(avg(s00[c], s01[c]), avg(s10[c], s11[c])));
      }
    }
  });
}

// ---- Lanczos ----

namespace {

double lanczos_kernel(double x) {
  if (std::fabs(x) >= 2) return 0;
  const double pi = static_cast<double>(3.1415927f);
  auto sinc = [pi](double v) { return v == 0 ? 1.0 : std::sin(pi * v) / (pi * v); };
  return sinc(x) * sinc(x / 2);
}

struct Taps {
  std::vector<I> first, count;
  std::vector<I> index;   // mirrored, then clamped source index of each tap
  std::vector<I> weight;  // 16.16
  std::vector<I> offset;  // start of each target's taps in index/weight
  std::vector<I> sum;       // weight sum of each target
  std::vector<I> heaviest;  // its heaviest tap, taken when 1 + sum is not positive
};

// Tap tables for one axis of `size` source pixels onto `target` pixels.
Taps lanczos_taps(I size, I target) {
  const double s = size == 1 ? double(target) : target == 1 ? 1.0 / double(size) : double(target - 1) / double(size - 1);
  Taps t;
  t.offset.push_back(0);
  for (I i = 0; i < target; ++i) {
    const double c = double(i) / s, r = 2 / s;
    const I first = static_cast<I>(std::floor(c - r));
    I last = static_cast<I>(std::lround(c + r));
    if (double(last) < c + r) ++last;
    for (I k = first; k <= last; ++k) {
      I m = k < 0 ? -k : k >= size ? 2 * size - k - 1 : k;
      m = std::clamp<I>(m, 0, size - 1);  // a second mirror may be needed when 2 / s exceeds the size
      t.index.push_back(m);
      t.weight.push_back(static_cast<I>(std::trunc(65536 * lanczos_kernel((c - double(k)) * s) * s)));
    }
    t.first.push_back(first);
    t.count.push_back(last - first + 1);
    I sum = 0, heaviest = t.offset.back();
    for (I k = t.offset.back(); k < static_cast<I>(t.weight.size()); ++k) {
      sum += t.weight[k];
      if (t.weight[k] > t.weight[heaviest]) heaviest = k;
    }
    t.sum.push_back(sum);
    t.heaviest.push_back(heaviest);
    t.offset.push_back(static_cast<I>(t.index.size()));
  }
  return t;
}

// One pass over the target rows: horizontal taps along a row, vertical taps
// down a column. A weight sum of -1 or less takes the heaviest tap's value.
void lanczos_pass(const Taps& taps, const PixelBuffer& in, PixelBuffer& out, bool horizontal, WorkerPool* pool) {
  const I n = out.width();
  for_rows(pool, job_band, 0, out.height(), [&](I l0, I l1) {
    if (horizontal) {
      for (I y = l0; y < l1; ++y) {
        const std::uint8_t* row = in.row(int(y));
        std::uint8_t* o = out.row(int(y));
        for (I i = 0; i < n; ++i) {
          I sum[4] = {0, 0, 0, 0};
          for (I k = taps.offset[i]; k < taps.offset[i + 1]; ++k) {
            const std::uint8_t* p = row + taps.index[k] * 4;
            const I wgt = taps.weight[k];
            for (int c = 0; c < 4; ++c) sum[c] += wgt * p[c];
          }
          const I div = 1 + taps.sum[i];
          for (int c = 0; c < 4; ++c) {
            const I v = div > 0 ? sum[c] / div : row[taps.index[taps.heaviest[i]] * 4 + c];
            o[i * 4 + c] = c < 3 ? clamp_byte(v) : v > 252 ? 255 : clamp_byte(v);
          }
        }
      }
    } else {
      for (I y = l0; y < l1; ++y) {
        std::uint8_t* o = out.row(int(y));
        for (I x = 0; x < out.width(); ++x) {
          I sum[4] = {0, 0, 0, 0};
          for (I k = taps.offset[y]; k < taps.offset[y + 1]; ++k) {
            const std::uint8_t* p = in.pixel(int(x), int(taps.index[k]));
            const I wgt = taps.weight[k];
            for (int c = 0; c < 4; ++c) sum[c] += wgt * p[c];
          }
          const I div = 1 + taps.sum[y];
          for (int c = 0; c < 4; ++c) {
            const I v = div > 0 ? sum[c] / div : in.pixel(int(x), int(taps.index[taps.heaviest[y]]))[c];
            o[x * 4 + c] = c < 3 ? clamp_byte(v) : v > 252 ? 255 : clamp_byte(v);
          }
        }
      }
    }
  });
}

}  // namespace

bool lanczos_resize(const PixelBuffer& source, PixelBuffer& out, Reporter& reporter, WorkerPool* pool) {
  const I w = source.width(), h = source.height();
  std::optional<PixelBuffer> temp = PixelBuffer::allocate(out.width(), h, reporter);
  if (!temp) return false;
  lanczos_pass(lanczos_taps(w, out.width()), source, *temp, true, pool);
  lanczos_pass(lanczos_taps(h, out.height()), *temp, out, false, pool);
  return true;
}

// ---- The effect ----

namespace {

bool known_variant(int v) { return v == 10 || v == 21 || v == 31 || v == 41 || v == 51; }

bool compute(const ResizeArgs& a, const PixelBuffer& src, PixelBuffer& out, Reporter& reporter, WorkerPool* pool) {
  const EffectRect pixels{a.x0 / 100, a.y0 / 100, a.x1 / 100, a.y1 / 100};
  switch (a.variant) {
    case 10:
      if (!nearest_scale(view(out), view(src), pixels.x0, pixels.y0, pixels.x1, pixels.y1, pool))
        std::memset(out.data(), 0, out.stride() * static_cast<std::size_t>(out.height()));
      return true;
    case 21:
      if (!smooth_scale(view(out), view(src), a.x0, a.y0, a.x1, a.y1, I{out.width()} * 100, I{out.height()} * 100, pool))
        std::memset(out.data(), 0, out.stride() * static_cast<std::size_t>(out.height()));
      return true;
    case 31: bicubic_resize(src, out, pixels, pool); return true;
    case 41:
      supersample_resize(src, out, {a.x0, a.y0, a.x1, a.y1}, I{out.width()} * 100, I{out.height()} * 100, pool,
                         RowTier::sse2);
      return true;
    case 51: return lanczos_resize(src, out, reporter, pool);
    default: return false;
  }
}

// Positions far beyond any picture change nothing but would overflow the
// fixed-point arithmetic.
I limit(I v) { return std::clamp<I>(v, -(I{1} << 31), I{1} << 31); }

}  // namespace

int resize_effect(EffectTarget& t, const ResizeArgs& args) {
  LayerRecord& s = t.source;
  LayerRecord& target = t.destination ? *t.destination : s;
  t.mark(target);
  if (!s.owned_pixels || !known_variant(args.variant)) return 0;
  ResizeArgs a = args;
  a.x0 = limit(a.x0), a.y0 = limit(a.y0), a.x1 = limit(a.x1), a.y1 = limit(a.y1);
  const I tw = a.target_width / 100, th = a.target_height / 100;
  if (tw < 1 || th < 1) return 0;
  const PixelBuffer& src = *s.owned_pixels;
  LayerRecord* d = t.destination;
  PixelBuffer* kept = d && d->owned_pixels ? &*d->owned_pixels : nullptr;
  const bool shared = kept == &src;
  const bool reuse = kept && kept->width() == tw && kept->height() == th;
  const bool shrink = kept && !reuse && d->shrink_in_place && tw < kept->width() && th < kept->height();
  const bool alpha = s.has_alpha;

  if ((reuse || shrink) && !shared) {
    if (shrink && !kept->resize(tw, th, t.reporter)) return -1;
    if (!compute(a, src, *kept, t.reporter, t.pool)) return -1;
  } else {
    std::optional<PixelBuffer> out = result_buffer(tw, th, t.reporter);
    if (!out) return -1;
    if (!compute(a, src, *out, t.reporter, t.pool)) return -1;
    if (reuse || shrink) {
      // The destination is the source: its buffer takes the result afterwards.
      if (shrink && !kept->resize(tw, th, t.reporter)) return -1;
      for (int y = 0; y < out->height(); ++y) std::memcpy(kept->row(y), out->row(y), out->stride());
    } else {
      install_image(target, std::move(*out));
      target.has_alpha = alpha;
      t.mark(target);
      return 0;
    }
  }
  target.has_alpha = alpha;
  target.pixels_changed();
  if (shrink) {
    target.width = target.image_width = static_cast<std::int32_t>(tw);
    target.height = target.image_height = static_cast<std::int32_t>(th);
    t.mark(target);
  }
  return 0;
}

}  // namespace kivra::graphics
