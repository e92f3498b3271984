#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "base/report.h"
#include "base/trees/tree_ops.h"

namespace kivra::trees {
namespace {

// Follows the sibling links forward from the first child, so the result is the group's list order.
// Descendants are not visited, and a group without children gives an empty vector.
std::vector<std::string> names_in_order(const Node& group) {
  std::vector<std::string> out;
  for (Node* n = group.first_child(); n; n = n->next()) out.push_back(n->name());
  return out;
}

TEST(TreeName, HashIsMurmurOfTheNameMaskedTo31BitsWithTheGroupFlagOnTop) {
  EXPECT_EQ(name_hash("SYSTEM_START"), 0x674E0092u);
  EXPECT_EQ(name_hash("abc"), 0x13577C9Bu);
  Node leaf("abc", false, 0), group("abc", true, 0);
  // Both nodes share the low 31 bits. The group differs by the top bit alone: 0x13577C9B |
  // 0x80000000 = 0x93577C9B.
  EXPECT_EQ(leaf.hash_word(), 0x13577C9Bu);
  EXPECT_EQ(group.hash_word(), 0x93577C9Bu);
}

TEST(TreePath, ResolvesAgainstTheBase) {
  struct Case {
    const char* path;
    const char* base;
    const char* full;
    PathResult result;
  };
  // A leading colon drops the base, while a leading slash does not. Surplus "../" steps stop at
  // the root: "../../../x" on "W0/s" uses two steps to empty the base and the third has no effect,
  // leaving "x". A trailing slash is what turns the result into a group. The byte cases must come
  // through unchanged, including a two-byte character whose second byte equals a backslash.
  const Case cases[] = {
      {"x", "", "x", PathResult::leaf},
      {"x", "W0", "W0/x", PathResult::leaf},
      {":x", "W0", "x", PathResult::leaf},
      {":/x", "W0", "x", PathResult::leaf},
      {"/x", "W0", "W0/x", PathResult::leaf},
      {"a/../b", "", "b", PathResult::leaf},
      {"a/./b", "", "a/b", PathResult::leaf},
      {"a/b/", "", "a/b", PathResult::group},
      {"../x", "", "x", PathResult::leaf},
      {"../x", "W0/s", "W0/x", PathResult::leaf},
      {"../../../x", "W0/s", "x", PathResult::leaf},
      {"a/..", "", "a/..", PathResult::leaf},  // a final ".." is a name
      {"a/.", "", "a/.", PathResult::leaf},
      {":", "W0", "", PathResult::leaf},
      {":/", "W0", "", PathResult::leaf},
      {"./", "W0", "W0", PathResult::group},
      {"a//b", "", "a//b", PathResult::leaf},
      {"\x95\x5C/x", "", "\x95\x5C/x", PathResult::leaf},  // trail byte 0x5C
      {"\x95", "b", "b/\x95", PathResult::leaf},           // lone lead byte
      {"a/\x95", "", "a/\x95", PathResult::leaf},
  };
  for (const auto& c : cases) {
    RecordingReporter rep;
    const ResolvedPath r = resolve_path(c.path, c.base, false, rep);
    EXPECT_EQ(r.path, c.full) << c.path << " on " << c.base;
    EXPECT_EQ(r.result, c.result) << c.path << " on " << c.base;
    EXPECT_TRUE(rep.requests.empty()) << c.path;
  }
}

TEST(TreePath, SpacesAreRefusedUnlessAllowed) {
  RecordingReporter rep;
  const ResolvedPath bad = resolve_path("a b/c", "W0", false, rep);
  EXPECT_EQ(bad.result, PathResult::error);
  ASSERT_EQ(rep.requests.size(), 1u);
  EXPECT_EQ(rep.requests[0].number, msg_space_in_path);
  // The reported text is the path already joined to its base, not the argument as passed.
  EXPECT_EQ(std::get<std::string>(rep.requests[0].args.at(0)), "W0/a b/c");

  RecordingReporter ok;
  EXPECT_EQ(resolve_path("a b/c", "", true, ok).path, "a b/c");
  // A plain name without path syntax is not examined for spaces.
  EXPECT_EQ(resolve_path("a b", "", false, ok).path, "a b");
  EXPECT_TRUE(ok.requests.empty());
}

TEST(Tree, EqualKeysGoAfterExistingOnesAndSetKeyReinserts) {
  auto root = make_root();
  RecordingReporter rep;
  create(*root, "first5", Kind::leaf, 5, rep);
  create(*root, "one", Kind::leaf, 1, rep);
  Node* second = create(*root, "second5", Kind::leaf, 5, rep);
  EXPECT_EQ(names_in_order(*root), (std::vector<std::string>{"one", "first5", "second5"}));

  Node* one = find(*root, "one", Kind::leaf);
  // Re-keying takes a new place among equals. "one" was created before "second5", yet it lands
  // behind it once both have key 5.
  EXPECT_TRUE(set_key(*one, 5));  // after both fives
  EXPECT_EQ(names_in_order(*root), (std::vector<std::string>{"first5", "second5", "one"}));
  EXPECT_TRUE(set_key(*second, -1));
  EXPECT_EQ(names_in_order(*root), (std::vector<std::string>{"second5", "first5", "one"}));
  // These three checks read the links backwards and at both ends, which the forward walk in
  // names_in_order does not cover.
  EXPECT_EQ(root->first_child()->previous(), nullptr);
  EXPECT_EQ(root->last_child()->name(), "one");
  EXPECT_EQ(root->last_child()->previous()->name(), "first5");

  Node detached("d", false, 3);
  // A node without a parent has no list to be moved in, so the result is false, but the new key is
  // stored all the same.
  EXPECT_FALSE(set_key(detached, 9));
  EXPECT_EQ(detached.key(), 9);
  EXPECT_TRUE(rep.requests.empty());
}

TEST(Tree, CursorStepSurvivesUnlinkingTheNodeItCameFrom) {
  auto root = make_root();
  RecordingReporter rep;
  for (int k : {1, 2, 3}) create(*root, "t" + std::to_string(k), Kind::leaf, k, rep);
  Node* t2 = find(*root, "t2", Kind::leaf);
  // Key and sequence are copied before the unlink. Together they mark a position in the list that
  // stays usable when the node itself is no longer there.
  const auto key = t2->key();
  const auto seq = t2->sequence();
  auto gone = unlink(*t2);
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->parent(), nullptr);
  // The search takes the last child strictly below the pair (key, sequence). From t2's old
  // position that is t1; from (1, 0) nothing is lower, and the two maximum values start at the end
  // of the list.
  EXPECT_EQ(root->last_child_below(key, seq)->name(), "t1");
  EXPECT_EQ(root->last_child_below(1, 0), nullptr);
  EXPECT_EQ(root->last_child_below(INT64_MAX, UINT64_MAX)->name(), "t3");
  EXPECT_EQ(find(*root, "t2", Kind::leaf), nullptr);
  // A node that is already detached yields null instead of an owner.
  EXPECT_EQ(unlink(*gone), nullptr);
}

TEST(Tree, LeafAndGroupOfOneNameCoexist) {
  auto root = make_root();
  RecordingReporter rep;
  Node* group = create(*root, "a", Kind::group, 7, rep);
  Node* leaf = create(*root, "a", Kind::leaf, 3, rep);
  EXPECT_EQ(find(*root, "a", Kind::group), group);
  EXPECT_EQ(find(*root, "a", Kind::leaf), leaf);
  // With Kind::any the lower key decides: the leaf has 3 and the group 7. After the leaf is moved
  // to 9 the group comes first.
  EXPECT_EQ(find(*root, "a", Kind::any), leaf);  // first in key order
  set_key(*leaf, 9);
  EXPECT_EQ(find(*root, "a", Kind::any), group);

  // The step through "a" must pick the group even though a leaf of the same name exists beside it.
  Node* inner = create(*root, "a/b", Kind::leaf, 0, rep);
  EXPECT_EQ(inner->parent(), group);
  EXPECT_EQ(find(*root, "a/b", Kind::leaf), inner);
  EXPECT_EQ(find(*group, "b", Kind::leaf), inner);
  EXPECT_EQ(find(*root, "a/b", Kind::group), nullptr);
  EXPECT_EQ(find(*root, "x/b", Kind::leaf), nullptr);
  EXPECT_EQ(find(*root, "A", Kind::any), nullptr);  // case-sensitive
  EXPECT_TRUE(rep.requests.empty());
}

TEST(Tree, LeafFindPrefersTheLatestOfEqualNames) {
  auto root = make_root();
  RecordingReporter rep;
  create(*root, "x", Kind::leaf, 1, rep);
  // Siblings may share kind and name. The second node is both the newer one and, with key 0, the
  // first in list order.
  Node* later = create(*root, "x", Kind::leaf, 0, rep);
  EXPECT_EQ(find(*root, "x", Kind::leaf), later);
  // The returned owner is discarded, so the node is destroyed here and the pointer must not be
  // used again. The lookup then has to fall back to the older node.
  unlink(*later);
  EXPECT_EQ(find(*root, "x", Kind::leaf)->key(), 1);
}

TEST(Tree, CreateReportsMissingGroupsAndEmptyPaths) {
  auto root = make_root();
  RecordingReporter rep;
  create(*root, "a", Kind::leaf, 0, rep);  // a leaf is no group
  EXPECT_EQ(create(*root, "a/b", Kind::leaf, 0, rep), nullptr);
  EXPECT_EQ(create(*root, "", Kind::leaf, 0, rep), nullptr);
  ASSERT_EQ(rep.requests.size(), 2u);
  EXPECT_EQ(rep.requests[0].number, msg_group_missing);
  // The argument names the group that could not be found, not the whole path "a/b".
  EXPECT_EQ(std::get<std::string>(rep.requests[0].args.at(0)), "a");
  EXPECT_EQ(rep.requests[1].number, msg_no_path);
  EXPECT_EQ(root->child_count(), 1u);
}

// Counts its living instances through a reference, so the counter must outlive each record. That
// is why the test declares it outside the block that owns the tree.
struct CountedRecord : NodeRecord {
  explicit CountedRecord(int& live) : live(live) { ++live; }
  ~CountedRecord() override { --live; }
  int& live;
};

TEST(Tree, RecordsLiveWithTheirNodes) {
  int live = 0;
  {
    auto root = make_root();
    RecordingReporter rep;
    Node* g = create(*root, "g", Kind::group, 0, rep);
    g->set_record(std::make_unique<CountedRecord>(live));
    for (int i = 0; i < 3; ++i)
      create(*g, "n" + std::to_string(i), Kind::leaf, i, rep)
          ->set_record(std::make_unique<CountedRecord>(live));
    // One record on the group and three on its leaves.
    EXPECT_EQ(live, 4);
    EXPECT_NE(g->record_as<CountedRecord>(), nullptr);
    auto detached = unlink(*find(*root, "g/n1", Kind::leaf));
    EXPECT_EQ(live, 4);  // unlink keeps node and record
    detached.reset();
    EXPECT_EQ(live, 3);
  }
  // Leaving the block destroys the root, and with it the records of g, n0 and n2.
  EXPECT_EQ(live, 0);
}

TEST(Tree, ForestHasTheFourRoots) {
  Forest f = make_forest();
  EXPECT_EQ(find(*f.layers, "W0", Kind::group), f.window_layers);
  EXPECT_EQ(f.window_layers->key(), 1);
  EXPECT_EQ(find(*f.sounds, "S0", Kind::group), f.sound_base);
  EXPECT_EQ(find(*f.menus, "M0", Kind::group), f.menu_base);
  EXPECT_EQ(f.tasks->child_count(), 0u);
}

// Random create / unlink / set-key against a model ordered by (key, insertion
// stamp) and a name table; checks list order, counts and every index lookup.
TEST(Tree, RandomChurnMatchesAModel) {
  // The fixed seed makes a failing run repeatable.
  std::mt19937 rng(1234);
  auto root = make_root();
  RecordingReporter rep;
  // The model maps (key, stamp) to a name in list order, and the second map gives each live name
  // its current pair. Both must change together in each branch below.
  std::map<std::pair<std::int64_t, int>, std::string> model;
  std::map<std::string, std::pair<std::int64_t, int>> where;
  std::vector<std::unique_ptr<Node>> dropped;
  int stamp = 0;
  for (int step = 0; step < 4000; ++step) {
    const std::string name = "n" + std::to_string(rng() % 300);
    // The cast comes before the subtraction because the generator's values are unsigned and would
    // wrap below zero. Keys run from -20 to 19, so 300 names produce many equal keys.
    const std::int64_t key = static_cast<std::int64_t>(rng() % 40) - 20;
    Node* node = find(*root, name, Kind::leaf);
    const unsigned action = rng() % 3;
    if (!node) {
      create(*root, name, Kind::leaf, key, rep);
      model[{key, stamp}] = name;
      where[name] = {key, stamp++};
    } else if (action == 0) {
      dropped.push_back(unlink(*node));
      // The pair has to be read from the name table before its entry is erased.
      model.erase(where[name]);
      where.erase(name);
    } else {
      // A new stamp is issued even if the key stays the same, since set_key puts the node behind
      // its equals. For example, (5, 3) becomes (5, 9) when the next stamp is 9.
      set_key(*node, key);
      model.erase(where[name]);
      model[{key, stamp}] = name;
      where[name] = {key, stamp++};
    }
  }
  std::vector<std::string> expected;
  for (const auto& [k, n] : model) expected.push_back(n);
  EXPECT_EQ(names_in_order(*root), expected);
  EXPECT_EQ(root->child_count(), model.size());
  // All 300 possible names are looked up, so names that should be absent are checked as well as
  // those present.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "n" + std::to_string(i);
    Node* n = find(*root, name, Kind::leaf);
    ASSERT_EQ(n != nullptr, where.count(name) == 1) << name;
    if (n) {
      EXPECT_EQ(n->key(), where[name].first);
    }
  }
  EXPECT_TRUE(rep.requests.empty());
}

}  // namespace
}  // namespace kivra::trees
