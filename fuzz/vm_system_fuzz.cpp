// The text file scanners over arbitrary bytes: every field and line they
// hand out lies inside the input, keeps to the readers' limits, ends on a
// character boundary; reading with a closing line end matches appending
// one (unless the input ends in a lone lead byte); file names keep their
// characters.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/cp932.h"
#include "vm/system/text_readers.h"
#include "vm/system/text_scanner.h"

namespace {

using namespace kivra::vm::system;

std::string_view input;

void check_piece(std::string_view piece, std::size_t limit) {
  if (piece.size() > limit) std::abort();
  if (!piece.empty() && (piece.data() < input.data() || piece.data() + piece.size() > input.data() + input.size()))
    std::abort();
  std::size_t i = 0;
  while (i < piece.size()) i += kivra::cp932::char_bytes(piece, i);
  if (i != piece.size()) std::abort();
}

struct FieldCheck {
  std::int64_t fields = 0, counted = 0;
  void field(std::string_view t) {
    check_piece(t, max_field_bytes);
    ++fields;
    ++counted;
  }
  void line_end(std::string_view last, bool had_comma, bool had_text) {
    check_piece(last, max_field_bytes);
    if (had_comma) ++fields;
    if (had_comma || had_text) ++counted;
  }
};

struct LineCheck {
  std::size_t lines = 0;
  bool line(std::string_view t, bool) {
    check_piece(t, max_line_bytes);
    return ++lines < 100000;
  }
};

// Everything the field reader would store, in order.
struct Stored {
  std::vector<std::string> out;
  void field(std::string_view t) { out.emplace_back(t); }
  void line_end(std::string_view last, bool had_comma, bool had_text) {
    if (had_comma) out.emplace_back(last);
    else if (!had_text) out.emplace_back();
  }
};

bool ends_in_lone_lead_byte(std::string_view s) {
  std::size_t i = 0, last = 0;
  while (i < s.size()) {
    last = i;
    i += kivra::cp932::char_bytes(s, i);
  }
  return !s.empty() && i - last == 1 && kivra::cp932::is_lead_byte(static_cast<std::uint8_t>(s[last]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  FieldCheck f;
  scan_fields(input, f);
  if (f.fields > f.counted) std::abort();  // every field stored at a comma is counted
  if (size <= 4096 && !ends_in_lone_lead_byte(input)) {
    Stored closed, appended;
    scan_fields(input, closed, true);
    const std::string with_end = std::string(input) + "\r\n";
    scan_fields(with_end, appended);
    if (closed.out != appended.out) std::abort();
  }
  LineCheck l;
  scan_lines(input, l);
  const std::string name = reader_file_name(input);
  if (kivra::cp932::char_count(name) != kivra::cp932::char_count(input)) std::abort();
  return 0;
}
