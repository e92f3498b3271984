#pragma once
// The layer tree: layers and layer sets on a named tree, with the window
// layer set "W0" (key 1) under the root, the four windows' display targets,
// creation (fresh, shared, sets with their buffers), draw order, deletion
// and the change tracking the compositor reads (dirty rectangles).
//
// Lookups take absolute paths (see resolve()). Layers and layer sets are
// found separately, so one name may be both. Only the frame step's thread
// uses the tree.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/report.h"
#include "graphics/layers/layer_record.h"
#include "base/trees/node.h"
#include "base/trees/tree_ops.h"

namespace kivra::graphics {

inline constexpr int window_count = 4;

struct ResolvedLayerName {
  bool ok = false;
  std::string path;  // absolute, without a trailing "/"
  bool is_set = false;
};

// name.N: the name text, ".", the number in decimal.
std::string numbered_layer_name(std::string_view name, std::int64_t number);

// True when the layer would draw anything: visible, opacity above 0, not
// hidden by a zero mask threshold, drawn by the CPU (image kind 0).
bool layer_draws(const LayerRecord& r);

class LayerTree {
public:
  // Gives the root a record of the screen size and "W0" (found or created,
  // key 1) a zero-filled buffer of that size; W0 is window 0's target.
  LayerTree(trees::Node& root, int screen_width, int screen_height, Reporter& reporter);

  trees::Node& root() { return root_; }
  trees::Node* window_set() const { return window_set_; }
  Reporter& reporter() { return reporter_; }

  trees::Node* display_target(int window) const;
  void set_display_target(int window, trees::Node* set);

  // Resolves a command's name (and optional number) against the current
  // layer path; with a number the result always names a layer.
  ResolvedLayerName resolve(std::string_view name, std::optional<std::int64_t> number,
                            std::string_view current_path);
  // Kind::leaf finds layers, Kind::group layer sets, Kind::any either.
  trees::Node* find(std::string_view path, trees::Kind kind) const;

  // A layer with a fresh record (defaults); null after a report.
  trees::Node* create_layer(std::string_view path, std::int64_t key);
  // Another name for an existing layer's record.
  trees::Node* create_shared_layer(std::string_view path, std::int64_t key, trees::Node& other);
  // A layer set of w x h with a zero-filled buffer (none for a zero size:
  // a pass-through group), wholly dirty, and marked changed.
  trees::Node* create_layer_set(std::string_view path, std::int64_t key, std::int64_t width,
                                std::int64_t height);

  // A node's own rectangle is to be redrawn: union it into every layer set
  // above it, clipped by each non-empty set.
  void mark_layer_changed(trees::Node& node);
  // A layer set's content is to be redrawn: its drawable layers' areas.
  void mark_set_changed(trees::Node& set);
  // Re-inserts the node by the new key under its parent.
  bool change_draw_order(trees::Node& node, std::int64_t key);
  // Deletes a node (a set with its whole subtree) after marking the area
  // it showed. A shared record lives on while another name uses it.
  void remove(trees::Node& node);
  // End of a presented frame: per-frame fields of every layer set cleared.
  void reset_after_present();

private:
  void union_into(LayerRecord& set, Rect& r);
  void gather_children(trees::Node& set);
  void mark_visible_descendants(trees::Node& set);
  void release_subtree(trees::Node& node);
  void release_node(trees::Node& node);
  trees::Node* attach(trees::Node* node, std::shared_ptr<LayerRecord> record);

  trees::Node& root_;
  trees::Node* window_set_ = nullptr;
  std::array<trees::Node*, window_count> targets_{};
  Reporter& reporter_;
};

enum class MaskToAlphaResult { done, size_mismatch, no_pixels };
// The layer's alpha bytes become the mask's blue bytes (owned pixels; the
// layer then has alpha). Sizes must match and both must hold pixels.
MaskToAlphaResult mask_to_alpha(LayerRecord& layer, const LayerRecord& mask);

}  // namespace kivra::graphics
