// Save images: the three write paths keep the layout (new, append,
// rewrite), and reading refuses every damaged or hostile layout in order.
#include <gtest/gtest.h>

#include "save/save_image.h"
#include "save/save_messages.h"
#include "save_bytes.h"

namespace kivra::save::testing {
namespace {

Bytes small_record(std::uint8_t tag, std::size_t size = 20) {
  RecordBytes r;
  r.payload.assign(size, tag);
  r.raw_default = static_cast<std::uint32_t>(size);
  return r.bytes();
}

std::string code_of(const Failure& f) {
  if (!f) return "ok";
  if (f->kind == Fault::Kind::box) return "box";
  return std::to_string(f->code);
}

Bytes write(const Bytes& old, std::vector<std::pair<std::uint32_t, Bytes>> blocks) {
  PreparedBlocks prepared;
  for (auto& [n, r] : blocks) prepared.put(n, r);
  ImageIndex index;
  if (!old.empty()) {
    EXPECT_EQ(code_of(read_image(old, "f.sd", index)), "ok");
  }
  Bytes out;
  EXPECT_EQ(code_of(build_image(old, index, prepared, out)), "ok");
  return out;
}

std::vector<std::uint32_t> numbers_in_file_order(const Bytes& image) {
  ImageIndex index;
  EXPECT_EQ(code_of(read_image(image, "f.sd", index)), "ok");
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order;
  for (std::uint32_t k = 1; k <= 1024; ++k)
    if (index.has(k)) order.emplace_back(index.offsets[k - 1], k);
  std::sort(order.begin(), order.end());
  std::vector<std::uint32_t> out;
  for (auto& [o, k] : order) out.push_back(k);
  return out;
}

Bytes record_of(const Bytes& image, std::uint32_t n) {
  ImageIndex index;
  EXPECT_EQ(code_of(read_image(image, "f.sd", index)), "ok");
  if (!index.has(n)) return {};
  auto span = block_record(image, index, n);
  return {span.begin(), span.end()};
}

TEST(SaveImages, NewAppendAndRewriteKeepTheLayout) {
  // New: header, index, blocks in number order from 4112.
  const Bytes first = write({}, {{2, small_record(2)}, {1, small_record(1)}});
  EXPECT_EQ(std::string(first.begin(), first.begin() + 4), "KVSD");
  EXPECT_EQ(get_u32(first, 4), 480u);
  EXPECT_EQ(get_u32(first, 8), 2u);
  EXPECT_EQ(get_u32(first, 12), 1024u);
  EXPECT_EQ(get_u32(first, 16), 4112u);
  EXPECT_EQ(numbers_in_file_order(first), (std::vector<std::uint32_t>{1, 2}));

  // Block 2 again: replaced in place, block 1 kept, the count stays 2.
  const Bytes replaced = write(first, {{2, small_record(9, 50)}});
  EXPECT_EQ(get_u32(replaced, 8), 2u);
  EXPECT_EQ(record_of(replaced, 1), small_record(1));
  EXPECT_EQ(record_of(replaced, 2), small_record(9, 50));
  EXPECT_EQ(numbers_in_file_order(replaced), (std::vector<std::uint32_t>{1, 2}));

  // Block 3: appended, the old bytes untouched but for count and index.
  const Bytes appended = write(replaced, {{3, small_record(3)}});
  EXPECT_EQ(get_u32(appended, 8), 3u);
  ASSERT_GT(appended.size(), replaced.size());
  EXPECT_TRUE(std::equal(replaced.begin() + 4112, replaced.end(), appended.begin() + 4112));
  EXPECT_EQ(get_u32(appended, 16 + 4 * 2), replaced.size());
  EXPECT_EQ(record_of(appended, 3), small_record(3));

  // A rewrite keeps the old blocks in their file order, then adds the new
  // numbers in number order.
  ImageBytes unordered;
  unordered.blocks = {{7, small_record(7)}, {4, small_record(4)}};
  const Bytes rewritten = write(unordered.bytes(), {{5, small_record(5)}, {4, small_record(44)}, {1, small_record(1)}});
  EXPECT_EQ(numbers_in_file_order(rewritten), (std::vector<std::uint32_t>{7, 4, 1, 5}));
  EXPECT_EQ(get_u32(rewritten, 8), 4u);
  EXPECT_EQ(record_of(rewritten, 4), small_record(44));
  EXPECT_EQ(record_of(rewritten, 7), small_record(7));
}

TEST(SaveImages, ReadingChecksTheLayoutInOrder) {
  auto good = [] {
    ImageBytes b;
    b.blocks = {{1, small_record(1)}, {2, small_record(2)}};
    return b;
  };
  struct Case {
    const char* what;
    Bytes image;
    std::string expected;
  };
  auto edited = [&](auto edit) {
    ImageBytes b = good();
    edit(b);
    return b.bytes();
  };
  Bytes truncated = good().bytes();
  truncated.resize(4111);
  Bytes cut_block = good().bytes();
  cut_block.pop_back();
  const std::vector<Case> cases = {
      {"good", good().bytes(), "ok"},
      {"empty", {}, "108030"},
      {"bad magic", edited([](ImageBytes& b) { b.magic = "KVSX"; }), "108030"},
      {"bad magic before bad version", edited([](ImageBytes& b) { b.magic = "kvsd", b.version = 479; }), "108030"},
      {"version 479", edited([](ImageBytes& b) { b.version = 479; }), "108040"},
      {"only the magic", Bytes{'K', 'V', 'S', 'D'}, "108040"},
      {"shorter than the index", truncated, "900000"},
      {"capacity 1023", edited([](ImageBytes& b) { b.capacity = 1023; }), "900000"},
      {"count 1025", edited([](ImageBytes& b) { b.count = 1025; }), "900000"},
      {"count not the blocks indexed", edited([](ImageBytes& b) { b.count = 3; }), "900000"},
      {"offset inside the index", edited([](ImageBytes& b) { b.offsets = {{2, 16}}; }), "900000"},
      {"offset past the end", edited([](ImageBytes& b) { b.offsets = {{2, 0xFFFFFFF0u}}; }), "900000"},
      {"offset without room for a header", edited([](ImageBytes& b) { b.blocks.back().second.resize(4); }), "900000"},
      {"block number above 1024", edited([](ImageBytes& b) { b.numbers = {{1, 5000}}; }), "box"},
      {"block number not its place", edited([](ImageBytes& b) { b.numbers = {{1, 3}}; }), "900000"},
      {"record past the end", cut_block, "900000"},
      {"two entries on one block", edited([](ImageBytes& b) { b.numbers = {{1, 1}}, b.offsets = {{2, 4112}}; }), "900000"},
      {"blocks overlapping", edited([](ImageBytes& b) {
         // Block 2's header placed inside block 1's payload, its number right.
         Bytes& r = b.blocks[0].second;
         r.resize(60, 0);
         put_u32(r, 4, 48);
         put_u32(r, 16, 2);
         r[20] = 0, r[21] = 1;
         put_u32(r, 24, 0);
         b.blocks.pop_back();
         b.count = 2;
         b.offsets = {{2, 4112 + 4 + 16}};
       }), "900000"},
  };
  for (const Case& c : cases) {
    ImageIndex index;
    const Failure f = read_image(c.image, "f.sd", index);
    EXPECT_EQ(code_of(f), c.expected) << c.what;
  }
  ImageIndex index;
  const Failure f = read_image(edited([](ImageBytes& b) { b.numbers = {{1, 5000}}; }), "f.sd", index);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->text, bad_data_number_box(5000));
  const Failure magic = read_image(Bytes(5000, 0), "name.sd", index);
  ASSERT_TRUE(magic);
  EXPECT_EQ(magic->args, (std::vector<ReportArg>{std::string("name.sd")}));
}

}  // namespace
}  // namespace kivra::save::testing
