/*
 * Builds a pack image in memory in three passes. The first normalises, checks and compresses each
 * file while summing the table size, the second uses that sum to give each entry its data offset,
 * and the third writes header, table and data. The entries and stored vectors share an index, so
 * the order of the input files fixes both the table and the data.
 */
#include "resources/pack_writer.h"

#include "base/cp932.h"
#include "base/hashes.h"
#include "resources/compression.h"
#include "resources/game_names.h"

#include <unordered_set>

namespace kivra {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

std::vector<std::uint8_t> deflate(const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> out(compression::zlib_compress_bound(data.size()));
  std::size_t len = out.size();
  if (compression::zlib_compress(out.data(), len, data.data(), data.size(), 9) != compression::kOk)
    return {};
  out.resize(len);
  return out;
}

}  // namespace

PackWriteResult write_pack(const std::vector<PackInputFile>& files,
                           const PackWriteOptions& options) {
  PackWriteResult result;
  std::vector<PackEntry> entries;
  std::vector<std::vector<std::uint8_t>> stored;
  std::unordered_set<std::string> seen;
  std::size_t table_size = 0;
  for (const auto& f : files) {
    PackEntry e;
    e.name = normalise_name(f.name);
    if (e.name.empty() || e.name.size() > kMaxNameBytes) {
      result.error = "name must have 1 to 255 bytes: " + cp932::to_utf8_lossy(f.name);
      return result;
    }
    if (f.data.size() > kMaxGameFileBytes) {
      result.error = "file of 2 GiB or more: " + cp932::to_utf8_lossy(f.name);
      return result;
    }
    if (!seen.insert(e.name).second && !options.allow_duplicates) {
      result.error = "name given twice: " + cp932::to_utf8_lossy(e.name);
      return result;
    }
    e.name_hash = murmur2(e.name);
    e.kind = static_cast<std::uint8_t>(kind_from_name(e.name));
    e.size = static_cast<std::uint32_t>(f.data.size());
    std::vector<std::uint8_t> bytes;
    if (options.compress && !f.data.empty()) bytes = deflate(f.data);
    // An empty buffer means that compression was off, the file was empty or deflate failed. These
    // cases, and output that is no smaller, fall back to storing the file as it is.
    if (!bytes.empty() && bytes.size() < f.data.size()) {
      e.compression = kZlib;
    } else {
      bytes = f.data;
      e.compression = kStored;
    }
    e.stored_size = static_cast<std::uint32_t>(bytes.size());
    // Covers the bytes as stored, since the reader checks and repairs them before inflating.
    e.checksum = murmur2(bytes.data(), bytes.size());
    table_size += kPackEntryFixedBytes + e.name.size();
    entries.push_back(std::move(e));
    stored.push_back(std::move(bytes));
  }

  std::uint64_t at = kPackHeaderSize + table_size;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    entries[i].offset = at;
    // The distance to the next entry includes the repair record, or a four-byte word without
    // repair: 100 bytes at offset 500 then put the next entry at 604.
    at += stored[i].size() +
          (options.repair ? repair_record_bytes(repair_block_count(stored[i].size())) : 4);
  }

  ByteWriter out;
  write_pack_header(out, {kPackMagic, options.version, static_cast<std::uint32_t>(entries.size()),
                          static_cast<std::uint32_t>(table_size)});
  for (const auto& e : entries) {
    // out.size() is the start of the entry's record only until write_pack_entry runs, so the
    // layout is noted first.
    result.image.entries.push_back({out.size(), e.offset, e.stored_size, e.compression});
    write_pack_entry(out, e, options.settings);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out.raw(stored[i]);
    if (options.repair) {
      RepairRecord r = make_repair_record(stored[i]);
      write_repair_record(out, &r);
    } else {
      write_repair_record(out, nullptr);
    }
  }
  result.image.bytes = out.take();
  result.ok = true;
  return result;
}

}  // namespace kivra
