#pragma once
// kvl.kbn: the label table. Labels are found through 256 buckets chosen by
// the top 8 bits of the name's MurmurHash2; a stored hash is compared before
// the name, so a name comparison runs only on a hash match.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled {

inline constexpr std::size_t kBucketCount = 256;
inline constexpr std::uint8_t kMaxLabelDepth = 63;

struct LabelRecord {
  std::string name;  // CP932, at most 255 bytes
  std::uint32_t hash = 0;
  std::uint32_t ip = 0;  // instruction index of the next instruction
  std::uint16_t file = 0;
  std::uint8_t block_depth = 0;
  std::uint8_t loop_depth = 0;
  bool operator==(const LabelRecord&) const = default;
};

// Which seeding the stored hashes follow: our compiler's (initial value =
// length) or the other reading of "seeded with the length" (seed = length,
// initial value 0). The reader picks the one the first records match.
enum class LabelHashSeeding : std::uint8_t { kLengthIsInitialValue, kLengthIsSeed };

std::uint32_t label_hash(std::string_view name, LabelHashSeeding seeding = LabelHashSeeding::kLengthIsInitialValue);

struct LabelTable {
  FileStamp stamp;
  // start[b]: the first record whose bucket is b (entry 0 is treated as 0).
  std::array<std::uint32_t, kBucketCount> bucket_start{};
  std::vector<LabelRecord> labels;
  LabelHashSeeding seeding = LabelHashSeeding::kLengthIsInitialValue;
  // Derived by reindex(): set when the records' buckets never decrease, so
  // a search may stop at the end of its bucket (it finds exactly what a scan
  // to the end finds); and the stored hashes side by side, which a search
  // scans instead of the records.
  bool sorted_by_bucket = false;
  std::vector<std::uint32_t> hashes;

  // The label index or -1: scans from the bucket's start for the first
  // record with the same hash and name.
  std::int64_t find_label(std::string_view name) const;
  // Recomputes the derived fields; call it after changing the records (the
  // readers and the table builder do).
  void reindex();
  bool operator==(const LabelTable& o) const {
    return stamp == o.stamp && bucket_start == o.bucket_start && labels == o.labels;
  }
};

// Refuses a bucket start above N and depths above 63. The label file number
// is checked against the file list by the script system.
std::optional<LabelTable> read_label_table(std::span<const std::uint8_t> bytes, Reporter& reporter);

}  // namespace kivra::compiled
