#pragma once
// The CPU compositor: redraws the changed area of a window's display-target
// layer set from bottom to top through the blend routines, with masks,
// opacity and the colour filters, and records the redrawn area for
// presentation; also composes a layer set into its own buffer on request.
//
// A composition is planned on the calling thread (tree walk, occlusion,
// filters, masks, clipping to the real buffers) into a list of row
// operations, which then runs in stretches of rows over the worker pool:
// the threads take stretches in turn and apply every operation to a stretch
// in list order while its target rows stay in cache, so the bytes are the
// same for any worker count, and a frame costs one fork-join. Where nearly
// all the work is tall layers the stretches are long (over a hundred rows on
// a full-screen window), because a source streamed from memory in short runs
// costs far more than its blending; sprites and glyphs go in short bands,
// which balance better between threads. Small lists run inline.
//
// A frame: begin_frame(n); set_current_layer_path(...); compose_window(w)
// for each window (false ends the main loop); present the target's
// present_rect from its owned_pixels; then LayerTree::reset_after_present().
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/compositor/mask_weights.h"
#include "graphics/compositor/row_routines.h"
#include "graphics/layers/layer_tree.h"

namespace kivra::graphics {

inline constexpr int msg_mask_size_mismatch = 100310;  // layer, w, h, mask, w, h
// Below this many blended pixels a list runs on the calling thread.
inline constexpr std::int64_t inline_blend_pixels = 16384;
// A stretch of target rows drawn through every operation in turn stays
// within about this many bytes, so it stays in the cache...
inline constexpr std::int64_t stretch_target_bytes = std::int64_t{2} << 20;
// ...and a part handed to a thread covers at least this many, so each
// source streams a long run of memory.
inline constexpr std::int64_t stream_target_bytes = std::int64_t{640} << 10;

// A blit: w x h pixels from (sx, sy) of the layer to (tx, ty) of the target
// (named apart from presentation's BlitRect: one program holds both).
struct LayerBlit {
  int sx = 0, sy = 0, tx = 0, ty = 0, w = 0, h = 0;
};

class Compositor {
public:
  Compositor(LayerTree& tree, WorkerPool& pool, const RowRoutines& routines, Reporter& reporter);

  // The frame counter that stamps filtered copies.
  void begin_frame(std::int64_t frame) { frame_ = frame; }
  // Mask names resolve against this path (the scripts' current layer path).
  void set_current_layer_path(std::string path) { current_path_ = std::move(path); }
  // Where the one warning about an invalid blend mode goes (default: none).
  void set_warning_sink(std::function<void(std::string_view)> sink) { warn_ = std::move(sink); }
  bool invalid_blend_mode_seen() const { return warned_blend_mode_; }

  // Recomposes window 0..3's display target where it changed; false when
  // the composition failed after a report (a mask of the wrong size).
  bool compose_window(int window);
  // Composes a layer set's subtree into the set's own buffer (where dirty).
  bool compose_own_buffer(trees::Node& set);
  // One layer into a target buffer (used by the effects).
  bool blend_layer(PixelBuffer& target, LayerRecord& layer, const LayerRecord* mask,
                   std::string_view layer_name, const LayerBlit& blit);

  struct Op;    // one row operation: a clear or a blend of one blit
  struct Plan;  // the operations of one composition, in drawing order

private:
  bool flatten(trees::Node& set, int depth, std::int64_t ox, std::int64_t oy, const Rect& clip,
               PixelBuffer& target, Plan& plan);
  bool own_buffer(trees::Node& set, const Rect& area);
  bool add_layer(trees::Node& node, LayerRecord& layer, std::int64_t ox, std::int64_t oy,
                 const Rect& clip, PixelBuffer& target, bool as_opaque, Plan& plan);
  const LayerRecord* find_mask(const LayerRecord& layer);
  int checked_mode(int mode);
  void run(Plan& plan, PixelBuffer& target);

  LayerTree& tree_;
  WorkerPool& pool_;
  const RowRoutines& routines_;
  Reporter& reporter_;
  std::int64_t frame_ = 0;
  std::string current_path_ = "W0";
  std::function<void(std::string_view)> warn_;
  bool warned_blend_mode_ = false;
};

}  // namespace kivra::graphics
