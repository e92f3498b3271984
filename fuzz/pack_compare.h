#pragma once
// What the pack fuzz targets compare: every entry of an opened table read
// back with its result code, by name, for tables that must agree.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/report.h"
#include "resources/notices.h"
#include "resources/pack_table.h"

namespace kivra::fuzz {

struct EntryRead {
  int result = 0;
  std::vector<std::uint8_t> bytes;
  bool operator==(const EntryRead&) const = default;
};

// One read of the entry called name, or nothing when the table lacks it.
inline std::optional<EntryRead> read_named(const PackTable& table, const std::string& name) {
  PackHit hit;
  if (table.lookup(name, hit) != 2) return std::nullopt;
  RecordingReporter reporter;
  NullNotices notices;
  EntryRead r;
  r.result = table.read_entry(hit, name, r.bytes, reporter, notices);
  if (r.result != 0 && !r.bytes.empty()) std::abort();  // a failed read hands back nothing
  return r;
}

// The first `limit` entries of a table, by name.
inline std::map<std::string, EntryRead> read_all(const PackTable& table, std::size_t limit = 64) {
  std::map<std::string, EntryRead> out;
  for (std::size_t i = 0; i < table.entry_count() && i < limit; ++i) {
    std::string name(table.entry_name(i));
    if (auto r = read_named(table, name)) out.emplace(name, std::move(*r));
  }
  return out;
}

}  // namespace kivra::fuzz
