/*
 * Parses the variable declarations in file order and refuses the whole file at the first bad one.
 * Each declaration has a fixed part, then its dimensions, then an initial value whose form depends
 * on the type. The checks sit between these parts, so the dimension count and the type are known
 * to be valid before they steer further reading.
 */
#include "vm/compiled/variable_decls.h"

#include "base/byte_cursor.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

std::optional<VariableDecls> read_variable_decls(std::span<const std::uint8_t> bytes, Reporter& reporter) {
  ByteCursor c(bytes);
  VariableDecls out;
  out.stamp = detail::read_stamp(c);
  std::uint16_t count = c.u16();
  if (!c.ok()) {
    report_damaged(reporter, kVariableFileName, "truncated header");
    return std::nullopt;
  }
  // Returns nullopt after reporting, so a failed check can report and leave in one statement.
  auto damaged = [&](std::size_t i, const std::string& what) {
    report_damaged(reporter, kVariableFileName, what + " in " + detail::at_record("declaration", i));
    return std::nullopt;
  };
  // The 16-bit count caps this at 65535 entries, even for a damaged file.
  out.decls.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    VariableDecl d;
    d.scope = c.u8();
    d.var_class = c.u8();
    d.file = c.u16();
    d.var = c.u16();
    d.type = c.u8();
    std::uint8_t dims = c.u8();
    if (!c.ok()) return damaged(i, "truncated");
    // The variable record has eight dimension slots.
    if (dims > kMaxDimensions) return damaged(i, std::to_string(dims) + " dimensions");
    if (d.type < kTypeInteger || d.type > kTypeText)
      return damaged(i, "value type " + std::to_string(d.type));
    for (std::uint8_t k = 0; k < dims; ++k) d.dims.push_back(c.u32());
    switch (d.type) {
      case kTypeInteger: d.initial_integer = c.i64(); break;
      case kTypeReal: d.initial_real = c.f64(); break;
      // Only kTypeText gets here, since types outside 1 to 3 were refused above.
      default: {
        std::uint16_t len = c.u16();
        auto tokens = c.take(len);
        d.initial_tokens.assign(tokens.begin(), tokens.end());
      }
    }
    // Covers the dimensions and the initial value, which were read after the first truncation
    // check.
    if (!c.ok()) return damaged(i, "truncated");
    out.decls.push_back(std::move(d));
  }
  return out;
}

}  // namespace kivra::compiled
