#include "save/memory_saves.h"

#include "resources/compression.h"
#include "save/save_image.h"
#include "save/save_messages.h"
#include "save/save_record.h"

namespace kivra::save {

Failure pack_memory_saves(const MemoryImages& images, std::vector<std::uint8_t>& record) {
  record.clear();
  const std::size_t start = begin_record(record, kind_variable, 0);
  std::uint64_t raw_total = 0;
  for (const auto& image : images) {
    const std::size_t sizes_at = record.size();
    append_u32(record, static_cast<std::uint32_t>(image.size()));
    append_u32(record, 0);
    raw_total += image.size() + 8;
    if (image.empty()) continue;
    std::size_t room = compression::zlib_compress_bound(image.size());
    const std::size_t data_at = record.size();
    record.resize(data_at + room);
    if (compression::zlib_compress(record.data() + data_at, room, image.data(), image.size(), 1) != compression::kOk) {
      record.clear();
      return Fault::box(compress_error_box());
    }
    record.resize(data_at + room);
    put_u32(record, sizes_at + 4, static_cast<std::uint32_t>(room));
  }
  if (record.size() > max_image_bytes || raw_total > max_image_bytes) {
    record.clear();
    return Fault::report(msg::write_failed);
  }
  finish_record(record, start, static_cast<std::uint32_t>(raw_total));
  return std::nullopt;
}

Failure unpack_memory_saves(std::span<const std::uint8_t> record, MemoryImages& out) {
  RecordView r;
  if (Failure f = read_record(record, r)) return f;
  if (r.kind != kind_variable) return Fault::report(msg::damaged);
  const std::span<const std::uint8_t> payload = r.payload;
  std::uint64_t raw_total = 0;
  std::size_t at = 0;
  for (auto& image : out) {
    if (payload.size() - at < 8) return Fault::report(msg::damaged);
    const std::uint32_t raw = get_u32(payload, at), stored = get_u32(payload, at + 4);
    at += 8;
    raw_total += std::uint64_t{raw} + 8;
    image.clear();
    if (raw == 0) {
      if (stored != 0) return Fault::report(msg::damaged);
      continue;
    }
    if (stored > payload.size() - at || raw > zlib_raw_limit(stored)) return Fault::report(msg::damaged);
    image.resize(raw);
    std::size_t length = raw;
    if (compression::zlib_uncompress(image.data(), length, payload.data() + at, stored) != compression::kOk ||
        length != raw)
      return Fault::box(load_error_box());
    at += stored;
    ImageIndex index;
    if (read_image(image, memory_source_name, index)) return Fault::report(msg::damaged);
    for (std::uint32_t n = max_memory_data_number + 1; n <= max_data_number; ++n)
      if (index.has(n)) return Fault::report(msg::damaged);
  }
  if (at != payload.size() || raw_total != r.raw) return Fault::report(msg::damaged);
  return std::nullopt;
}

}  // namespace kivra::save
