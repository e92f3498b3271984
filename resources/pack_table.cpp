/*
 * Loads the entry tables of several packs into one array sorted by name hash, finds names in it by
 * binary search and reads single entries back from their pack. open() runs add_pack over the
 * sources to check headers and limits, read_table over the accepted packs to append slots and name
 * bytes, and settle_duplicates to drop superseded entries and sort the rest. lookup() yields a
 * PackHit whose table_index read_entry() uses to pick the slot, so a hit holds only until the next
 * open().
 */
#include "resources/pack_table.h"

#include "base/byte_cursor.h"
#include "base/hashes.h"
#include "resources/compression.h"
#include "resources/game_names.h"
#include "resources/pack_format.h"

#include <algorithm>
#include <new>
#include <numeric>
#include <optional>
#include <unordered_set>

namespace kivra {
namespace {

constexpr std::string_view kConfigName = "kvbin\\kvcfg.kbn";
constexpr std::string_view kSurveyFailed = "パックファイルの調査に失敗しました。";
constexpr std::string_view kRepairTried = "[%s] ファイルに破損が見つかりました。修復を試みます。";
constexpr std::string_view kRepairDone = "[%s] ファイルの修復に成功しました。";
constexpr std::string_view kListFull = "リストが %d 個に達しました. 取得を中断します。";

// Deflate cannot expand data by more than 1032 to 1; a size beyond that
// bound is a damaged table, refused before anything is allocated.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Subtracting before comparing keeps the sums from wrapping. With a file of 100 bytes, base 20 and
// offset 70, size becomes 80, so a len of 10 fits and 11 does not.
bool within(const RandomAccessFile& file, std::uint64_t base, std::uint64_t offset,
            std::uint64_t len) {
  std::uint64_t size = file.size();
  if (base > size) return false;
  size -= base;
  return offset <= size && len <= size - offset;
}

bool read_bytes(RandomAccessFile& file, std::uint64_t base, std::uint64_t offset,
                std::span<std::uint8_t> out) {
  return within(file, base, offset, out.size()) && file.read_at(base + offset, out);
}

// The repair record at offset, or nothing when there is none or it does not
// fit the data it claims to repair.
std::optional<RepairRecord> read_repair_record(RandomAccessFile& file, std::uint64_t base,
                                               std::uint64_t offset, std::size_t data_len) {
  std::uint8_t head[8];
  if (!read_bytes(file, base, offset, head)) return std::nullopt;
  ByteCursor in(head, sizeof head);
  std::uint32_t p = in.u32();
  std::uint32_t b = in.u32();
  // The block count has to follow from data_len, so the buffer below is never sized from an
  // arbitrary word in the file.
  if (p != kRepairBlockSize || b != repair_block_count(data_len)) return std::nullopt;
  std::vector<std::uint8_t> bytes(repair_record_bytes(b));
  if (!read_bytes(file, base, offset, bytes)) return std::nullopt;
  return parse_repair_record(bytes, data_len);
}

}  // namespace

// The view points into names_, so it must not be kept across another open().
std::string_view PackTable::entry_name(std::size_t table_index) const {
  const Slot& s = slots_[table_index];
  return std::string_view(names_).substr(s.name_at, s.name_len);
}

PackTable::AddResult PackTable::add_pack(const PackSource& source, std::uint64_t& total) {
  // Version and limit errors are fatal only for ordinary packs, because open() carries on without
  // an update pack that fails here.
  bool fatal = !source.update;
  auto file = source.open ? source.open() : nullptr;
  if (!file) {
    reporter_.error(901040, false, {source.path});
    return AddResult::failed;
  }
  std::uint8_t head[16];
  auto header = read_bytes(*file, source.base, 0, head) ? read_pack_header(head) : std::nullopt;
  // A file too short for a header, or with another magic, is passed over without a report, even
  // when it is an ordinary source.
  if (!header || header->magic != kPackMagic) return AddResult::ignored;
  if (header->version < kMinPackVersion) {
    reporter_.error(104120, fatal, {source.path});
    return AddResult::failed;
  }
  if (total + header->count > kMaxEntries) {
    reporter_.error(104140, fatal, {std::int64_t(kMaxEntries)});
    return AddResult::failed;
  }
  if (packs_.size() >= kMaxPacks) {
    reporter_.error(104130, fatal, {std::int64_t(kMaxPacks)});
    return AddResult::failed;
  }
  // Raised only once the pack is accepted, so a skipped update pack uses up none of the entry
  // limit.
  total += header->count;
  packs_.push_back({source, source.path, header->count});
  return AddResult::added;
}

bool PackTable::read_table(std::uint32_t pack_index, std::vector<bool>& from_update) {
  const Pack& pack = packs_[pack_index];
  auto file = pack.source.open();
  if (!file) {
    reporter_.error(901040, false, {pack.path});
    return false;
  }
  std::uint64_t base = pack.source.base;
  std::uint8_t head[16];
  auto header = read_bytes(*file, base, 0, head) ? read_pack_header(head) : std::nullopt;
  // The count of the first read is the one the totals were checked with.
  std::uint64_t count = pack.count;
  // A table too small for the fixed parts of its entries, or one running past the end of the file,
  // is refused before the buffer is allocated.
  if (!header || header->table_size < count * kPackEntryFixedBytes ||
      !within(*file, base, kPackHeaderSize, header->table_size)) {
    notices_.message(notice_text(kSurveyFailed));
    return false;
  }
  std::vector<std::uint8_t> table;
  try {
    table.resize(header->table_size);
  } catch (const std::bad_alloc&) {
    reporter_.simple(100010, true);
    return false;
  }
  if (!file->read_at(base + kPackHeaderSize, table)) {
    notices_.message(notice_text(kSurveyFailed));
    return false;
  }
  ByteCursor in(table);
  PackEntry e;
  for (std::uint64_t i = 0; i < count; ++i) {
    std::size_t start = in.pos();
    if (!read_pack_entry(in, settings_, e)) {
      notices_.message(notice_text(kSurveyFailed));
      return false;
    }
    Slot s{};
    s.hash = e.name_hash;
    s.pack = pack_index;
    // Counted from the start of the pack, not of the file. An entry at start 0 with a name of 10
    // bytes gets kPackHeaderSize + 15.
    s.position = kPackHeaderSize + start + 5 + e.name.size();
    // An index rather than a pointer, because appending to names_ can move its buffer.
    s.name_at = names_.size();
    s.name_len = static_cast<std::uint16_t>(e.name.size());
    s.kind = e.kind;
    s.compression = e.compression;
    s.size = e.size;
    s.stored_size = e.stored_size;
    s.offset = e.offset;
    s.checksum = e.checksum;
    names_ += e.name;
    slots_.push_back(s);
    // Pushed in step with slots_, so from_update[i] describes slots_[i] until settle_duplicates
    // moves the slots.
    from_update.push_back(pack.source.update);
    if (names_equal(e.name, kConfigName)) packaged_ = true;
  }
  return true;
}

bool PackTable::settle_duplicates(const std::vector<bool>& from_update) {
  std::vector<std::uint32_t> order(slots_.size());
  std::iota(order.begin(), order.end(), 0u);
  // Sorts indices, not slots, so that equal names become neighbours. std::sort is not stable, so
  // the final comparison by index is what keeps a group in table order, on which the superseding
  // rule below depends.
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (slots_[a].hash != slots_[b].hash) return slots_[a].hash < slots_[b].hash;
    auto na = entry_name(a), nb = entry_name(b);
    if (!names_equal(na, nb)) return name_less(na, nb);
    return a < b;
  });
  std::vector<bool> gone(slots_.size(), false);
  std::optional<std::uint32_t> clash;
  for (std::size_t g = 0; g < order.size();) {
    std::size_t end = g + 1;
    while (end < order.size() && slots_[order[end]].hash == slots_[order[g]].hash &&
           names_equal(entry_name(order[end]), entry_name(order[g])))
      ++end;
    // Members of a group are in table order: each later entry of an update
    // pack supersedes all before it; a later entry of an ordinary pack is a
    // duplicate.
    for (std::size_t k = g + 1; k < end; ++k) {
      std::uint32_t idx = order[k];
      if (from_update[idx]) {
        // With an ordinary entry A followed by update entries B and C of the same name, B drops A
        // and then C drops A and B, which leaves C alone.
        for (std::size_t j = g; j < k; ++j) gone[order[j]] = true;
      } else if (!clash || idx < *clash) {
        // Groups are visited in hash order, so the smallest index is kept to make the error name
        // the duplicate that comes first in table order.
        clash = idx;
      }
    }
    g = end;
  }
  // On this return hashes_ is still empty from open(), so lookup() finds nothing.
  if (clash) {
    reporter_.error(104150, false, {std::string(entry_name(*clash))});
    return false;
  }
  // Compacts in place: w never passes i, so no slot is overwritten before it has been looked at.
  // The names of dropped entries stay in names_, since the remaining slots index into it.
  std::size_t w = 0;
  for (std::size_t i = 0; i < slots_.size(); ++i)
    if (!gone[i]) slots_[w++] = slots_[i];
  slots_.resize(w);
  std::stable_sort(slots_.begin(), slots_.end(),
                   [](const Slot& a, const Slot& b) { return a.hash < b.hash; });
  // Must stay parallel to slots_, because lookup() uses a position in hashes_ as a slot index.
  hashes_.resize(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) hashes_[i] = slots_[i].hash;
  return true;
}

