#include "save/variable_record.h"

#include <bit>
#include <cstring>

#include "save/save_format.h"
#include "save/save_messages.h"
#include "save/save_record.h"

namespace kivra::save {
namespace {

static_assert(std::endian::native == std::endian::little, "the save layout is copied as it lies in memory");

Failure too_large() { return Fault::report(msg::write_failed); }

std::uint32_t value_bytes(const vm::Variable& v, bool& fits) {
  fits = true;
  if (v.type != vm::type_text) return v.element_count * 8u;
  std::uint64_t total = 0;
  for (const std::string& t : v.texts) {
    if (t.size() > max_saved_text) fits = false;
    total += 4 + t.size();
  }
  if (total > max_value_bytes) fits = false;
  return fits ? static_cast<std::uint32_t>(total) : 0;
}

}  // namespace

std::string type_name(std::uint32_t type) {
  switch (type) {
    case vm::type_integer: return "integer";
    case vm::type_real: return "real";
    case vm::type_text: return "text";
    default: return "type " + std::to_string(type);
  }
}

Failure variable_raw(const vm::Variable& v, std::vector<std::uint8_t>& raw) {
  bool fits = true;
  const std::uint32_t size = value_bytes(v, fits);
  if (!fits) return too_large();
  raw.clear();
  raw.reserve(16 + 4 * v.dimension_count + size);
  append_u32(raw, v.type);
  append_u32(raw, v.dimension_count);
  for (std::size_t d = 0; d < v.dimension_count; ++d) append_u32(raw, v.dimensions[d]);
  append_u32(raw, size);
  const std::size_t at = raw.size();
  switch (v.type) {
    case vm::type_integer:
      raw.resize(at + size);
      std::memcpy(raw.data() + at, v.integers.data(), size);
      break;
    case vm::type_real:
      raw.resize(at + size);
      std::memcpy(raw.data() + at, v.reals.data(), size);
      break;
    case vm::type_text:
      for (const std::string& t : v.texts) {
        append_u32(raw, static_cast<std::uint32_t>(t.size()));
        raw.insert(raw.end(), t.begin(), t.end());
      }
      break;
    default: return Fault::report(msg::variable_outside);
  }
  return std::nullopt;
}

Failure append_variable_record(std::vector<std::uint8_t>& out, std::uint16_t number, const vm::Variable& v) {
  std::vector<std::uint8_t> raw;
  if (Failure f = variable_raw(v, raw)) return f;
  return append_snappy_record(out, kind_variable, number, raw);
}

Failure append_group_record(std::vector<std::uint8_t>& out, std::span<const vm::Variable> table,
                            std::uint8_t var_class, std::uint8_t type) {
  const std::size_t start = begin_record(out, kind_group, 0);
  for (std::size_t n = vm::first_script_variable; n < table.size() && n <= 0xFFFF; ++n) {
    const vm::Variable& v = table[n];
    if (v.type != type || v.var_class != var_class) continue;
    if (Failure f = append_variable_record(out, static_cast<std::uint16_t>(n), v)) {
      out.resize(start);
      return f;
    }
  }
  const std::size_t length = out.size() - start - record_header_bytes;
  if (length > max_image_bytes) {
    out.resize(start);
    return too_large();
  }
  finish_record(out, start, static_cast<std::uint32_t>(length));
  return std::nullopt;
}

Failure decode_variable(std::span<const std::uint8_t> raw, const vm::Variable& destination,
                        std::string_view source_name, RestoredValues& out) {
  if (raw.size() < 8) return Fault::report(msg::damaged);
  const std::uint32_t type = get_u32(raw, 0);
  const std::uint32_t dimension_count = get_u32(raw, 4);
  if (type != destination.type) return Fault::report(msg::type_differs, {type_name(type)});
  if (type < vm::type_integer || type > vm::type_text || dimension_count > vm::max_dimensions)
    return Fault::report(msg::damaged);
  const std::size_t values_at = 8 + 4 * std::size_t{dimension_count} + 4;
  if (raw.size() < values_at) return Fault::report(msg::damaged);
  const std::uint32_t size = get_u32(raw, values_at - 4);
  if (size > max_value_bytes) return Fault::report(msg::values_too_large);
  if (dimension_count != destination.dimension_count) return Fault::report(msg::dimension_count_differs);
  for (std::size_t d = 0; d < dimension_count; ++d)
    if (get_u32(raw, 8 + 4 * d) != destination.dimensions[d]) return Fault::report(msg::dimensions_differ);
  // The shape is the destination's now, so its element count holds.
  const std::size_t count = destination.element_count;
  if (raw.size() - values_at != size) return Fault::report(msg::damaged);
  const std::uint8_t* values = raw.data() + values_at;
  out = RestoredValues{};
  out.type = static_cast<std::uint8_t>(type);
  if (type == vm::type_integer || type == vm::type_real) {
    if (size != count * 8) return Fault::report(msg::damaged);
    if (type == vm::type_integer) {
      out.integers.resize(count);
      std::memcpy(out.integers.data(), values, size);
    } else {
      out.reals.resize(count);
      std::memcpy(out.reals.data(), values, size);
    }
    return std::nullopt;
  }
  out.texts.reserve(count);
  std::size_t at = 0;
  for (std::size_t e = 0; e < count; ++e) {
    if (size - at < 4) return Fault::report(msg::damaged);
    const std::uint32_t length = get_u32(raw, values_at + at);
    at += 4;
    if (length > max_saved_text) return Fault::box(suspicious_file_box(source_name));
    if (size - at < length) return Fault::report(msg::damaged);
    out.texts.emplace_back(reinterpret_cast<const char*>(values + at), length);
    at += length;
  }
  if (at != size) return Fault::report(msg::damaged);
  return std::nullopt;
}

void apply_values(RestoredValues& values, vm::Variable& destination) {
  switch (values.type) {
    case vm::type_integer: destination.integers.swap(values.integers); break;
    case vm::type_real: destination.reals.swap(values.reals); break;
    case vm::type_text: destination.texts.swap(values.texts); break;
    default: break;
  }
}

Failure decode_group(std::span<const std::uint8_t> payload, std::span<const vm::Variable> table,
                     std::string_view source_name, RestoredGroup& out) {
  out.members.clear();
  std::size_t at = 0;
  std::vector<std::uint8_t> raw;
  while (at < payload.size()) {
    RecordView r;
    if (Failure f = read_record(payload.subspan(at), r)) return f;
    if (r.kind != kind_variable) return Fault::report(msg::damaged);
    if (r.variable < vm::first_script_variable || r.variable >= table.size()) return Fault::report(msg::damaged);
    if (Failure f = unpack_snappy(r, max_variable_raw, raw)) return f;
    RestoredValues values;
    if (Failure f = decode_variable(raw, table[r.variable], source_name, values)) return f;
    out.members.emplace_back(r.variable, std::move(values));
    at += r.total();
  }
  return std::nullopt;
}

}  // namespace kivra::save
