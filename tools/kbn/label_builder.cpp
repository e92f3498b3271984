/*
 * Turns a loose list of labels into a table sorted for lookup by hash bucket.
 */
#include "tools/kbn/label_builder.h"

#include <algorithm>

namespace kivra::kbn {

compiled::LabelTable make_label_table(std::vector<compiled::LabelRecord> labels) {
  compiled::LabelTable t;
  for (auto& l : labels) l.hash = compiled::label_hash(l.name);
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto& a, const auto& b) { return (a.hash >> 24) < (b.hash >> 24); });
  // start[b] = the number of labels whose bucket is below b.
  std::size_t i = 0;
  // Labels in buckets 0, 2 and 2 give the starts 0, 1, 1 and then 3: the empty bucket 1 starts
  // where bucket 2 does.
  for (std::size_t b = 0; b < compiled::kBucketCount; ++b) {
    while (i < labels.size() && (labels[i].hash >> 24) < b) ++i;
    t.bucket_start[b] = static_cast<std::uint32_t>(i);
  }
  t.labels = std::move(labels);
  t.reindex();
  return t;
}

}  // namespace kivra::kbn
