#include "base/trees/tree_ops.h"

#include "base/cp932.h"

namespace kivra::trees {

Node* find_child(const Node& group, std::string_view name, Kind kind) {
  const auto* children = group.children_.get();
  if (!children) return nullptr;
  const std::uint32_t hash = name_hash(name);
  auto chain = [&](std::uint32_t word) -> Node* {
    auto it = children->index.find(word);
    return it == children->index.end() ? nullptr : it->second;
  };
  // The latest inserted leaf of a name wins: chains run latest first.
  if (kind == Kind::leaf) {
    for (Node* n = chain(hash); n; n = n->same_hash_)
      if (n->name_ == name) return n;
    return nullptr;
  }
  // Groups (or either kind) resolve to the first match in key order.
  Node* best = nullptr;
  auto consider = [&](std::uint32_t word) {
    for (Node* n = chain(word); n; n = n->same_hash_)
      if (n->name_ == name && (!best || n->order_ < best->order_)) best = n;
  };
  consider(hash | group_flag);
  if (kind == Kind::any) consider(hash);
  return best;
}

namespace {

// Walks the groups named by every component but the last; returns the
// parent and leaves the last component in `last`. missing gets the first
// group that was not found.
const Node* walk_groups(const Node& start, std::string_view path, std::string_view& last,
                        std::string_view& missing) {
  const Node* at = &start;
  for (;;) {
    const auto slash = path.find('/');
    if (slash == std::string_view::npos) {
      last = path;
      return at;
    }
    const std::string_view component = path.substr(0, slash);
    at = find_child(*at, component, Kind::group);
    if (!at) {
      missing = component;
      return nullptr;
    }
    path.remove_prefix(slash + 1);
  }
}

}  // namespace

Node* find(const Node& start, std::string_view path, Kind kind) {
  std::string_view last, missing;
  const Node* parent = walk_groups(start, path, last, missing);
  return parent ? find_child(*parent, last, kind) : nullptr;
}

Node* create(Node& start, std::string_view path, Kind kind, std::int64_t key, Reporter& reporter) {
  if (path.empty()) {
    reporter.simple(msg_no_path, true);
    return nullptr;
  }
  std::string_view last, missing;
  const Node* parent = walk_groups(start, path, last, missing);
  if (!parent) {
    reporter.error(msg_group_missing, true, {std::string(missing)});
    return nullptr;
  }
  return link_child(const_cast<Node&>(*parent),
                    std::make_unique<Node>(std::string(last), kind == Kind::group, key));
}

Node* link_child(Node& group, std::unique_ptr<Node> child) {
  if (!group.children_) group.children_ = std::make_unique<detail::Children>();
  auto& c = *group.children_;
  Node* n = child.get();
  n->order_.sequence = c.next_sequence++;
  n->parent_ = &group;
  // Children mostly arrive in key order: try the end first.
  n->order_pos_ = c.order.emplace_hint(c.order.end(), n->order_, std::move(child));
  Node*& head = c.index[n->hash_word_];
  n->same_hash_ = head;
  head = n;
  return n;
}

std::unique_ptr<Node> unlink(Node& node) {
  Node* parent = node.parent_;
  if (!parent) return nullptr;
  auto& c = *parent->children_;
  auto it = c.index.find(node.hash_word_);
  for (Node** link = &it->second; *link; link = &(*link)->same_hash_) {
    if (*link == &node) {
      *link = node.same_hash_;
      break;
    }
  }
  if (!it->second) c.index.erase(it);
  node.same_hash_ = nullptr;
  std::unique_ptr<Node> owned = std::move(node.order_pos_->second);
  c.order.erase(node.order_pos_);
  node.parent_ = nullptr;
  node.order_pos_ = {};
  return owned;
}

bool set_key(Node& node, std::int64_t key) {
  Node* parent = node.parent_;
  if (!parent) {
    node.order_.key = key;
    return false;
  }
  auto& c = *parent->children_;
  std::unique_ptr<Node> owned = std::move(node.order_pos_->second);
  c.order.erase(node.order_pos_);
  node.order_ = {key, c.next_sequence++};
  node.order_pos_ = c.order.emplace_hint(c.order.end(), node.order_, std::move(owned));
  return true;
}

namespace {

bool has_path_syntax(std::string_view path) {
  for (std::size_t i = 0; i < path.size(); i += cp932::char_bytes(path, i)) {
    const char ch = path[i];
    if (ch == ':' || ch == '.' || ch == '/') return true;
  }
  return false;
}

}  // namespace

ResolvedPath resolve_path(std::string_view path, std::string_view base, bool allow_spaces,
                          Reporter& reporter) {
  ResolvedPath out;
  if (!has_path_syntax(path)) {
    if (!base.empty()) {
      out.path.assign(base);
      out.path += '/';
    }
    out.path += path;
    return out;
  }
  std::string text;
  if (path.starts_with(":/")) {
    text.assign(path.substr(2));
  } else if (path.starts_with(':')) {
    text.assign(path.substr(1));
  } else {
    if (!base.empty()) {
      text.assign(base);
      text += '/';
    }
    text += path.starts_with('/') ? path.substr(1) : path;
  }

  // Component by component; separators and the characters that matter are
  // all single-byte values that cannot be CP932 trail bytes, but double-byte
  // characters are stepped over whole so a trailing lead byte reads nothing
  // past the end.
  std::string& result = out.path;
  const std::string_view t = text;
  std::size_t start = 0;
  while (start <= t.size()) {
    std::size_t end = start;
    bool space = false;
    while (end < t.size() && t[end] != '/') {
      if (t[end] == ' ') space = true;
      end += cp932::char_bytes(t, end);
    }
    if (end > t.size()) end = t.size();
    const std::string_view component = t.substr(start, end - start);
    const bool followed = end < t.size();
    if (space && !allow_spaces) {
      reporter.error(msg_space_in_path, true, {text});
      return {std::string(), PathResult::error};
    }
    if (followed && component == ".") {
      // dropped
    } else if (followed && component == "..") {
      if (!result.empty()) {
        result.pop_back();  // every written component ends with '/' here
        const auto slash = result.rfind('/');
        result.resize(slash == std::string::npos ? 0 : slash + 1);
      }
    } else {
      result += component;
      if (followed) result += '/';
    }
    if (!followed) break;
    start = end + 1;
  }
  if (!result.empty() && result.back() == '/') {
    result.pop_back();
    out.result = PathResult::group;
  }
  return out;
}

Forest make_forest() {
  Forest f;
  f.window_layers = link_child(*f.layers, std::make_unique<Node>("W0", true, 1));
  f.sound_base = link_child(*f.sounds, std::make_unique<Node>("S0", true, 1));
  f.menu_base = link_child(*f.menus, std::make_unique<Node>("M0", true, 1));
  return f;
}

}  // namespace kivra::trees
