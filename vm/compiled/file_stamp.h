#pragma once
// The first eight bytes of every compiled file: a signature the engine does
// not interpret and the format number. Readers keep both so a file printed
// and written back gives the same bytes; our writers put a fixed tag and 555.
#include <cstdint>

namespace kivra::compiled {

inline constexpr std::uint32_t kFormatNumber = 555;
// "KVBN" read as a little-endian word.
inline constexpr std::uint32_t kDefaultTag = 0x4E42564Bu;

struct FileStamp {
  std::uint32_t tag = kDefaultTag;
  std::uint32_t format = kFormatNumber;
  bool operator==(const FileStamp&) const = default;
};

}  // namespace kivra::compiled
