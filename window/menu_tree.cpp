#include "window/menu_tree.h"

#include "base/cp932.h"
#include "base/trees/tree_ops.h"

namespace kivra::window {

MenuRecord& menu_of(trees::Node& node) {
  if (auto* r = node.record_as<MenuRecord>()) return *r;
  node.set_record(std::make_unique<MenuRecord>());
  return *node.record_as<MenuRecord>();
}

MenuTree::MenuTree() : root_(trees::make_root()) {
  base_ = trees::link_child(*root_, std::make_unique<trees::Node>("M0", true, 1));
  menu_of(*base_);
}

void MenuTree::clear() {
  while (trees::Node* child = base_->first_child()) trees::unlink(*child);
}

std::string menu_caption(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t n = cp932::char_bytes(text, end);
    if (end + n > kMenuCaptionBytes) break;
    end += n;
  }
  return std::string(text.substr(0, end));
}

}  // namespace kivra::window
