/*
 * Reads the stamp, the highest variable number and the count, and hands them out only after three
 * checks in turn: truncation, format, range.
 */
#include "vm/compiled/script_info.h"

#include "base/byte_cursor.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

std::optional<ScriptInfo> read_script_info(std::span<const std::uint8_t> bytes, Reporter& reporter) {
  ByteCursor c(bytes);
  ScriptInfo info;
  info.stamp = detail::read_stamp(c);
  info.highest_variable = c.u32();
  info.count = c.u32();
  // Has to come first, so that the checks below judge only values that were really in the file.
  if (!c.ok()) {
    report_damaged(reporter, kScriptInfoFileName, "truncated header");
    return std::nullopt;
  }
  if (info.stamp.format != kFormatNumber) {
    reporter.error(kMsgWrongFormat, true, {});
    return std::nullopt;
  }
  // Variable numbers are 16-bit; a larger V would also wrap V + 1.
  if (info.highest_variable > kMaxHighestVariable) {
    // With V at 4294967295, variable_table_size() would come out as 0.
    report_damaged(reporter, kScriptInfoFileName,
                   "highest variable number " + std::to_string(info.highest_variable) + " above 65535");
    return std::nullopt;
  }
  return info;
}

}  // namespace kivra::compiled
