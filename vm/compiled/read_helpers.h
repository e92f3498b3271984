#pragma once
// Small pieces shared by the compiled-file readers (not part of the API).
#include <string>

#include "base/byte_cursor.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled::detail {

inline FileStamp read_stamp(ByteCursor& c) {
  FileStamp s;
  s.tag = c.u32();
  s.format = c.u32();
  return s;
}

inline std::string at_record(const char* what, std::size_t index) {
  return std::string(what) + " " + std::to_string(index);
}

}  // namespace kivra::compiled::detail
