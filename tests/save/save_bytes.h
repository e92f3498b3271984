#pragma once
// Byte-level builders of save records and images for the tests: every
// field can be set to what a damaged or hostile save would hold, where the
// engine's own writer would never write it.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "resources/compression.h"
#include "save/save_format.h"
#include "save/save_record.h"

namespace kivra::save::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes snappy(const Bytes& raw) {
  Bytes out(compression::snappy_max_compressed_length(raw.size()));
  std::size_t n = out.size();
  compression::snappy_compress(raw.data(), raw.size(), out.data(), n);
  out.resize(n);
  return out;
}
inline Bytes zlib(const Bytes& raw, int level = 9) {
  Bytes out(compression::zlib_compress_bound(raw.size()));
  std::size_t n = out.size();
  compression::zlib_compress(out.data(), n, raw.data(), raw.size(), level);
  out.resize(n);
  return out;
}

// A record: header fields as given (sizes default to the payload's).
struct RecordBytes {
  std::uint8_t kind = kind_variable;
  std::uint8_t one = 1;
  std::uint16_t variable = 0;
  Bytes payload;
  std::optional<std::uint32_t> stored, raw;
  std::uint32_t raw_default = 0;
  Bytes bytes() const {
    Bytes out{kind, one, static_cast<std::uint8_t>(variable), static_cast<std::uint8_t>(variable >> 8)};
    append_u32(out, stored.value_or(static_cast<std::uint32_t>(payload.size())));
    append_u32(out, raw.value_or(raw_default));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
  }
};

// The raw form of a variable, field by field.
struct VariableRaw {
  std::uint32_t type = 1;
  std::vector<std::uint32_t> dims;
  std::optional<std::uint32_t> dimension_count, value_size;
  Bytes values;
  Bytes bytes() const {
    Bytes out;
    append_u32(out, type);
    append_u32(out, dimension_count.value_or(static_cast<std::uint32_t>(dims.size())));
    for (auto d : dims) append_u32(out, d);
    append_u32(out, value_size.value_or(static_cast<std::uint32_t>(values.size())));
    out.insert(out.end(), values.begin(), values.end());
    return out;
  }
};
inline void put_text(Bytes& values, const std::string& t, std::optional<std::uint32_t> length = {}) {
  append_u32(values, length.value_or(static_cast<std::uint32_t>(t.size())));
  values.insert(values.end(), t.begin(), t.end());
}
inline void put_i64(Bytes& values, std::int64_t v) {
  for (int i = 0; i < 8; ++i) values.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
}

// A kind-0 record of a raw form, Snappy as the writer does it.
inline Bytes variable_record(const Bytes& raw, std::uint16_t number = 0) {
  RecordBytes r;
  r.variable = number;
  r.payload = snappy(raw);
  r.raw_default = static_cast<std::uint32_t>(raw.size());
  return r.bytes();
}

// A layer raw form: property-image size, pixel size, the property image
// with width and height in place, then the pixels.
inline Bytes layer_raw(std::uint32_t width, std::uint32_t height, const Bytes& pixels,
                       std::uint32_t property_size = property_image_bytes,
                       std::optional<std::uint32_t> pixel_size = {}) {
  Bytes out;
  append_u32(out, property_size);
  append_u32(out, pixel_size.value_or(static_cast<std::uint32_t>(pixels.size())));
  Bytes props(property_image_bytes, 0);
  put_u32(props, property_width_offset, width);
  put_u32(props, property_height_offset, height);
  out.insert(out.end(), props.begin(), props.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}
inline Bytes layer_record(const Bytes& raw) {
  RecordBytes r;
  r.kind = kind_layer;
  r.payload = zlib(raw);
  r.raw_default = static_cast<std::uint32_t>(raw.size());
  return r.bytes();
}

// An image of blocks (data number, record) laid out in the order given.
struct ImageBytes {
  std::vector<std::pair<std::uint32_t, Bytes>> blocks;
  std::string magic = "KVSD";
  std::uint32_t version = image_version;
  std::optional<std::uint32_t> count;
  std::uint32_t capacity = index_capacity;
  // Index entries to overwrite after layout: data number -> offset.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> offsets;
  // Block numbers to write in place of the real ones: position -> number.
  std::vector<std::pair<std::size_t, std::uint32_t>> numbers;
  Bytes bytes() const {
    Bytes out(first_block_offset, 0);
    std::memcpy(out.data(), magic.data(), std::min<std::size_t>(4, magic.size()));
    put_u32(out, 4, version);
    put_u32(out, 8, count.value_or(static_cast<std::uint32_t>(blocks.size())));
    put_u32(out, 12, capacity);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const auto& [n, record] = blocks[i];
      if (n >= 1 && n <= index_capacity) put_u32(out, index_offset + 4 * (n - 1), static_cast<std::uint32_t>(out.size()));
      std::uint32_t written = n;
      for (const auto& [at, number] : numbers)
        if (at == i) written = number;
      append_u32(out, written);
      out.insert(out.end(), record.begin(), record.end());
    }
    for (const auto& [n, offset] : offsets) put_u32(out, index_offset + 4 * (n - 1), offset);
    return out;
  }
};

}  // namespace kivra::save::testing
