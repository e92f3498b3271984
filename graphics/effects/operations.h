#pragma once
// The operations of the layer effect command, one function per family, over
// layer records and their pixel buffers. The command decodes its arguments,
// checks values, rectangle rules and destinations, and then calls one of
// these with plain argument structs:
//
//   EffectTarget t{*source, destination_1, destination_2, reporter, mark, pool};
//   FilterArgs a; a.value = v;
//   run_filter_effect(FilterEffect::sepia, t, rect, a);
//   resize_effect(t, ResizeArgs{x0, y0, x1, y1, tw, th, 31});
//
// Shared rules: every read and write is bounded by the pixel buffer's own
// size; a layer without pixels is left alone (result 0); a destination that
// is, or shares, the source is computed through a temporary; results go to
// the owned pixels (the filtered copy is rebuilt from them); sizes are
// checked in 64 bits. Each returns 0, or -1 after a report (the result
// buffer could not be had).
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/compositor/row_routines.h"
#include "graphics/layers/layer_record.h"

namespace kivra::graphics {

// The command's rectangle, inclusive, in pixels unless a struct says 1/100.
struct EffectRect {
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t width() const { return x1 - x0 + 1; }
  std::int64_t height() const { return y1 - y0 + 1; }
  bool empty() const { return x1 < x0 || y1 < y0; }
};

// Called with each record whose picture or place changes, before and after
// the change (the command maps it to its node). May be empty.
using MarkChanged = std::function<void(LayerRecord&)>;

struct EffectTarget {
  LayerRecord& source;
  LayerRecord* destination = nullptr;    // destination 1
  LayerRecord* destination_2 = nullptr;  // destination 2 (cross-fade)
  Reporter& reporter;
  MarkChanged mark_changed;
  WorkerPool* pool = nullptr;  // null: on the calling thread
  void mark(LayerRecord& r) const {
    if (mark_changed) mark_changed(r);
  }
};

// ---- Filter dispatcher (colour_effects, fills, pixel_moving, blurs) ----

// The twirl's distance table, kept by the command between calls (at most
// max_cells entries; a larger rectangle computes its distances per call).
struct TwirlCache {
  static constexpr std::size_t max_cells = std::size_t{1} << 22;
  std::int64_t width = 0, height = 0;
  std::vector<std::uint16_t> distance;
};

enum class FilterEffect : std::uint8_t {
  saturation,      // 31
  tone,            // 32
  sepia,           // 33
  brightness,      // 42
  threshold,       // 43 (whole image)
  flip_vertical,   // 44
  mirror,          // 45
  mosaic,          // 46
  blur,            // 47
  box_blur_horizontal, box_blur_vertical, box_blur,  // 48, 49, 50
  shadow, box_shadow,                                 // 51, 52
  scatter,         // 53
  wave_horizontal, wave_vertical, wave,               // 54, 55, 56
  negative,        // 57
  fill_colour, set_alpha, fill_argb,                  // 58, 59, 60 (whole image)
  alpha_gradient,  // 61 (whole image)
  twirl,           // 62
  copy_with_properties, copy_image,                   // 65, 66 (need destination 1)
};

struct FilterArgs {
  std::uint32_t value = 0;    // argument 9, low 32 bits
  std::uint32_t value_2 = 0;  // argument 10, low 32 bits
  std::int64_t direction = 0; // alpha_gradient: the selector's own value (1, 2)
  std::function<std::uint32_t()> random;  // scatter: the engine's generator
  TwirlCache* twirl = nullptr;            // twirl: the command's cache (null: none kept)
};

bool is_whole_image(FilterEffect e);
// The dispatcher: with a destination the result (W x H for whole-image
// effects, else R x RH) is installed there and it takes the source's
// has_alpha (copy_with_properties also copies the properties); without one,
// whole-image effects change the source in place and the others crop it.
// An empty rectangle does nothing (0). The E-mote transfer of the copies is
// the command's (it owns the registry).
int run_filter_effect(FilterEffect e, EffectTarget& t, const EffectRect& r, const FilterArgs& a);

// The record fields copy_with_properties copies (not tone, saturation,
// shrink_in_place, the image fields); the destination's frame archive goes.
void copy_properties(const LayerRecord& source, LayerRecord& destination);

// ---- Resize and rotation (resize, rotation) ----

struct ResizeArgs {
  // Source rectangle and target size in 1/100 pixel, as the command read them.
  std::int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::int64_t target_width = 100, target_height = 100;
  int variant = 10;  // 10 nearest, 21 smooth, 31 bicubic, 41 supersample, 51 Lanczos
};
// Reuses destination 1's buffer when its width and height equal the target,
// shrinks it in place when its shrink_in_place is set and both sides are
// smaller; otherwise installs a new buffer. Unknown variants change nothing.
int resize_effect(EffectTarget& t, const ResizeArgs& a);

struct RotateArgs {
  std::int64_t angle = 0;  // degrees, any sign
  int variant = 11;        // 11 or 12 (rotate), 0 smooth (rotate_smooth)
  bool smooth = false;
};
int rotate_effect(EffectTarget& t, const RotateArgs& a);

// ---- Layer to layer (layer_to_layer) ----

enum class PasteEffect : std::uint8_t { paste_over, paste_over_faded, keep_different, keep_equal };
// The source placed at (x, y) on destination 1; 34, 35, 38, 39.
int paste_effect(PasteEffect e, EffectTarget& t, std::int64_t x, std::int64_t y);
// Selector 36: the source at (x, y) cross-faded with destination 1 into
// destination 2, weight value + 1 (at most 256) towards destination 1.
int cross_fade_effect(EffectTarget& t, std::int64_t x, std::int64_t y, std::uint32_t value);

struct ClipResult {
  std::int64_t source_x = 0, source_y = 0, target_x = 0, target_y = 0, width = 0, height = 0;
  bool empty() const { return width < 1 || height < 1; }
};
ClipResult clip_to_target(std::int64_t x, std::int64_t y, std::int64_t source_w, std::int64_t source_h,
                          std::int64_t target_w, std::int64_t target_h);

// ---- Structural (structural) ----

// Selector 40: flags 8 top, 4 bottom, 2 left, 1 right; threshold = low byte
// of value 2 as signed. No pixel above the threshold: nothing changes.
int trim_effect(EffectTarget& t, std::uint32_t flags, std::uint32_t value_2);
// Selector 41: margins (left = x0, top = y0, right = x1, bottom = y1).
// A size of 0 or less returns -2 so the command shows its message box.
inline constexpr int extend_bad_size = -2;
int extend_canvas_effect(EffectTarget& t, const EffectRect& margins);
// Selectors 67 and 68, the record part: x and y (and fine_x, fine_y), with
// looks also visible, opacity, mask threshold and softness, blend mode. The
// command exchanges the nodes' order keys and names in its tree.
void swap_record_places(LayerRecord& a, LayerRecord& b, bool looks);

// ---- Pixel kernels (for benchmarks, tests and other callers) ----
// Each reads `source` and writes `result` (never the same buffer).

// Lanczos of the whole source into result's size (two passes).
bool lanczos_resize(const PixelBuffer& source, PixelBuffer& result, Reporter& reporter,
                    WorkerPool* pool = nullptr);
// Bicubic and supersampled resize; rectangle in pixels (bicubic) or 1/100.
void bicubic_resize(const PixelBuffer& source, PixelBuffer& result, const EffectRect& r,
                    WorkerPool* pool = nullptr);
// The SSE2 tier gives the scalar tier's bytes (a tier the processor lacks
// runs scalar).
void supersample_resize(const PixelBuffer& source, PixelBuffer& result, const EffectRect& r100,
                        std::int64_t tw100, std::int64_t th100, WorkerPool* pool = nullptr,
                        RowTier tier = RowTier::sse2);
void rotate_pixels(const PixelBuffer& source, PixelBuffer& result, std::int64_t angle, bool smooth,
                   int variant, WorkerPool* pool = nullptr);
// The blurs, rectangle r of source into the R x RH result.
void blur_pixels(FilterEffect e, const PixelBuffer& source, bool has_alpha, const EffectRect& r,
                 std::uint32_t radius, PixelBuffer& result, WorkerPool* pool = nullptr);
// One cross-fade row of n bytes: a + (((b - a) * t) >> 8).
void cross_fade_row(const std::uint8_t* a, const std::uint8_t* b, std::uint8_t* out, std::size_t n, int t);

}  // namespace kivra::graphics
