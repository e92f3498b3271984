#pragma once
// Building pack images: each file becomes an entry under its normalised
// name, deflated when that makes it smaller (or stored), followed by its
// repair record. The layout is header, entry table, then the stored bytes
// of each entry in the order given, each with its record.
#include "base/pack_defaults.h"
#include "resources/pack_format.h"
#include "resources/pack_settings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kivra {

struct PackInputFile {
  std::string name;  // game name, code page 932; normalised on writing
  std::vector<std::uint8_t> data;
};

struct PackWriteOptions {
  PackSettings settings = PackSettings::defaults();
  std::int32_t version = kDefaultPackVersion;
  bool compress = true;  // deflate where it saves bytes
  bool repair = true;    // write parity records (else the "none" word)
  bool allow_duplicates = false;  // only for building faulty packs in tests
};

// Where each entry landed, for tests that damage a pack on purpose.
struct PackEntryLayout {
  std::size_t table_offset;  // of the entry record in the image
  std::uint64_t data_offset;
  std::uint32_t stored_size;
  std::uint8_t compression;
};

struct PackImage {
  std::vector<std::uint8_t> bytes;
  std::vector<PackEntryLayout> entries;
};

struct PackWriteResult {
  bool ok = false;
  std::string error;  // UTF-8, for people
  PackImage image;
};

PackWriteResult write_pack(const std::vector<PackInputFile>& files,
                           const PackWriteOptions& options = {});

}  // namespace kivra
