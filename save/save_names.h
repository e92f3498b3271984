#pragma once
// Save file names as scripts give them: lower-cased (ASCII letters),
// slashes turned to backslashes, at most 32 bytes (102160), no folder
// separator (102150), and ".sd" appended when missing.
#include <string>
#include <string_view>

#include "save/save_fault.h"

namespace kivra::save {

inline constexpr std::size_t max_save_name_bytes = 32;

Failure save_file_name(std::string_view script_name, std::string& out);

}  // namespace kivra::save
