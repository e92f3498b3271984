// The variables as JSON, for a developer's (and a test's) look into a run.
#include <charconv>
#include <cmath>
#include <ostream>

#include "base/cp932.h"
#include "vm/core/vm.h"

namespace kivra::vm {

namespace {

void json_string(std::ostream& out, std::string_view cp932_text) {
  // Converted before escaping because the second byte of a CP932 character can be 0x5C, which the
  // loop would take for a backslash.
  const std::string utf8 = cp932::to_utf8_lossy(cp932_text);
  out << '"';
  // Unsigned, so that UTF-8 bytes from 0x80 up don't compare as negative and fall under the 0x20
  // test.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out << "\\\""; break;
      case '\\': out << "\\\\"; break;
      case '\n': out << "\\n"; break;
      case '\r': out << "\\r"; break;
      case '\t': out << "\\t"; break;
      default:
        if (c < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out << "\\u00" << hex[c >> 4] << hex[c & 15];
        } else {
          out << static_cast<char>(c);
        }
    }
  }
  out << '"';
}

void json_real(std::ostream& out, double d) {
  // JSON has no notation for NaN or infinity.
  if (!std::isfinite(d)) {
    out << "null";
    return;
  }
  char buf[64];
  // Writes the shortest text that reads back as the same double, whatever the stream's precision
  // or locale; 64 characters are more than it can need.
  auto r = std::to_chars(buf, buf + sizeof buf, d);
  out.write(buf, r.ptr - buf);
}

}  // namespace

void Vm::dump_variables(std::ostream& out) const {
  static const char* const type_names[] = {"none", "integer", "real", "text"};
  out << "{\"variables\":[";
  bool first = true;
  // Undeclared variables are skipped, so the numbers in the output can have gaps and each entry
  // carries its own.
  for (std::size_t n = first_script_variable; n < variables_.size(); ++n) {
    const Variable& v = variables_[n];
    if (!v.declared()) continue;
    out << (first ? "\n" : ",\n");
    first = false;
    // The mask keeps the index within the four names.
    out << "{\"number\":" << n << ",\"type\":\"" << type_names[v.type & 3] << "\",\"dimensions\":[";
    for (int k = 0; k < v.dimension_count; ++k) out << (k ? "," : "") << v.dimensions[static_cast<std::size_t>(k)];
    out << "],\"values\":[";
    // Elements come out as one flat list in storage order, even for an array with several
    // dimensions.
    for (std::uint32_t e = 0; e < v.element_count; ++e) {
      if (e) out << ',';
      if (v.type == type_integer) out << v.integers[e];
      else if (v.type == type_real) json_real(out, v.reals[e]);
      else json_string(out, v.texts[e]);
    }
    out << "]}";
  }
  out << "\n]}\n";
}

}  // namespace kivra::vm
