// The script key, the label hash and the bucketed label search.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/hashes.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"
#include "vm/compiled/label_table.h"
#include "vm/compiled/script_key.h"

namespace kivra::compiled {
namespace {

TEST(ScriptKey, CrcMostSignificantByteFirst) {
  EXPECT_EQ(ScriptKey::from_text("123456789").bytes, (std::array<std::uint8_t, 4>{0xCB, 0xF4, 0x39, 0x26}));
  const std::uint32_t crc = crc32(kDefaultScriptKeyText);
  EXPECT_EQ(ScriptKey::from_default_text().bytes[0], crc >> 24);
  EXPECT_EQ(ScriptKey::from_default_text().bytes[3], crc & 0xFF);
}

TEST(ScriptKey, ScramblingRestartsInEachAreaAndUndoesItself) {
  const ScriptKey key = ScriptKey::from_text("123456789");
  std::vector<std::uint8_t> area = {0, 0, 0, 0, 0, 0xFF};
  scramble(area, key);
  EXPECT_EQ(area, (std::vector<std::uint8_t>{0xCB, 0xF4, 0x39, 0x26, 0xCB, 0xF4 ^ 0xFF}));
  unscramble(area, key);
  EXPECT_EQ(area, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0xFF}));
}

TEST(LabelHash, BothSeedingsOfTheLength) {
  EXPECT_EQ(label_hash("SYSTEM_START"), 0x674E0092u);
  EXPECT_EQ(label_hash("abc"), 0x13577C9Bu);
  EXPECT_EQ(label_hash("SYSTEM_START", LabelHashSeeding::kLengthIsSeed), 0x078E7A72u);
}

std::vector<LabelRecord> many_labels(std::size_t n) {
  std::vector<LabelRecord> v;
  for (std::size_t i = 0; i < n; ++i)
    v.push_back({"L" + std::to_string(i), 0, static_cast<std::uint32_t>(i), 0, 0, 0});
  // A Shift-JIS name (bytes above 0x7F in the hash tail).
  v.push_back({"\x83\x89\x83x\x83\x8b", 0, 9999, 0, 0, 0});
  return v;
}

TEST(LabelTable, BuiltTableFindsEveryLabelAndNoOther) {
  auto table = kbn::make_label_table(many_labels(2000));
  EXPECT_TRUE(table.sorted_by_bucket);
  for (std::size_t i = 0; i < table.labels.size(); ++i) {
    const auto& l = table.labels[i];
    ASSERT_EQ(table.find_label(l.name), static_cast<std::int64_t>(i)) << l.name;
    ASSERT_LE(table.bucket_start[l.hash >> 24], i);
    if (i > 0) {
      ASSERT_LE(table.labels[i - 1].hash >> 24, l.hash >> 24);
    }
  }
  for (const char* miss : {"L2000", "", "l1", "SYSTEM_START"}) EXPECT_EQ(table.find_label(miss), -1) << miss;
}

TEST(LabelTable, UnsortedTableIsScannedToTheEnd) {
  auto table = kbn::make_label_table(many_labels(300));
  // Move the last record to the front: the bucket starts no longer fit, but
  // a scan from its bucket's start to the end still finds every later one.
  std::rotate(table.labels.rbegin(), table.labels.rbegin() + 1, table.labels.rend());
  table.reindex();
  EXPECT_FALSE(table.sorted_by_bucket);
  for (std::size_t i = 1; i < table.labels.size(); ++i)
    ASSERT_EQ(table.find_label(table.labels[i].name), static_cast<std::int64_t>(i));
}

TEST(LabelTable, FirstMatchWinsAndBucketZeroStartsAtTheFirstRecord) {
  // Two records with the same name: the first one found from the start
  // index is returned. A bucket-0 entry in the file is never used.
  std::string in_bucket_zero;
  for (int i = 0; in_bucket_zero.empty(); ++i)
    if (label_hash("z" + std::to_string(i)) >> 24 == 0) in_bucket_zero = "z" + std::to_string(i);
  auto table = kbn::make_label_table({{in_bucket_zero, 0, 1, 0, 0, 0}, {in_bucket_zero, 0, 2, 0, 0, 0}});
  table.bucket_start[0] = 1;
  auto bytes = kbn::write_label_table(table);
  RecordingReporter r;
  auto back = read_label_table(bytes, r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->find_label(in_bucket_zero), 0);
}

TEST(LabelTable, ReaderFollowsTheSeedingOfTheStoredHashes) {
  auto table = kbn::make_label_table(many_labels(20));
  for (auto& l : table.labels) l.hash = label_hash(l.name, LabelHashSeeding::kLengthIsSeed);
  // Rebuild the bucket order for the other hash.
  std::stable_sort(table.labels.begin(), table.labels.end(),
                   [](const auto& a, const auto& b) { return (a.hash >> 24) < (b.hash >> 24); });
  std::size_t i = 0;
  for (std::size_t b = 0; b < kBucketCount; ++b) {
    while (i < table.labels.size() && (table.labels[i].hash >> 24) < b) ++i;
    table.bucket_start[b] = static_cast<std::uint32_t>(i);
  }
  RecordingReporter r;
  auto back = read_label_table(kbn::write_label_table(table), r);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->seeding, LabelHashSeeding::kLengthIsSeed);
  for (std::size_t k = 0; k < back->labels.size(); ++k)
    EXPECT_EQ(back->find_label(back->labels[k].name), static_cast<std::int64_t>(k));

  auto ours = read_label_table(kbn::write_label_table(kbn::make_label_table(many_labels(20))), r);
  EXPECT_EQ(ours->seeding, LabelHashSeeding::kLengthIsInitialValue);
}

}  // namespace
}  // namespace kivra::compiled
