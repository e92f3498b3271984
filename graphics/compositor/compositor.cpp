/*
 * Plans a composition as a list of row operations, then executes it on the target buffer.
 * compose_window goes through flatten, which draws the layers of nested sets straight into the
 * window's buffer, while compose_own_buffer goes through own_buffer, which finishes each child
 * set's picture in its own buffer before blending it. Both use add_layer to clip a layer, check
 * its mask, refresh its filtered copy and choose a row routine; blend_layer does the same for a
 * single blit. The operations point into the layers' buffers, so those must stay in place until
 * run returns.
 */
#include "graphics/compositor/compositor.h"

#include <algorithm>
#include <cstring>

#include "graphics/compositor/filters.h"

namespace kivra::graphics {

struct Compositor::Op {
  enum Kind { clear, opaque, alpha, masked, masked_alpha } kind = clear;
  OpacityRowFn row = nullptr;
  MaskedRowFn masked_row = nullptr;
  const PixelBuffer* source = nullptr;
  const PixelBuffer* mask = nullptr;
  // An index stays valid when adding further weights reallocates the vector; a pointer to an
  // element would not.
  int weights = -1;  // index into Plan::weights
  int opacity = 256;
  LayerBlit blit;
};

struct Compositor::Plan {
  std::vector<Op> ops;
  std::vector<MaskWeights> weights;
  std::int64_t pixels = 0;
};

namespace {

Rect bounds_of(const PixelBuffer& b) { return Rect::of_size(0, 0, b.width(), b.height()); }

// The part of a record's size its pixel buffer really holds.
Rect drawn_rect(const LayerRecord& r, const PixelBuffer& pixels, std::int64_t ox, std::int64_t oy) {
  return Rect::of_size(saturating_add(ox, r.x), saturating_add(oy, r.y),
                       std::min(r.width, pixels.width()), std::min(r.height, pixels.height()));
}

// An opaque, unmasked, normal-mode record drawn at full opacity hides
// whatever lies below it.
bool covers(const LayerRecord& r) {
  // has_alpha is left to the callers, since own_buffer draws child sets opaque whatever the flag
  // says.
  return r.visible && r.blend_mode == blend_normal && r.opacity >= 256 &&
         (r.mask_name.empty() || r.mask_threshold >= 256) && r.image_kind == image_plain &&
         r.owned_pixels.has_value();
}

}  // namespace

Compositor::Compositor(LayerTree& tree, WorkerPool& pool, const RowRoutines& routines,
                       Reporter& reporter)
    : tree_(tree), pool_(pool), routines_(routines), reporter_(reporter) {}

int Compositor::checked_mode(int mode) {
  if (mode >= 0 && mode < blend_mode_count) return mode;
  if (!warned_blend_mode_) {
    warned_blend_mode_ = true;
    if (warn_) warn_("blend mode " + std::to_string(mode) + " is not valid; drawn as normal");
  }
  return blend_normal;
}

const LayerRecord* Compositor::find_mask(const LayerRecord& layer) {
  ResolvedLayerName name = tree_.resolve(layer.mask_name, std::nullopt, current_path_);
  if (!name.ok) return nullptr;
  trees::Node* node = tree_.find(name.path, trees::Kind::leaf);
  const LayerRecord* mask = node ? layer_of(*node) : nullptr;
  // A mask layer without pixels counts as no mask.
  return mask && mask->owned_pixels ? mask : nullptr;
}

// Appends the blend of one layer, or of a child set's finished buffer, to the plan; (ox, oy) is
// the parent's origin in the target. True also means there was nothing to draw; false means a mask
// of the wrong size or a filtered copy that could not be made.
bool Compositor::add_layer(trees::Node& node, LayerRecord& layer, std::int64_t ox, std::int64_t oy,
                           const Rect& clip, PixelBuffer& target, bool as_opaque, Plan& plan) {
  if (!layer_draws(layer) || !layer.owned_pixels) return true;
  const LayerRecord* mask = nullptr;
  if (!layer.mask_name.empty() && layer.mask_threshold < 256) mask = find_mask(layer);

  const PixelBuffer& own = *layer.owned_pixels;
  Rect area = drawn_rect(layer, own, ox, oy);
  // The mask is laid over the layer from its top left corner, so source and mask share one offset.
  // Limiting the area to the mask's real pixels keeps run inside both buffers.
  if (mask) {
    const PixelBuffer& m = *mask->owned_pixels;
    area = area.intersect(Rect::of_size(area.left, area.top, m.width(), m.height()));
  }
  const Rect blit = area.intersect(clip).intersect(bounds_of(target));
  if (blit.empty()) return true;
  // Tested after clipping, so a mismatched mask on a layer outside the area raises no error.
  if (mask && (mask->width != layer.width || mask->height != layer.height)) {
    const trees::Node* mask_node = nullptr;
    if (ResolvedLayerName n = tree_.resolve(layer.mask_name, std::nullopt, current_path_); n.ok)
      mask_node = tree_.find(n.path, trees::Kind::leaf);
    reporter_.error(msg_mask_size_mismatch, true,
                    {node.name(), std::int64_t{layer.width}, std::int64_t{layer.height},
                     mask_node ? mask_node->name() : layer.mask_name, std::int64_t{mask->width},
                     std::int64_t{mask->height}});
    return false;
  }
  // Must come before current_pixels() below, which shows an up-to-date filtered copy only once
  // this has run.
  if (!prepare_filters(layer, frame_, reporter_)) return false;

  Op op;
  op.source = layer.current_pixels();
  // What clipping cuts off at the left and top becomes the source offset: a layer at x = -10 in a
  // clip starting at 0 is read from sx = 10.
  op.blit = {static_cast<int>(blit.left - area.left), static_cast<int>(blit.top - area.top),
             static_cast<int>(blit.left), static_cast<int>(blit.top),
             static_cast<int>(blit.width()), static_cast<int>(blit.height())};
  const int mode = checked_mode(layer.blend_mode);
  op.opacity = std::clamp<int>(layer.opacity, 0, 256);
  const bool alpha = layer.has_alpha && !as_opaque;
  if (mask) {
    op.mask = &*mask->owned_pixels;
    // Opacity is folded into the weights together with the mask settings, so the masked routines
    // take no opacity argument.
    op.weights = static_cast<int>(plan.weights.size());
    plan.weights.push_back(
        build_mask_weights(op.opacity, layer.mask_threshold, layer.mask_softness));
    op.kind = alpha ? Op::masked_alpha : Op::masked;
    op.masked_row = alpha ? routines_.masked_alpha[mode]
                          : routines_.masked[routine_index(mode, op.opacity)];
  } else {
    op.kind = alpha ? Op::alpha : Op::opaque;
    op.row = alpha ? routines_.alpha[routine_index(mode, op.opacity)]
                   : routines_.opaque[routine_index(mode, op.opacity)];
  }
  plan.pixels += blit.width() * blit.height();
  plan.ops.push_back(op);
  return true;
}

// Walks a set recursively, bottom child first, adding its layers to one plan. At depth 0 the clip
// argument is ignored and the dirty area is used instead; deeper down, clip is the parent's area
// and (ox, oy) the set's own origin in the target.
bool Compositor::flatten(trees::Node& set, int depth, std::int64_t ox, std::int64_t oy,
                         const Rect& clip, PixelBuffer& target, Plan& plan) {
  LayerRecord* s = layer_of(set);
  if (!s) return true;
  // A nested set without a positive size is only an offset: it needs no buffer and hands its
  // parent's clip on unchanged.
  const bool pass_through = depth > 0 && (s->width <= 0 || s->height <= 0);
  if (!pass_through && !s->owned_pixels) return true;
  s->has_alpha = true;

  Rect area = clip;
  if (depth == 0) {
    if (!s->has_dirty) return true;
    const Rect whole = bounds_of(target);
    area = s->whole_dirty ? whole : s->dirty_rect.intersect(whole);
    // United rather than assigned, so an area recorded earlier and not yet presented is kept.
    s->present_rect = s->present_rect.unite(area);
    if (s->whole_dirty) {
      s->whole_dirty = false;
      s->present_rect = whole;
    }
  } else if (!pass_through) {
    // A nested set is a positioning and clipping group here.
    area = clip.intersect(Rect::of_size(ox, oy, s->width, s->height));
  }
  if (area.empty()) return true;

  trees::Node* start = set.first_child();
  bool covered = false;
  if (!pass_through) {
    // Looks from the top for the highest leaf that hides the whole area; the children below it can
    // be skipped, and at depth 0 the clear as well.
    for (trees::Node* c = set.last_child(); c; c = c->previous()) {
      if (c->is_group()) continue;  // a set's own buffer is not drawn here
      const LayerRecord* cr = layer_of(*c);
      if (cr && covers(*cr) && !cr->has_alpha &&
          drawn_rect(*cr, *cr->owned_pixels, ox, oy).contains(area)) {
        start = c;
        covered = true;
        break;
      }
    }
  }
  // Only the top set clears: a nested set draws over its lower siblings' pixels, which a clear
  // would erase.
  if (!covered && depth == 0) {
    Op clear;
    clear.blit = {0, 0, static_cast<int>(area.left), static_cast<int>(area.top),
                  static_cast<int>(area.width()), static_cast<int>(area.height())};
    // A clear counts as a quarter of its pixels: 256 x 256 adds 16384, which is no longer below
    // inline_blend_pixels.
    plan.pixels += area.width() * area.height() / 4;
    plan.ops.push_back(clear);
  }
  for (trees::Node* c = start; c; c = c->next()) {
    LayerRecord* cr = layer_of(*c);
    if (!cr) continue;
    if (c->is_group()) {
      if (!flatten(*c, depth + 1, saturating_add(ox, cr->x), saturating_add(oy, cr->y), area,
                   target, plan))
        return false;
    } else if (!add_layer(*c, *cr, ox, oy, area, target, false, plan)) {
      return false;
    }
  }
  return true;
}

// Composes a set at its own origin, limited to its dirty rectangle and to handed, the part wanted
// by the caller in the set's coordinates. A set that is not dirty keeps its pixels. On failure,
// child sets may already have been redrawn, because each one runs during its parent's planning.
bool Compositor::own_buffer(trees::Node& set, const Rect& handed) {
  LayerRecord* s = layer_of(set);
  if (!s || !s->owned_pixels || !s->has_dirty) return true;
  s->has_alpha = false;
  PixelBuffer& target = *s->owned_pixels;
  const Rect area = s->dirty_rect.intersect(handed).intersect(bounds_of(target));
  if (area.empty()) return true;

  Plan plan;
  trees::Node* start = set.first_child();
  bool covered = false;
  for (trees::Node* c = set.last_child(); c; c = c->previous()) {
    const LayerRecord* cr = layer_of(*c);
    // Child sets are drawn opaque here, so they may cover too.
    if (cr && covers(*cr) && (c->is_group() || !cr->has_alpha) &&
        drawn_rect(*cr, *cr->owned_pixels, 0, 0).contains(area)) {
      start = c;
      covered = true;
      break;
    }
  }
  if (!covered) {
    Op clear;
    clear.blit = {0, 0, static_cast<int>(area.left), static_cast<int>(area.top),
                  static_cast<int>(area.width()), static_cast<int>(area.height())};
    plan.ops.push_back(clear);
  }
  for (trees::Node* c = start; c; c = c->next()) {
    LayerRecord* cr = layer_of(*c);
    if (!cr) continue;
    if (c->is_group()) {
      // Its picture first, then blended like a layer with no alpha.
      const Rect inner = area.intersect(cr->area()).translated(saturating_neg(cr->x), saturating_neg(cr->y));
      // The child runs its own plan here, so its buffer is complete before the parent's plan reads
      // it. With the child at x = 30 and the area starting at 40, inner starts at 10.
      if (!inner.empty() && !own_buffer(*c, inner)) return false;
      if (!add_layer(*c, *cr, 0, 0, area, target, true, plan)) return false;
    } else if (!add_layer(*c, *cr, 0, 0, area, target, false, plan)) {
      return false;
    }
  }
  run(plan, target);
  // Comes after the pixels are written and before a parent plans this set, so the parent does not
  // reuse a filtered copy of the old picture.
  s->pixels_changed();
  return true;
}

// Executes the plan, inline or over the pool, from the first to the last row that an operation
// touches. List order is kept within each row, so later operations land on top.
void Compositor::run(Plan& plan, PixelBuffer& target) {
  if (plan.ops.empty()) return;
  int top = plan.ops.front().blit.ty, bottom = top;
  for (const Op& op : plan.ops) {
    top = std::min(top, op.blit.ty);
    bottom = std::max(bottom, op.blit.ty + op.blit.h);
  }
  // Rows are independent, so any split gives the same bytes. Each source
  // should stream a long run of memory: a stretch of rows goes through one
  // operation after the other, every operation over all the stretch's rows,
  // which keeps the stretch's target rows in cache while the sources stream
  // past (short interleaved bands restart every source's stream per band,
  // which costs more than the blending where the sources are not cached).
  const int row_bytes = std::max(1, target.width()) * 4;
  // At a width of 1920 a row is 7680 bytes, so 2 MiB gives 273 rows.
  const int stretch_rows = std::max(16, static_cast<int>(stretch_target_bytes / row_bytes));
  auto stretch = [&](int y0, int y1) {
    for (int s0 = y0; s0 < y1; s0 += stretch_rows) {
      const int s1 = std::min(y1, s0 + stretch_rows);
      for (const Op& op : plan.ops) {
        const LayerBlit& b = op.blit;
        const int from = std::max(s0, b.ty), to = std::min(s1, b.ty + b.h);
        for (int y = from; y < to; ++y) {
          std::uint8_t* t = target.pixel(b.tx, y);
          if (op.kind == Op::clear) {
            std::memset(t, 0, static_cast<std::size_t>(b.w) * 4);
            continue;
          }
          const int sy = b.sy + (y - b.ty);
          const std::uint8_t* src = op.source->pixel(b.sx, sy);
          if (op.kind == Op::opaque || op.kind == Op::alpha)
            op.row(t, src, op.opacity, b.w);
          else
            op.masked_row(t, src, op.mask->pixel(b.sx, sy), plan.weights[op.weights].weight, b.w);
        }
      }
    }
  };
  const int rows = bottom - top;
  if (pool_.size() == 1 || plan.pixels < inline_blend_pixels || rows < 2) {
    stretch(top, bottom);
    return;
  }
  // Where nearly all the blending streams tall sources, a few stretches of
  // at least stream_target_bytes of target rows, as many per thread (up to
  // four), so equal threads end together; otherwise (sprites, glyphs) short
  // bands, since there the balance between threads matters more. Parts are
  // taken in turn: a thread the system runs late or slowly (the machine may
  // be busy) takes fewer of them instead of holding up the frame.
  const int long_rows = std::max(16, static_cast<int>(stream_target_bytes / row_bytes));
  std::int64_t blended = 0, tall = 0;
  for (const Op& op : plan.ops) {
    if (op.kind == Op::clear) continue;
    const std::int64_t pixels = std::int64_t{op.blit.w} * op.blit.h;
    blended += pixels;
    if (op.blit.h >= long_rows) tall += pixels;
  }
  const std::int64_t threads = pool_.size();
  std::int64_t parts = (rows + 15) / 16;
  // Long parts need nine tenths of the blended pixels in tall operations; a plan of clears alone
  // has 0 on both sides and gets them too. For 1080 rows at a width of 1920, long_rows is 85 and
  // fit is 12: 4 threads get 12 parts, 8 threads get 8 and 16 threads get 12, against 68 short
  // bands.
  if (tall * 10 >= blended * 9) {
    const std::int64_t fit = std::max<std::int64_t>(1, rows / long_rows);
    parts = fit < threads ? fit : std::min<std::int64_t>(fit / threads, 4) * threads;
  }
  pool_.run(job_band, static_cast<unsigned>(parts), [&](unsigned part, unsigned count) {
    // A part's end is computed exactly as the next part's start, so parts meet without gap or
    // overlap and no row is written by two threads.
    const int y0 = top + static_cast<int>(std::int64_t{rows} * part / count);
    const int y1 = top + static_cast<int>(std::int64_t{rows} * (part + 1) / count);
    stretch(y0, y1);
  });
}

// The plan is complete before a pixel is written, so a failed flatten leaves the picture in the
// window's buffer as it was.
bool Compositor::compose_window(int window) {
  trees::Node* node = tree_.display_target(window);
  if (!node) return true;
  LayerRecord* r = layer_of(*node);
  if (!r || !r->visible || !r->modified || !r->owned_pixels) return true;
  Plan plan;
  if (!flatten(*node, 0, 0, 0, Rect{}, *r->owned_pixels, plan)) return false;
  run(plan, *r->owned_pixels);
  r->pixels_changed();
  return true;
}

bool Compositor::compose_own_buffer(trees::Node& set) {
  const LayerRecord* r = layer_of(set);
  if (!r) return true;
  return own_buffer(set, Rect::of_size(0, 0, r->width, r->height));
}

bool Compositor::blend_layer(PixelBuffer& target, LayerRecord& layer, const LayerRecord* mask,
                             std::string_view layer_name, const LayerBlit& blit) {
  if (!layer.owned_pixels) return true;
  // A mask without pixels, or a threshold of 256 or more, means drawing unmasked and is not an
  // error.
  if (mask && (!mask->owned_pixels || layer.mask_threshold >= 256)) mask = nullptr;
  if (mask && (mask->width != layer.width || mask->height != layer.height)) {
    reporter_.error(msg_mask_size_mismatch, true,
                    {std::string(layer_name), std::int64_t{layer.width},
                     std::int64_t{layer.height}, std::string(), std::int64_t{mask->width},
                     std::int64_t{mask->height}});
    return false;
  }
  if (!prepare_filters(layer, frame_, reporter_)) return false;
  const PixelBuffer& source = *layer.current_pixels();
  // Clip the blit to the source, the mask and the target.
  Rect src = Rect::of_size(blit.sx, blit.sy, blit.w, blit.h)
                 .intersect(bounds_of(source))
                 .intersect(mask ? bounds_of(*mask->owned_pixels) : bounds_of(source));
  // After clipping in the source, the rectangle is clipped in the target and carried back so that
  // both sides match: 20 pixels from sx = 0 to tx = -5 become sx = 5, tx = 0, w = 15.
  Rect dst = src.translated(blit.tx - blit.sx, blit.ty - blit.sy).intersect(bounds_of(target));
  if (dst.empty()) return true;
  src = dst.translated(blit.sx - blit.tx, blit.sy - blit.ty);

  Plan plan;
  Op op;
  op.source = &source;
  op.blit = {static_cast<int>(src.left), static_cast<int>(src.top), static_cast<int>(dst.left),
             static_cast<int>(dst.top), static_cast<int>(dst.width()),
             static_cast<int>(dst.height())};
  const int mode = checked_mode(layer.blend_mode);
  op.opacity = std::clamp<int>(layer.opacity, 0, 256);
  if (mask) {
    op.mask = &*mask->owned_pixels;
    op.weights = 0;
    plan.weights.push_back(
        build_mask_weights(op.opacity, layer.mask_threshold, layer.mask_softness));
    op.kind = layer.has_alpha ? Op::masked_alpha : Op::masked;
    op.masked_row = layer.has_alpha ? routines_.masked_alpha[mode]
                                    : routines_.masked[routine_index(mode, op.opacity)];
  } else {
    op.kind = layer.has_alpha ? Op::alpha : Op::opaque;
    op.row = layer.has_alpha ? routines_.alpha[routine_index(mode, op.opacity)]
                             : routines_.opaque[routine_index(mode, op.opacity)];
  }
  plan.pixels = dst.width() * dst.height();
  plan.ops.push_back(op);
  run(plan, target);
  return true;
}

}  // namespace kivra::graphics
