#pragma once
// The menu tree: a named tree whose base group "M0" (key 1) holds the items
// scripts describe. Each node carries a MenuRecord. A new item's value is 0,
// which is also what "nothing chosen" delivers: scripts that need to tell
// them apart give their items values.
#include <cstdint>
#include <memory>
#include <string>

#include "base/trees/node.h"

namespace kivra::window {

inline constexpr std::size_t kMenuCaptionBytes = 260;

struct MenuRecord final : trees::NodeRecord {
  std::string caption;  // code page 932, at most kMenuCaptionBytes; empty: a separator
  std::uint8_t shown = 1;
  std::uint16_t enabled = 256;
  std::uint8_t checked = 0;
  std::int64_t value = 0;  // its low 32 bits are the command id
};

// The record of a menu node (every node of the tree has one).
MenuRecord& menu_of(trees::Node& node);

class MenuTree {
public:
  MenuTree();
  trees::Node& root() { return *root_; }
  trees::Node& base() { return *base_; }
  // Drops every item below "M0".
  void clear();

private:
  std::unique_ptr<trees::Node> root_;
  trees::Node* base_ = nullptr;
};

// A caption cut to kMenuCaptionBytes at a character boundary.
std::string menu_caption(std::string_view cp932_text);

}  // namespace kivra::window
