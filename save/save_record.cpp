#include "save/save_record.h"

#include "resources/compression.h"
#include "save/save_messages.h"

namespace kivra::save {

Failure read_record(std::span<const std::uint8_t> bytes, RecordView& out) {
  if (bytes.size() < record_header_bytes) return Fault::report(msg::damaged);
  out.kind = bytes[0];
  out.variable = static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8);
  out.stored = get_u32(bytes, 4);
  out.raw = get_u32(bytes, 8);
  if (out.kind > kind_group || bytes[1] != 1) return Fault::report(msg::damaged);
  if (out.stored > bytes.size() - record_header_bytes) return Fault::report(msg::damaged);
  out.payload = bytes.subspan(record_header_bytes, out.stored);
  return std::nullopt;
}

std::size_t begin_record(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable) {
  const std::size_t start = out.size();
  out.push_back(kind);
  out.push_back(1);
  out.push_back(static_cast<std::uint8_t>(variable));
  out.push_back(static_cast<std::uint8_t>(variable >> 8));
  append_u32(out, 0);
  append_u32(out, 0);
  return start;
}

void finish_record(std::vector<std::uint8_t>& out, std::size_t start, std::uint32_t raw) {
  const std::size_t stored = out.size() - start - record_header_bytes;
  put_u32(out, start + 4, static_cast<std::uint32_t>(stored));
  put_u32(out, start + 8, raw);
}

namespace {

// `compress(to, room)` packs the raw bytes into `room` bytes at `to`,
// setting `room` to what it used; true when it succeeded.
template <class Compress>
Failure append_packed(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable, std::size_t raw,
                      std::size_t bound, Compress&& compress) {
  const std::size_t start = begin_record(out, kind, variable);
  std::size_t room = bound;
  out.resize(start + record_header_bytes + room);
  if (!compress(out.data() + start + record_header_bytes, room)) {
    out.resize(start);
    return Fault::box(save_memory_box());
  }
  out.resize(start + record_header_bytes + room);
  finish_record(out, start, static_cast<std::uint32_t>(raw));
  return std::nullopt;
}

}  // namespace

Failure append_snappy_record(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable,
                             std::span<const std::uint8_t> raw) {
  return append_packed(out, kind, variable, raw.size(), compression::snappy_max_compressed_length(raw.size()),
                       [&](std::uint8_t* to, std::size_t& room) {
                         return compression::snappy_compress(raw.data(), raw.size(), to, room) == compression::kOk;
                       });
}

Failure append_zlib_record(std::vector<std::uint8_t>& out, std::uint8_t kind, std::uint16_t variable,
                           std::span<const std::uint8_t> raw, int level) {
  return append_packed(out, kind, variable, raw.size(), compression::zlib_compress_bound(raw.size()),
                       [&](std::uint8_t* to, std::size_t& room) {
                         return compression::zlib_compress(to, room, raw.data(), raw.size(), level) ==
                                compression::kOk;
                       });
}

Failure unpack_snappy(const RecordView& r, std::size_t limit, std::vector<std::uint8_t>& raw) {
  const auto announced = compression::snappy_uncompressed_length(r.payload.data(), r.payload.size());
  if (!announced) return Fault::box(snappy_uncompress_error_box());
  if (r.raw > limit || *announced != r.raw) return Fault::report(msg::damaged);
  raw.resize(r.raw);
  std::size_t length = raw.size();
  if (compression::snappy_uncompress(r.payload.data(), r.payload.size(), raw.data(), length) != compression::kOk)
    return Fault::box(snappy_uncompress_error_box());
  if (length != r.raw) return Fault::report(msg::damaged);
  return std::nullopt;
}

Failure unpack_zlib(const RecordView& r, std::size_t limit, std::vector<std::uint8_t>& raw) {
  if (r.raw > limit || r.raw > zlib_raw_limit(r.stored)) return Fault::report(msg::damaged);
  raw.resize(r.raw);
  std::size_t length = raw.size();
  const int result = compression::zlib_uncompress(raw.data(), length, r.payload.data(), r.payload.size());
  // Too small: the stream holds more than the header says.
  if (result == compression::kTooSmall) return Fault::report(msg::damaged);
  if (result != compression::kOk) return Fault::box(uncompress_error_box());
  if (length != r.raw) return Fault::report(msg::damaged);
  return std::nullopt;
}

}  // namespace kivra::save
