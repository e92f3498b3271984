#include "base/trees/node.h"

#include "base/hashes.h"

namespace kivra::trees {

std::uint32_t name_hash(std::string_view name) { return murmur2(name) & ~group_flag; }

Node::Node(std::string name, bool group, std::int64_t key)
    : name_(std::move(name)),
      hash_word_(name_hash(name_) | (group ? group_flag : 0u)),
      order_{key, 0} {}

// Children go first so that records of descendants are released before
// the record of their group.
Node::~Node() { children_.reset(); }

std::size_t Node::child_count() const { return children_ ? children_->order.size() : 0; }

Node* Node::first_child() const {
  return children_ && !children_->order.empty() ? children_->order.begin()->second.get() : nullptr;
}

Node* Node::last_child() const {
  return children_ && !children_->order.empty() ? children_->order.rbegin()->second.get()
                                                : nullptr;
}

Node* Node::next() const {
  if (!parent_) return nullptr;
  auto it = std::next(order_pos_);
  return it == parent_->children_->order.end() ? nullptr : it->second.get();
}

Node* Node::previous() const {
  if (!parent_ || order_pos_ == parent_->children_->order.begin()) return nullptr;
  return std::prev(order_pos_)->second.get();
}

Node* Node::last_child_below(std::int64_t key, std::uint64_t sequence) const {
  if (!children_) return nullptr;
  auto& order = children_->order;
  auto it = order.lower_bound(detail::OrderKey{key, sequence});
  if (it == order.begin()) return nullptr;
  return std::prev(it)->second.get();
}

std::unique_ptr<Node> make_root() { return std::make_unique<Node>(std::string(), true, 0); }

}  // namespace kivra::trees
