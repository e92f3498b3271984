#include "graphics/layers/layer_tree.h"

#include <algorithm>

namespace kivra::graphics {

std::string numbered_layer_name(std::string_view name, std::int64_t number) {
  std::string s(name);
  s += '.';
  s += std::to_string(number);
  return s;
}

bool layer_draws(const LayerRecord& r) {
  if (!r.visible || r.opacity <= 0 || r.image_kind != image_plain) return false;
  // The threshold counts only with a mask: at 0 a masked layer is hidden, while a layer without a
  // mask still draws.
  return r.mask_name.empty() || r.mask_threshold > 0;
}

LayerTree::LayerTree(trees::Node& root, int screen_width, int screen_height, Reporter& reporter)
    : root_(root), reporter_(reporter) {
  auto root_record = std::make_shared<LayerRecord>();
  root_record->width = root_record->image_width = screen_width;
  root_record->height = root_record->image_height = screen_height;
  root_.set_record(std::make_unique<LayerNodeRecord>(std::move(root_record)));

  trees::Node* w0 = trees::find_child(root_, "W0", trees::Kind::group);
  // A W0 that already exists without a record gets one here; one that has a record is used as it
  // is.
  if (w0 && !layer_of(*w0)) {
    auto record = std::make_shared<LayerRecord>();
    const int w = std::max(0, screen_width), h = std::max(0, screen_height);
    record->width = record->image_width = w;
    record->height = record->image_height = h;
    if (w > 0 && h > 0) {
      record->owned_pixels = PixelBuffer::allocate(w, h, reporter_);
      record->dirty_rect = Rect::of_size(0, 0, w, h);
      record->has_dirty = record->whole_dirty = record->modified = true;
    }
    w0->set_record(std::make_unique<LayerNodeRecord>(std::move(record)));
    window_set_ = w0;
  } else if (!w0) {
    window_set_ = create_layer_set("W0", 1, screen_width, screen_height);
  } else {
    window_set_ = w0;
  }
  set_display_target(0, window_set_);
}

trees::Node* LayerTree::display_target(int window) const {
  return window >= 0 && window < window_count ? targets_[window] : nullptr;
}

void LayerTree::set_display_target(int window, trees::Node* set) {
  if (window < 0 || window >= window_count) return;
  trees::Node* before = targets_[window];
  targets_[window] = set;
  // The set shown before is no target once no window shows it.
  if (before && before != set && std::find(targets_.begin(), targets_.end(), before) == targets_.end())
    if (LayerRecord* r = layer_of(*before)) r->is_display_target = false;
  if (set)
    if (LayerRecord* r = layer_of(*set)) r->is_display_target = true;
}

ResolvedLayerName LayerTree::resolve(std::string_view name, std::optional<std::int64_t> number,
                                     std::string_view current_path) {
  const std::string text = number ? numbered_layer_name(name, *number) : std::string(name);
  trees::ResolvedPath r = trees::resolve_path(text, current_path, false, reporter_);
  if (r.result == trees::PathResult::error) return {};
  // A number always makes the result a layer: "bg" with 3 becomes "bg.3", whatever kind the path
  // resolves to.
  return {true, std::move(r.path), !number && r.result == trees::PathResult::group};
}

trees::Node* LayerTree::find(std::string_view path, trees::Kind kind) const {
  if (path.empty()) return nullptr;
  return trees::find(root_, path, kind);
}

trees::Node* LayerTree::attach(trees::Node* node, std::shared_ptr<LayerRecord> record) {
  if (node) node->set_record(std::make_unique<LayerNodeRecord>(std::move(record)));
  return node;
}

trees::Node* LayerTree::create_layer(std::string_view path, std::int64_t key) {
  return attach(trees::create(root_, path, trees::Kind::leaf, key, reporter_),
                std::make_shared<LayerRecord>());
}

trees::Node* LayerTree::create_shared_layer(std::string_view path, std::int64_t key,
                                            trees::Node& other) {
  auto* shared = dynamic_cast<LayerNodeRecord*>(other.record());
  // Tested before the node is created, so a source without a record leaves the tree unchanged.
  if (!shared) return nullptr;
  trees::Node* node = trees::create(root_, path, trees::Kind::leaf, key, reporter_);
  if (!node) return nullptr;
  // Counts names, starting at 1 for the first; release_node() takes one off for each name that
  // goes.
  ++shared->record->share_count;
  return attach(node, shared->record);
}

trees::Node* LayerTree::create_layer_set(std::string_view path, std::int64_t key,
                                         std::int64_t width, std::int64_t height) {
  auto record = std::make_shared<LayerRecord>();
  const bool pass_through = width < 1 || height < 1;
  if (!pass_through) {
    record->owned_pixels = PixelBuffer::allocate(width, height, reporter_);
    // The buffer comes before the node, so a failed allocation leaves no half-made set in the
    // tree.
    if (!record->owned_pixels) return nullptr;
  }
  // One side below 1 zeroes both: 0 x 480 is stored as 0 x 0, which union_into() treats as
  // unclipped.
  record->width = record->image_width = pass_through ? 0 : static_cast<std::int32_t>(width);
  record->height = record->image_height = pass_through ? 0 : static_cast<std::int32_t>(height);
  record->whole_dirty = record->has_dirty = true;
  record->dirty_rect = Rect::of_size(0, 0, record->width, record->height);
  trees::Node* node = attach(trees::create(root_, path, trees::Kind::group, key, reporter_),
                             std::move(record));
  // The new set is already wholly dirty; this raises its dirty_count from 0 to 1 when it has an
  // area, and carries that area to the sets above.
  if (node) mark_set_changed(*node);
  return node;
}

// Clips `r` in place, so callers pass only the part visible in this set further up. In a set 100
// wide, a rectangle spanning x 80 to 120 leaves as 80 to 100.
void LayerTree::union_into(LayerRecord& set, Rect& r) {
  if (r.empty()) return;
  // A set with a zero side is a pass-through group and takes r unclipped.
  if (set.width > 0 && set.height > 0) {
    r = r.intersect(Rect::of_size(0, 0, set.width, set.height));
    if (r.empty()) return;
  }
  set.modified = true;
  // The first mark after a reset replaces dirty_rect instead of uniting with it, because
  // reset_sets() leaves the old rectangle in place. The count rises only when a rectangle is
  // started, not on each merge.
  if (set.dirty_count == 0 || !set.has_dirty) {
    set.dirty_rect = r;
    set.has_dirty = true;
    ++set.dirty_count;
  } else {
    set.dirty_rect = set.dirty_rect.unite(r);
  }
}

// Starts with the node's own size and adds its position at each level. A 30 x 40 layer at (10, 20)
// in a set at (100, 50) marks (10, 20) in that set and, if nothing is clipped, (110, 70) in the
// set above. Positions are read as they stand now, so a move needs one call before it and one
// after to cover both places.
void LayerTree::mark_layer_changed(trees::Node& node) {
  const LayerRecord* own = layer_of(node);
  if (!own) return;
  Rect r = Rect::of_size(0, 0, own->width, own->height);
  trees::Node* n = &node;
  while (n->parent() && n->parent() != &root_) {
    const LayerRecord* nr = layer_of(*n);
    LayerRecord* parent = layer_of(*n->parent());
    if (!nr || !parent) return;
    r = r.translated(nr->x, nr->y);
    union_into(*parent, r);
    n = n->parent();
  }
}

void LayerTree::gather_children(trees::Node& set) {
  LayerRecord* s = layer_of(set);
  if (!s) return;
  for (trees::Node* c = set.first_child(); c; c = c->next()) {
    LayerRecord* cr = layer_of(*c);
    if (!cr) continue;
    if (c->is_group()) {
      // The nested set goes first, because its has_dirty and dirty_rect are complete only after
      // its own children are merged.
      gather_children(*c);
      // The nested set's changed content shows through this set too.
      if (cr->has_dirty) {
        Rect r = cr->dirty_rect.translated(cr->x, cr->y);
        union_into(*s, r);
      }
    } else if (layer_draws(*cr)) {
      Rect r = cr->area();
      union_into(*s, r);
    }
  }
}

// Collects the children's areas first, then climbs with a copy of the finished rectangle. The
// first turn merges it into the set itself; later turns shift it by each set's position. The climb
// stops below the root, whose record is never marked.
void LayerTree::mark_set_changed(trees::Node& set) {
  gather_children(set);
  LayerRecord* s = layer_of(set);
  if (!s || !s->has_dirty) return;
  Rect r = s->dirty_rect;
  trees::Node* n = &set;
  for (;;) {
    LayerRecord* nr = layer_of(*n);
    if (!nr) return;
    union_into(*nr, r);
    if (!n->parent() || n->parent() == &root_) return;
    r = r.translated(nr->x, nr->y);
    n = n->parent();
  }
}

// Only the order changes here; no area is marked.
bool LayerTree::change_draw_order(trees::Node& node, std::int64_t key) {
  return trees::set_key(node, key);
}

void LayerTree::mark_visible_descendants(trees::Node& set) {
  for (trees::Node* c = set.first_child(); c; c = c->next()) {
    if (c->is_group()) {
      mark_visible_descendants(*c);
    } else if (const LayerRecord* r = layer_of(*c); r && layer_draws(*r)) {
      mark_layer_changed(*c);
    }
  }
}

void LayerTree::remove(trees::Node& node) {
  if (&node == &root_ || !node.parent()) return;
  // A set's own rectangle is empty for a pass-through group, and a set's
  // children may reach beyond it: mark what each visible child showed.
  if (node.is_group()) mark_visible_descendants(node);
  mark_layer_changed(node);
  release_subtree(node);
}

// Children go first. Each call unlinks the child it was given, so first_child() yields the next
// one until none is left; `node` must not be used afterwards.
void LayerTree::release_subtree(trees::Node& node) {
  while (trees::Node* child = node.first_child()) release_subtree(*child);
  release_node(node);
}

void LayerTree::release_node(trees::Node& node) {
  // A set may be the target of several windows, so every slot is checked; a pointer left behind
  // would dangle after the unlink.
  for (auto& target : targets_)
    if (target == &node) target = nullptr;
  if (&node == window_set_) window_set_ = nullptr;
  if (LayerRecord* r = layer_of(node)) {
    // With two names the count goes from 2 to 1 and the display flag stays for the remaining one;
    // the last name clears it.
    if (--r->share_count <= 0) r->is_display_target = false;
  }
  trees::unlink(node);  // the node and its reference to the record go here
}

namespace {
void reset_sets(trees::Node& node) {
  if (LayerRecord* r = layer_of(node)) {
    // Saved before the count is zeroed, so the previous frame's number stays readable.
    r->prev_dirty_count = r->dirty_count;
    r->dirty_count = 0;
    r->modified = false;
    r->has_dirty = false;
    r->present_rect = Rect::empty_rect();
  }
  for (trees::Node* c = node.first_child(); c; c = c->next())
    if (c->is_group()) reset_sets(*c);
}
}  // namespace

// Starts at the root's children, so the root's own record is left alone.
void LayerTree::reset_after_present() {
  for (trees::Node* c = root_.first_child(); c; c = c->next())
    if (c->is_group()) reset_sets(*c);
}

MaskToAlphaResult mask_to_alpha(LayerRecord& layer, const LayerRecord& mask) {
  if (mask.width != layer.width || mask.height != layer.height)
    return MaskToAlphaResult::size_mismatch;
  if (!layer.owned_pixels || !mask.owned_pixels) return MaskToAlphaResult::no_pixels;
  PixelBuffer& out = *layer.owned_pixels;
  const PixelBuffer& in = *mask.owned_pixels;
  // The record's size can differ from its buffer's, so the copy stays within the smallest: a layer
  // 100 wide with buffers of 80 and 90 copies 80 columns.
  const int w = std::min({layer.width, out.width(), in.width()});
  const int h = std::min({layer.height, out.height(), in.height()});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.pixel(x, y)[3] = in.pixel(x, y)[0];
  layer.has_alpha = true;
  layer.pixels_changed();  // the filtered copy is rebuilt from the new alpha
  return MaskToAlphaResult::done;
}

}  // namespace kivra::graphics
