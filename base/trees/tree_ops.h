#pragma once
// Operations on named trees: find a child, find and create by path, link,
// unlink, re-key, and resolve a script's path text against a base path.
// Paths separate components with "/"; names compare byte for byte.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/report.h"
#include "base/trees/node.h"

namespace kivra::trees {

// Message numbers reported by the tree operations.
inline constexpr int msg_no_memory = 100010;
inline constexpr int msg_group_missing = 100230;  // argument: the group's name
inline constexpr int msg_space_in_path = 100242;  // argument: the path text
inline constexpr int msg_no_path = 900020;

// A leaf is found through the hashed index (the latest inserted of equal
// names first), a group or either kind by walking the list in key order.
Node* find_child(const Node& group, std::string_view name, Kind kind);
// Every component before the last must name a group; null when missing.
Node* find(const Node& start, std::string_view path, Kind kind);
// Creates the last component under existing groups; kind is leaf or group.
// Does not look for an existing node of that name (callers find first).
// Reports msg_group_missing / msg_no_path and returns null on failure.
Node* create(Node& start, std::string_view path, Kind kind, std::int64_t key,
             Reporter& reporter);
// Inserts a detached node under a group, after the children of equal key.
Node* link_child(Node& group, std::unique_ptr<Node> child);
// Detaches a node from its parent (null when it had none).
std::unique_ptr<Node> unlink(Node& node);
// Re-inserts the node under its parent by the new key (after equal keys);
// false when it has no parent (the key is still changed).
bool set_key(Node& node, std::int64_t key);

enum class PathResult : int { error = -1, leaf = 0, group = 1 };
struct ResolvedPath {
  std::string path;
  PathResult result = PathResult::leaf;
};
// ":x" and ":/x" are absolute, anything else is relative to base; "."
// components are dropped, ".." removes the previous one, a trailing "/"
// names a group. A space in a component reports msg_space_in_path unless
// allowed.
ResolvedPath resolve_path(std::string_view path, std::string_view base,
                          bool allow_spaces, Reporter& reporter);

// The four trees of the engine: tasks (the scheduler fills it), layers with
// the window layer set "W0" (key 1), sounds with "S0" and menus with "M0".
struct Forest {
  std::unique_ptr<Node> tasks = make_root();
  std::unique_ptr<Node> layers = make_root();
  std::unique_ptr<Node> sounds = make_root();
  std::unique_ptr<Node> menus = make_root();
  Node* window_layers = nullptr;  // "W0"
  Node* sound_base = nullptr;     // "S0"
  Node* menu_base = nullptr;      // "M0"
};
Forest make_forest();

}  // namespace kivra::trees
