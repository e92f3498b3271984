#pragma once
// One record's header and payload: reading a header against the bytes that
// hold it, writing one, and unpacking a stored payload into its raw form
// with the raw size checked before anything is allocated and checked again
// against what the decompressor gives.
#include <cstdint>
#include <span>
#include <vector>

#include "save/save_fault.h"
#include "save/save_format.h"

namespace kivra::save {

struct RecordView {
  std::uint8_t kind = 0;
  std::uint16_t variable = 0;
  std::uint32_t stored = 0, raw = 0;
  std::span<const std::uint8_t> payload;  // the stored bytes
  std::size_t total() const { return record_header_bytes + payload.size(); }
};

// The record at the start of `bytes`: a kind of 0-2, the byte 1 in place and
// a stored payload that fits the bytes; 900000 otherwise.
Failure read_record(std::span<const std::uint8_t> bytes, RecordView& out);

// Appends a header; the sizes are patched once the payload is known.
std::size_t begin_record(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable);
void finish_record(std::vector<std::uint8_t>& out, std::size_t start, std::uint32_t raw);

// Appends a whole record whose payload is `raw` packed with Snappy (the
// variable kind) or zlib at `level` (the layer kind); a compressor that
// fails leaves `out` as it was and shows the out-of-memory box.
Failure append_snappy_record(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable,
                             std::span<const std::uint8_t> raw);
Failure append_zlib_record(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable,
                           std::span<const std::uint8_t> raw, int level);

// Unpacks a kind-0 payload (Snappy) or a kind-1 payload (zlib), whose raw
// size may be at most `limit`. A raw size beyond the limit, or one the data
// does not give exactly, is 900000; data that does not decompress shows the
// box of its kind.
Failure unpack_snappy(const RecordView& r, std::size_t limit, std::vector<std::uint8_t>& raw);
Failure unpack_zlib(const RecordView& r, std::size_t limit, std::vector<std::uint8_t>& raw);

// Little-endian 32-bit fields of byte buffers.
inline std::uint32_t get_u32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}
inline void put_u32(std::span<std::uint8_t> b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void append_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace kivra::save
