#pragma once
// Named trees: the objects tasks, layers, sound objects and menu items live
// in. A node has a name, a 64-bit order key, a group flag and an optional
// record owned by the node. A group keeps its children in ascending key
// order (equal keys after the existing ones) and indexes them by a 31-bit
// hash of their names with the group flag in bit 31, so leaves and groups
// of one name coexist. Insert, find and unlink cost O(log n) in the number
// of siblings (a find or an insert after the last key is O(1) on average);
// there is no limit on the number of children.
//
// Ownership: a linked node is owned by its parent; unlink() hands it back
// to the caller, who keeps it (a task ended during a walk) or drops it.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace kivra::trees {

constexpr std::uint32_t group_flag = 0x80000000u;

// MurmurHash2 of the name (initial value the length), masked to 31 bits.
std::uint32_t name_hash(std::string_view name);

// What a find looks for: a leaf, a group, or either (the first in key order).
enum class Kind : std::uint8_t { leaf = 0, group = 1, any = 2 };

// Base of the records attached to nodes (task, layer, sound, menu records).
struct NodeRecord {
  virtual ~NodeRecord() = default;
};

class Node;

namespace detail {
struct OrderKey {
  std::int64_t key;
  std::uint64_t sequence;  // insertion order among equal keys
  friend bool operator<(const OrderKey& a, const OrderKey& b) {
    return a.key != b.key ? a.key < b.key : a.sequence < b.sequence;
  }
};
struct Children {
  std::map<OrderKey, std::unique_ptr<Node>> order;
  // Hash word -> the latest inserted child with that word; earlier ones
  // follow through Node::same_hash_.
  std::unordered_map<std::uint32_t, Node*> index;
  std::uint64_t next_sequence = 0;
};
}  // namespace detail

class Node {
public:
  Node(std::string name, bool group, std::int64_t key);
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  const std::string& name() const { return name_; }
  std::uint32_t hash_word() const { return hash_word_; }
  bool is_group() const { return (hash_word_ & group_flag) != 0; }
  Kind kind() const { return is_group() ? Kind::group : Kind::leaf; }
  std::int64_t key() const { return order_.key; }
  // Position among siblings with equal keys; with key() it orders siblings.
  std::uint64_t sequence() const { return order_.sequence; }
  Node* parent() const { return parent_; }

  // Children in ascending key order.
  std::size_t child_count() const;
  Node* first_child() const;
  Node* last_child() const;
  Node* next() const;      // next sibling (higher key) or null
  Node* previous() const;  // previous sibling (lower key) or null
  // The last child ordered below (key, sequence): the walk's cursor step,
  // which stays valid when the node it came from was unlinked meanwhile.
  Node* last_child_below(std::int64_t key, std::uint64_t sequence) const;

  NodeRecord* record() const { return record_.get(); }
  template <class T> T* record_as() const { return dynamic_cast<T*>(record_.get()); }
  void set_record(std::unique_ptr<NodeRecord> record) { record_ = std::move(record); }
  std::unique_ptr<NodeRecord> take_record() { return std::move(record_); }

private:
  friend Node* link_child(Node& group, std::unique_ptr<Node> child);
  friend std::unique_ptr<Node> unlink(Node& node);
  friend bool set_key(Node& node, std::int64_t key);
  friend Node* find_child(const Node& group, std::string_view name, Kind kind);

  std::string name_;
  std::uint32_t hash_word_;
  detail::OrderKey order_;
  Node* parent_ = nullptr;
  std::unique_ptr<NodeRecord> record_;
  std::unique_ptr<detail::Children> children_;
  std::map<detail::OrderKey, std::unique_ptr<Node>>::iterator order_pos_{};
  Node* same_hash_ = nullptr;  // next (earlier) sibling with the same hash word
};

// A root: an unnamed group.
std::unique_ptr<Node> make_root();

}  // namespace kivra::trees
