/*
 * Reads the numbered message texts in file order and looks them up by a linear scan. If a number
 * occurs twice, the earlier record wins.
 */
#include "vm/compiled/message_file.h"

#include <algorithm>

#include "base/byte_cursor.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

const std::string* MessageFile::find(std::uint32_t number) const {
  for (const auto& e : entries)
    if (e.number == number) return &e.text;
  return nullptr;
}

std::optional<MessageFile> read_message_file(std::span<const std::uint8_t> bytes, Reporter& reporter) {
  ByteCursor c(bytes);
  MessageFile f;
  f.stamp = detail::read_stamp(c);
  std::uint32_t count = c.u32();
  f.reserved = c.u32();
  if (!c.ok()) {
    report_damaged(reporter, kMessageFileName, "truncated header");
    return std::nullopt;
  }
  // The table holds 256 entries; records past them are never looked at.
  std::size_t keep = std::min<std::size_t>(count, kMaxMessages);
  f.entries.reserve(keep);
  // A count of 300 keeps 256 records. A count of 10 with three records present fails at "message
  // record 3", as indexes start at 0.
  for (std::size_t i = 0; i < keep; ++i) {
    MessageEntry e;
    e.number = c.u32();
    e.text = c.cstr();
    if (!c.ok()) {
      report_damaged(reporter, kMessageFileName, "truncated at " + detail::at_record("message record", i));
      return std::nullopt;
    }
    f.entries.push_back(std::move(e));
  }
  return f;
}

}  // namespace kivra::compiled
