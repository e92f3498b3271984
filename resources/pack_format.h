#pragma once
// The byte layout of pack files, shared by the reader and our writer: the
// 32-byte header, the entry records of the table (with scrambled names), and
// the repair record after an entry's stored bytes (16-bit CRC per 1 KiB block
// and one XOR parity block), with the check-and-repair of a damaged buffer.
#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "resources/pack_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kivra {

inline constexpr std::uint32_t kPackMagic = 0x0046504Bu;  // "KPF\0"
inline constexpr std::int32_t kMinPackVersion = 234;
inline constexpr std::size_t kPackHeaderSize = 32;
inline constexpr std::size_t kPackEntryFixedBytes = 27;  // entry bytes besides the name
inline constexpr std::size_t kRepairBlockSize = 1024;
inline constexpr std::uint8_t kStored = 0;
inline constexpr std::uint8_t kZlib = 1;

struct PackHeader {
  std::uint32_t magic = kPackMagic;
  std::int32_t version = 0;
  std::uint32_t count = 0;
  std::uint32_t table_size = 0;
};

struct PackEntry {
  std::uint32_t name_hash = 0;
  std::string name;  // plain (decoded) name
  std::uint8_t kind = 0;
  std::uint8_t compression = kStored;
  std::uint32_t size = 0;
  std::uint32_t stored_size = 0;
  std::uint64_t offset = 0;  // of the stored bytes, from the pack base
  std::uint32_t checksum = 0;
};

// Header from the first 16 bytes (nothing when fewer are given).
std::optional<PackHeader> read_pack_header(std::span<const std::uint8_t> bytes);
void write_pack_header(ByteWriter& out, const PackHeader& header);

// Decodes the entry at the cursor; a record running past the data fails the
// cursor (and returns false).
bool read_pack_entry(ByteCursor& in, const PackSettings& settings, PackEntry& entry);
// Names longer than 255 bytes cannot be written; the caller checks.
void write_pack_entry(ByteWriter& out, const PackEntry& entry, const PackSettings& settings);

struct RepairRecord {
  std::vector<std::uint16_t> block_checks;  // low 16 bits of each block's CRC-32
  std::array<std::uint8_t, kRepairBlockSize> parity{};
};

inline std::size_t repair_block_count(std::size_t data_len) {
  return (data_len + kRepairBlockSize - 1) / kRepairBlockSize;
}
// Bytes of a full record (P, B, checks and parity) with B blocks.
inline std::size_t repair_record_bytes(std::size_t blocks) {
  return 8 + 2 * blocks + kRepairBlockSize;
}

RepairRecord make_repair_record(std::span<const std::uint8_t> data);
// Writes the record, or the "no repair data" word when record is null.
void write_repair_record(ByteWriter& out, const RepairRecord* record);
// Parses a full record read for data of data_len bytes. A record whose P is
// not the block size or whose B does not fit data_len is refused, as is one
// cut short.
std::optional<RepairRecord> parse_repair_record(std::span<const std::uint8_t> bytes,
                                                std::size_t data_len);

enum class Integrity { intact, repaired, damaged };

// Compares the MurmurHash2 of data with checksum; on a mismatch rebuilds the
// blocks whose CRC differs from the parity (when a record is given) and
// checks again. The buffer is changed only by a repair attempt.
Integrity check_and_repair(std::span<std::uint8_t> data, std::uint32_t checksum,
                           const RepairRecord* record);

}  // namespace kivra
