/*
 * Loads the label table and finds labels in it by name. The reader validates the header and every
 * record, works out which seeding the stored hashes follow, then derives the search index. A
 * search hashes the name with that seeding, starts at the record given for its bucket and compares
 * names on equal hashes alone. Seeding and index therefore have to match the records before a
 * search can be relied on.
 */
#include "vm/compiled/label_table.h"

#include "base/byte_cursor.h"
#include "base/hashes.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

std::uint32_t label_hash(std::string_view name, LabelHashSeeding seeding) {
  // MurmurHash2 starts from seed XOR length. Seed 0 thus starts from the length, while the length
  // as seed cancels to 0.
  std::uint32_t seed = seeding == LabelHashSeeding::kLengthIsSeed ? static_cast<std::uint32_t>(name.size()) : 0;
  return murmur2(name, seed);
}

void LabelTable::reindex() {
  hashes.resize(labels.size());
  // Starts true, so a table of no or one record counts as sorted. Buckets 3, 3, 7 keep it; 3, 7, 5
  // clear it.
  sorted_by_bucket = true;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    hashes[i] = labels[i].hash;
    if (i > 0 && (labels[i].hash >> 24) < (labels[i - 1].hash >> 24)) sorted_by_bucket = false;
  }
}

std::int64_t LabelTable::find_label(std::string_view name) const {
  const std::uint32_t h = label_hash(name, seeding);
  const std::uint32_t bucket = h >> 24;
  const std::size_t n = labels.size();
  // A start equal to the record count is valid and makes the search end at once with -1.
  const std::size_t start = bucket == 0 ? 0 : bucket_start[bucket];
  // This notices a changed record count but not a hash edited in place, which needs reindex() to
  // be seen.
  if (hashes.size() != n) {  // not reindexed: scan the records themselves
    for (std::size_t i = start; i < n; ++i)
      if (labels[i].hash == h && labels[i].name == name) return static_cast<std::int64_t>(i);
    return -1;
  }
  const std::uint32_t* hs = hashes.data();
  for (std::size_t i = start; i < n; ++i) {
    if (hs[i] == h) {
      // Different names can share a hash, so a mismatch here lets the scan go on.
      if (labels[i].name == name) return static_cast<std::int64_t>(i);
    } else if (sorted_by_bucket && (hs[i] >> 24) > bucket) {
      // With sorted buckets, a search in bucket 0x2A can end at the first hash from 0x2B000000 up.
      // In an unsorted table a match may still follow, so the scan runs to the end.
      break;
    }
  }
  return -1;
}

namespace {

// Our compiler seeds with the initial value; a table whose first records
// all carry the other seeding's hashes is searched with that one.
LabelHashSeeding detect_seeding(const std::vector<LabelRecord>& labels) {
  constexpr std::size_t kProbe = 8;
  bool any = false;
  for (std::size_t i = 0; i < labels.size() && i < kProbe; ++i) {
    // One record that fits the default settles the choice, and so does one that fits neither. The
    // other seeding needs every probed record, up to eight, to match it.
    if (labels[i].hash == label_hash(labels[i].name, LabelHashSeeding::kLengthIsInitialValue))
      return LabelHashSeeding::kLengthIsInitialValue;
    if (labels[i].hash != label_hash(labels[i].name, LabelHashSeeding::kLengthIsSeed))
      return LabelHashSeeding::kLengthIsInitialValue;
    any = true;
  }
  // An empty table keeps the default.
  return any ? LabelHashSeeding::kLengthIsSeed : LabelHashSeeding::kLengthIsInitialValue;
}

}  // namespace

std::optional<LabelTable> read_label_table(std::span<const std::uint8_t> bytes, Reporter& reporter) {
  // One length byte, hash 4, ip 4, file 2 and the two depths: the size of a record with an empty
  // name.
  constexpr std::size_t kFixedRecordBytes = 13;
  ByteCursor c(bytes);
  LabelTable t;
  t.stamp = detail::read_stamp(c);
  std::uint32_t count = c.u32();
  for (auto& s : t.bucket_start) s = c.u32();
  if (!c.ok()) {
    report_damaged(reporter, kLabelFileName, "truncated header");
    return std::nullopt;
  }
  // Dividing avoids an overflowing product and bounds the reservation below: 130 bytes left allow
  // at most 10 labels.
  if (count > c.remaining() / kFixedRecordBytes) {
    report_damaged(reporter, kLabelFileName, "label count larger than the file");
    return std::nullopt;
  }
  // Entry 0 is never used (bucket 0 is scanned from the first record).
  for (std::size_t b = 1; b < kBucketCount; ++b) {
    // A start equal to the count is accepted, as an empty bucket after the last label has it.
    if (t.bucket_start[b] > count) {
      report_damaged(reporter, kLabelFileName,
                     "bucket " + std::to_string(b) + " starts after the last label");
      return std::nullopt;
    }
  }
  t.labels.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    LabelRecord r;
    std::uint8_t len = c.u8();
    r.name = c.text(len);
    r.hash = c.u32();
    r.ip = c.u32();
    r.file = c.u16();
    r.block_depth = c.u8();
    r.loop_depth = c.u8();
    if (!c.ok()) {
      report_damaged(reporter, kLabelFileName, "truncated at " + detail::at_record("label", i));
      return std::nullopt;
    }
    // A jump copies the depths into the task's signed 8-bit counters, whose
    // stacks hold 63 entries.
    if (r.block_depth > kMaxLabelDepth || r.loop_depth > kMaxLabelDepth) {
      report_damaged(reporter, kLabelFileName, "nesting depth above 63 at " + detail::at_record("label", i));
      return std::nullopt;
    }
    t.labels.push_back(std::move(r));
  }
  t.seeding = detect_seeding(t.labels);
  // Must follow the last record added, since the hashes are copied from the finished list.
  t.reindex();
  return t;
}

}  // namespace kivra::compiled
