#pragma once
// kvt_list.kbn: the script files. Each record gives a file number below the
// file count F, the source name shown in error messages, and a per-file
// value that scripts may query (kept by position, not by number).
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled {

struct ScriptFileRecord {
  std::uint32_t number = 0;
  std::string name;                         // CP932, no terminator in the file
  std::array<std::uint8_t, 16> reserved{};  // not interpreted
  std::uint32_t value = 0;
  bool operator==(const ScriptFileRecord&) const = default;
};

struct ScriptFileList {
  FileStamp stamp;
  std::vector<ScriptFileRecord> records;  // in file order
  std::uint32_t file_count() const { return static_cast<std::uint32_t>(records.size()); }
  // The source name of a file number (the last record naming it wins, as
  // when the names are filed in order); nullptr when no record names it.
  const std::string* name_of(std::uint32_t file_number) const;
  bool operator==(const ScriptFileList&) const = default;
};

// A file number not below F reports 901030.
std::optional<ScriptFileList> read_script_file_list(std::span<const std::uint8_t> bytes, Reporter& reporter);

}  // namespace kivra::compiled