int PackTable::open(const std::vector<PackSource>& sources) {
  packs_.clear();
  slots_.clear();
  hashes_.clear();
  names_.clear();
  std::uint64_t total = 0;
  for (const auto& source : sources) {
    // Ignored sources and failed update packs are passed over here; only a failed ordinary pack
    // stops the start.
    if (add_pack(source, total) == AddResult::failed && !source.update) return -1;
  }
  std::vector<bool> from_update;
  try {
    // add_pack has kept total within kMaxEntries, which bounds this allocation.
    slots_.reserve(total);
    from_update.reserve(total);
  } catch (const std::bad_alloc&) {
    reporter_.simple(100010, true);
    return -1;
  }
  // Once a pack has been accepted its table must be readable: here a failure stops the start even
  // for an update pack.
  for (std::uint32_t i = 0; i < packs_.size(); ++i)
    if (!read_table(i, from_update)) return -1;
  return settle_duplicates(from_update) ? 0 : -1;
}

// Different names can share a hash, so the whole run of equal hashes is walked and each name
// compared. The hash covers the bytes as given, which is why the caller has to normalise the name
// first. On 0, hit is left untouched.
int PackTable::lookup(std::string_view normalised_name, PackHit& hit) const {
  std::uint32_t h = murmur2(normalised_name);
  auto first = std::lower_bound(hashes_.begin(), hashes_.end(), h);
  for (auto it = first; it != hashes_.end() && *it == h; ++it) {
    std::size_t index = static_cast<std::size_t>(it - hashes_.begin());
    if (!names_equal(entry_name(index), normalised_name)) continue;
    const Slot& s = slots_[index];
    hit.table_index = static_cast<std::uint32_t>(index);
    hit.pack_index = s.pack;
    hit.kind = s.kind;
    hit.entry_position = s.position;
    return 2;
  }
  return 0;
}

