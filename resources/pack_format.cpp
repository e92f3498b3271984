/*
 * Reads and writes the header, table entries and repair records of a pack, and mends damaged entry
 * data. Each reader takes its fields in the order the matching writer puts them, so the two must
 * change together. Readers pull fields first and test the cursor afterwards, so their output
 * counts only when they report success. For repair, make_repair_record describes good data, and
 * check_and_repair later uses that description to find a bad block and rebuild it.
 */
#include "resources/pack_format.h"

#include "base/hashes.h"

#include <zlib.h>

#include <algorithm>

namespace kivra {

std::optional<PackHeader> read_pack_header(std::span<const std::uint8_t> bytes) {
  ByteCursor in(bytes);
  PackHeader h;
  h.magic = in.u32();
  h.version = in.i32();
  h.count = in.u32();
  h.table_size = in.u32();
  if (!in.ok()) return std::nullopt;
  return h;
}

void write_pack_header(ByteWriter& out, const PackHeader& header) {
  out.u32(header.magic);
  out.i32(header.version);
  out.u32(header.count);
  out.u32(header.table_size);
  // Pads the 16 bytes of fields to the 32 of kPackHeaderSize; read_pack_header ignores the
  // padding.
  out.zeros(16);
}

bool read_pack_entry(ByteCursor& in, const PackSettings& settings, PackEntry& entry) {
  entry.name_hash = in.u32();
  std::size_t n = settings.decode_length(in.u8());
  auto stored = in.take(n);
  // Sized by the bytes take returned rather than by n, so the transform below cannot write past
  // the name.
  entry.name.resize(stored.size());
  std::transform(stored.begin(), stored.end(), entry.name.begin(),
                 [&](std::uint8_t b) { return static_cast<char>(settings.decode_name_byte(b)); });
  entry.kind = in.u8();
  entry.compression = in.u8();
  entry.size = in.u32();
  entry.stored_size = in.u32();
  entry.offset = in.u64();
  entry.checksum = in.u32();
  return in.ok();
}

// The fixed fields add up to kPackEntryFixedBytes: 4 + 1 + 1 + 1 + 4 + 4 + 8 + 4 = 27. A new field
// changes that constant and read_pack_entry too.
void write_pack_entry(ByteWriter& out, const PackEntry& entry, const PackSettings& settings) {
  out.u32(entry.name_hash);
  out.u8(settings.encode_length(static_cast<std::uint8_t>(entry.name.size())));
  for (char c : entry.name) out.u8(settings.encode_name_byte(static_cast<std::uint8_t>(c)));
  out.u8(entry.kind);
  out.u8(entry.compression);
  out.u32(entry.size);
  out.u32(entry.stored_size);
  out.u64(entry.offset);
  out.u32(entry.checksum);
}

namespace {

std::uint16_t block_check(std::span<const std::uint8_t> block) {
  // zlib's CRC-32 is the same function, many times faster than a byte table.
  const uLong crc = ::crc32(0L, block.data(), static_cast<uInt>(block.size()));
  return static_cast<std::uint16_t>(crc & 0xFFFF);
}

// j must be below the block count. The last block may be short: of 2500 bytes, block 2 starts at
// 2048 and holds 452.
std::span<const std::uint8_t> block_of(std::span<const std::uint8_t> data, std::size_t j) {
  std::size_t start = j * kRepairBlockSize;
  return data.subspan(start, std::min(kRepairBlockSize, data.size() - start));
}

// XOR of every block, bytes past the end counting as zero.
std::array<std::uint8_t, kRepairBlockSize> xor_of_blocks(std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, kRepairBlockSize> s{};
  // Block by block, so the inner loop runs over whole rows of bytes.
  for (std::size_t start = 0; start < data.size(); start += kRepairBlockSize) {
    const std::size_t len = std::min(kRepairBlockSize, data.size() - start);
    const std::uint8_t* block = data.data() + start;
    for (std::size_t k = 0; k < len; ++k) s[k] ^= block[k];
  }
  return s;
}

}  // namespace

// Empty data gives no checks and an all-zero parity block.
RepairRecord make_repair_record(std::span<const std::uint8_t> data) {
  RepairRecord r;
  std::size_t blocks = repair_block_count(data.size());
  r.block_checks.reserve(blocks);
  for (std::size_t j = 0; j < blocks; ++j) r.block_checks.push_back(block_check(block_of(data, j)));
  r.parity = xor_of_blocks(data);
  return r;
}

void write_repair_record(ByteWriter& out, const RepairRecord* record) {
  if (!record) {
    out.u32(0);
    return;
  }
  // Three blocks make 4 + 4 + 3 * 2 + 1024 = 1038 bytes, as repair_record_bytes(3) says.
  out.u32(static_cast<std::uint32_t>(kRepairBlockSize));
  out.u32(static_cast<std::uint32_t>(record->block_checks.size()));
  for (auto c : record->block_checks) out.u16(c);
  out.raw(record->parity);
}

std::optional<RepairRecord> parse_repair_record(std::span<const std::uint8_t> bytes,
                                                std::size_t data_len) {
  ByteCursor in(bytes);
  std::uint32_t p = in.u32();
  std::uint32_t b = in.u32();
  // The count is compared with data_len before the resize, so a corrupt count cannot cause a huge
  // allocation.
  if (!in.ok() || p != kRepairBlockSize || b != repair_block_count(data_len)) return std::nullopt;
  RepairRecord r;
  r.block_checks.resize(b);
  for (auto& c : r.block_checks) c = in.u16();
  auto parity = in.take(kRepairBlockSize);
  if (!in.ok()) return std::nullopt;
  std::copy(parity.begin(), parity.end(), r.parity.begin());
  return r;
}

// One parity block can restore one bad block. With two, each is changed by the differences of
// both, so the final checksum fails and the result is damaged, with the buffer left altered.
Integrity check_and_repair(std::span<std::uint8_t> data, std::uint32_t checksum,
                           const RepairRecord* record) {
  if (murmur2(data.data(), data.size()) == checksum) return Integrity::intact;
  // A matching count keeps block_of within the data for each j in the loop.
  if (!record || record->block_checks.size() != repair_block_count(data.size()))
    return Integrity::damaged;
  // Taken once, before any byte changes. Where only one block is bad, parity ^ sum is exactly its
  // error: parity 0x5A and sum 0x58 differ by 0x02, so a byte read as 0x11 becomes 0x13.
  const auto sum = xor_of_blocks(data);
  for (std::size_t j = 0; j < record->block_checks.size(); ++j) {
    std::span<const std::uint8_t> cdata(data.data(), data.size());
    if (block_check(block_of(cdata, j)) == record->block_checks[j]) continue;
    std::size_t start = j * kRepairBlockSize;
    std::size_t len = std::min(kRepairBlockSize, data.size() - start);
    for (std::size_t k = 0; k < len; ++k) {
      // parity ^ (sum ^ own byte) is the XOR of the other blocks' bytes with
      // the parity, i.e. the byte this block must have held.
      if (record->parity[k] != sum[k])
        data[start + k] = static_cast<std::uint8_t>(record->parity[k] ^ sum[k] ^ data[start + k]);
    }
  }
  // The 16-bit checks only choose which blocks to rebuild; the full checksum decides whether the
  // repair worked.
  return murmur2(data.data(), data.size()) == checksum ? Integrity::repaired : Integrity::damaged;
}

}  // namespace kivra
