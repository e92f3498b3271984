#pragma once
// kvt.kbn: the highest variable number V (the variable table has V + 1
// entries) and a count scripts read as system variable 124. Variable
// numbers are 16-bit, so V above 65535 is refused.
#include <cstdint>
#include <optional>
#include <span>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled {

inline constexpr std::uint32_t kMaxHighestVariable = 65535;

struct ScriptInfo {
  FileStamp stamp;
  std::uint32_t highest_variable = 0;  // V
  std::uint32_t count = 0;             // not interpreted by the engine
  std::uint32_t variable_table_size() const { return highest_variable + 1; }
  bool operator==(const ScriptInfo&) const = default;
};

// A format number other than 555 reports 105000.
std::optional<ScriptInfo> read_script_info(std::span<const std::uint8_t> bytes, Reporter& reporter);

}  // namespace kivra::compiled