int PackTable::damaged(std::uint32_t pack, std::string_view requested_name, Outlets sinks) const {
  sinks.reporter.error(104100, true, {packs_[pack].path, std::string(requested_name)});
  return -2;
}

int PackTable::read_stored(const Slot& s, RandomAccessFile& file, std::uint64_t base,
                           std::string_view requested_name, std::vector<std::uint8_t>& out,
                           Outlets sinks) const {
  // The repair record lies after the stored size, so the two must agree.
  if (s.size != s.stored_size) return damaged(s.pack, requested_name, sinks);
  if (!within(file, base, s.offset, s.stored_size)) return damaged(s.pack, requested_name, sinks);
  try {
    out.resize(s.size);
  } catch (const std::bad_alloc&) {
    sinks.reporter.error(104030, true, {std::string(requested_name)});
    return -3;
  }
  if (!read_bytes(file, base, s.offset, out)) return damaged(s.pack, requested_name, sinks);
  // An intact entry ends here without its repair record being read.
  if (murmur2(out.data(), out.size()) == s.checksum) return 0;
  auto record = read_repair_record(file, base, s.offset + s.stored_size, out.size());
  if (record) sinks.notices.trace(notice_text(kRepairTried, requested_name));
  // The checksum has already failed above, so an outcome other than damaged means that the bytes
  // were repaired.
  if (check_and_repair(out, s.checksum, record ? &*record : nullptr) == Integrity::damaged)
    return damaged(s.pack, requested_name, sinks);
  sinks.notices.trace(notice_text(kRepairDone, requested_name));
  return 0;
}

