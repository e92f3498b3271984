#pragma once
// Builds a label table as the compiler lays it out: each name's hash, the
// records stable-sorted by bucket (top 8 bits of the hash), and the start
// index of every bucket.
#include <vector>

#include "vm/compiled/label_table.h"

namespace kivra::kbn {

// The hash fields of the given records are recomputed; their order within
// one bucket is kept.
compiled::LabelTable make_label_table(std::vector<compiled::LabelRecord> labels);

}  // namespace kivra::kbn
