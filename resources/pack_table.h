#pragma once
// The engine's view of all its pack files: the packs opened at start-up (the
// scanned ones, then update packs 1..9 which supersede earlier entries of the
// same name), one table of every entry sorted by name hash, the look-up of a
// normalised name, the read of one entry (inflating and, when the checksum
// fails, repairing it from its repair record), the listing of names by
// prefix, and the packaged-mode flag. After open() the table is read-only:
// look-up may run on one thread while read_entry runs on another, and every
// read opens the pack anew.
#include "base/report.h"
#include "resources/file_access.h"
#include "resources/notices.h"
#include "resources/pack_settings.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kivra {

// One pack to open: how to reach its bytes, where its image starts in that
// file, and the path its messages name.
struct PackSource {
  std::string path;  // code page 932, e.g. ".\pac\data.kpf"
  std::function<std::unique_ptr<RandomAccessFile>()> open;
  std::uint64_t base = 0;
  bool update = false;  // an updateN.kpf: its entries supersede earlier ones
};

// Where a looked-up entry lies.
struct PackHit {
  std::uint32_t table_index = 0;
  std::uint32_t pack_index = 0;
  std::uint8_t kind = 0;
  std::uint64_t entry_position = 0;  // of the entry's compression byte in its pack
};

class PackTable {
public:
  static constexpr std::size_t kMaxPacks = 100;
  static constexpr std::size_t kMaxEntries = 200000;
  static constexpr std::size_t kMaxListedNames = 8192;

  PackTable(PackSettings settings, Reporter& reporter, Notices& notices)
      : settings_(settings), reporter_(reporter), notices_(notices) {}

  // Adds the sources in order (update packs last) and builds the table.
  // 0, or -1 when start-up must stop (the reason has been reported). A source
  // marked update that cannot be added is reported and skipped.
  int open(const std::vector<PackSource>& sources);

  // 2 found (hit filled), 0 not found.
  int lookup(std::string_view normalised_name, PackHit& hit) const;

  // 0 with out holding the file; -2 damaged entry or failed inflation; -3
  // pack not openable, out of memory or unknown compression. Reports name
  // the pack and requested_name.
  int read_entry(const PackHit& hit, std::string_view requested_name,
                 std::vector<std::uint8_t>& out) const {
    return read_entry(hit, requested_name, out, reporter_, notices_);
  }
  // The same with other outlets, for a reader thread that hands its reports
  // to the thread that asked.
  int read_entry(const PackHit& hit, std::string_view requested_name,
                 std::vector<std::uint8_t>& out, Reporter& reporter, Notices& notices) const;

  // Appends to names every entry name whose first min(9, prefix length)
  // characters equal the prefix's (case folded), skipping names already
  // listed, up to kMaxListedNames names.
  void list_names(std::string_view prefix, std::vector<std::string>& names) const;

  bool packaged() const { return packaged_; }
  void set_packaged(bool on) { packaged_ = on; }
  std::size_t pack_count() const { return packs_.size(); }
  std::size_t entry_count() const { return slots_.size(); }
  const std::string& pack_path(std::size_t pack_index) const { return packs_[pack_index].path; }
  std::string_view entry_name(std::size_t table_index) const;

private:
  struct Slot {
    std::uint32_t hash;
    std::uint32_t pack;
    std::uint64_t position;  // of the compression byte
    std::size_t name_at;
    std::uint16_t name_len;
    std::uint8_t kind;
    std::uint8_t compression;
    std::uint32_t size;
    std::uint32_t stored_size;
    std::uint64_t offset;
    std::uint32_t checksum;
  };

  enum class AddResult { added, ignored, failed };
  AddResult add_pack(const PackSource& source, std::uint64_t& total);
  bool read_table(std::uint32_t pack_index, std::vector<bool>& from_update);
  bool settle_duplicates(const std::vector<bool>& from_update);
  struct Outlets {
    Reporter& reporter;
    Notices& notices;
  };
  int read_stored(const Slot& slot, RandomAccessFile& file, std::uint64_t base,
                  std::string_view requested_name, std::vector<std::uint8_t>& out,
                  Outlets sinks) const;
  int read_zlib(const Slot& slot, RandomAccessFile& file, std::uint64_t base,
                std::string_view requested_name, std::vector<std::uint8_t>& out,
                Outlets sinks) const;
  int damaged(std::uint32_t pack, std::string_view requested_name, Outlets sinks) const;

  struct Pack {
    PackSource source;
    std::string path;
    std::uint32_t count;
  };

  PackSettings settings_;
  Reporter& reporter_;
  Notices& notices_;
  std::vector<Pack> packs_;
  std::vector<Slot> slots_;
  std::vector<std::uint32_t> hashes_;  // slots_' hashes, kept apart so the search stays in cache
  std::string names_;
  bool packaged_ = false;
};

}  // namespace kivra