int PackTable::read_zlib(const Slot& s, RandomAccessFile& file, std::uint64_t base,
                         std::string_view requested_name, std::vector<std::uint8_t>& out,
                           Outlets sinks) const {
  // Ten stored bytes allow 10320 bytes of output plus one repair block of slack. The product is
  // taken in 64 bits because 5,000,000 stored bytes times 1032 no longer fits in 32.
  if (s.size > std::uint64_t(s.stored_size) * kMaxInflateRatio + kRepairBlockSize ||
      !within(file, base, s.offset, s.stored_size))
    return damaged(s.pack, requested_name, sinks);
  std::vector<std::uint8_t> stored;
  try {
    out.resize(s.size);
    stored.resize(s.stored_size);
  } catch (const std::bad_alloc&) {
    sinks.reporter.error(104030, true, {std::string(requested_name)});
    return -3;
  }
  if (!read_bytes(file, base, s.offset, stored)) return damaged(s.pack, requested_name, sinks);
  auto inflate = [&] {
    // Goes in as the room in out and comes back as the number of bytes produced, so it is set
    // afresh for each attempt.
    std::size_t len = out.size();
    int r = compression::zlib_uncompress(out.data(), len, stored.data(), stored.size());
    // Output of another length than the table says is damage as well.
    if (r == compression::kTooSmall || (r == compression::kOk && len != out.size()))
      return compression::kDamaged;
    return r;
  };
  // Inflation comes first; the checksum and the repair record are consulted only when it finds
  // damage.
  int r = inflate();
  if (r == compression::kDamaged) {
    auto record = read_repair_record(file, base, s.offset + s.stored_size, stored.size());
    // The record protects the stored bytes, so an attempted repair is announced only when those
    // bytes fail their checksum.
    if (murmur2(stored.data(), stored.size()) != s.checksum && record)
      sinks.notices.trace(notice_text(kRepairTried, requested_name));
    auto state = check_and_repair(stored, s.checksum, record ? &*record : nullptr);
    if (state == Integrity::damaged) return damaged(s.pack, requested_name, sinks);
    if (state == Integrity::repaired) sinks.notices.trace(notice_text(kRepairDone, requested_name));
    // The second attempt is the last: if the data still does not inflate to the size in the table,
    // the entry counts as damaged.
    r = inflate();
    if (r == compression::kDamaged) return damaged(s.pack, requested_name, sinks);
  }
  // Failures other than damage, from either attempt, get their own error number but share the
  // result -2.
  if (r != compression::kOk) {
    sinks.reporter.error(106010, true, {std::string(requested_name)});
    return -2;
  }
  return 0;
}

int PackTable::read_entry(const PackHit& hit, std::string_view requested_name,
                          std::vector<std::uint8_t>& out, Reporter& reporter,
                          Notices& notices) const {
  Outlets sinks{reporter, notices};
  out.clear();
  // An index outside the table gives -3 without any report, unlike the failures below.
  if (hit.table_index >= slots_.size()) return -3;
  const Slot& s = slots_[hit.table_index];
  const Pack& pack = packs_[s.pack];
  auto file = pack.source.open();
  if (!file || (s.compression != kStored && s.compression != kZlib)) {
    sinks.reporter.error(901040, true, {pack.path});
    return -3;
  }
  // Checked before either reader allocates its output.
  if (s.size > kMaxGameFileBytes) {
    sinks.reporter.error(104030, true, {std::string(requested_name)});
    return -3;
  }
  std::uint64_t base = pack.source.base;
  int r = s.compression == kStored ? read_stored(s, *file, base, requested_name, out, sinks)
                                   : read_zlib(s, *file, base, requested_name, out, sinks);
  if (r != 0) {
    // A failed read may have left partial data in out. clear() alone would keep the capacity, so
    // shrink_to_fit asks for the memory back as well.
    out.clear();
    out.shrink_to_fit();
  }
  return r;
}

void PackTable::list_names(std::string_view prefix, std::vector<std::string>& names) const {
  // Starts from the names already in the list, so several calls can fill one vector without
  // repeats. New names are appended in hash order, not alphabetically.
  std::unordered_set<std::string> seen(names.begin(), names.end());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    std::string_view name = entry_name(i);
    // Only nine characters count: the prefix "kvbin\kvcfg" also matches "kvbin\kvcat.kbn", because
    // both begin with "kvbin\kvc".
    if (!name_starts_with(name, prefix, 9) || seen.count(std::string(name))) continue;
    // The limit includes names passed in by the caller. It is tested only when another new match
    // turns up, so a list that ends exactly full gives no notice.
    if (names.size() >= kMaxListedNames) {
      notices_.message(notice_text(kListFull, std::to_string(kMaxListedNames)));
      return;
    }
    names.emplace_back(name);
    seen.emplace(name);
  }
}

}  // namespace kivra
