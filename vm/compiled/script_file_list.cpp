/*
 * Decodes the script file list from raw bytes and finds names by file number. The reader compares
 * the stated count with the bytes that are left, then takes the records one by one and gives up
 * the whole list at the first bad one. Records with the same number are all kept in file order, so
 * the lookup scans from the back to let the last one win.
 */
#include "vm/compiled/script_file_list.h"

#include "base/byte_cursor.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

const std::string* ScriptFileList::name_of(std::uint32_t file_number) const {
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    if (it->number == file_number) return &it->name;
  return nullptr;
}

std::optional<ScriptFileList> read_script_file_list(std::span<const std::uint8_t> bytes, Reporter& reporter) {
  // A record with an empty name: number 4, name length 4, reserved 16, value 4.
  constexpr std::size_t kFixedRecordBytes = 28;
  ByteCursor c(bytes);
  ScriptFileList list;
  list.stamp = detail::read_stamp(c);
  std::uint32_t count = c.u32();
  if (!c.ok()) {
    report_damaged(reporter, kScriptListFileName, "truncated header");
    return std::nullopt;
  }
  // Keeps a corrupt count from driving the reserve below: with 100 bytes left, 100 / 28 is 3, so a
  // count of 4 is refused.
  if (count > c.remaining() / kFixedRecordBytes) {
    report_damaged(reporter, kScriptListFileName, "file count larger than the file");
    return std::nullopt;
  }
  list.records.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    ScriptFileRecord r;
    r.number = c.u32();
    std::uint32_t len = c.u32();
    r.name = c.text(len);
    auto reserved = c.take(r.reserved.size());
    r.value = c.u32();
    if (!c.ok()) {
      report_damaged(reporter, kScriptListFileName, "truncated at " + detail::at_record("file record", i));
      return std::nullopt;
    }
    std::copy(reserved.begin(), reserved.end(), r.reserved.begin());
    if (r.number >= count) {
      reporter.error(kMsgFileNumberOutsideList, true, {static_cast<std::int64_t>(r.number)});
      return std::nullopt;
    }
    list.records.push_back(std::move(r));
  }
  return list;
}

}  // namespace kivra::compiled
