#pragma once
// kve.kbn: the texts of the numbered engine messages. Only the first 256
// records are kept (the message table holds no more); texts are CP932 and
// may hold printf placeholders that a typed formatter fills.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled {

inline constexpr std::size_t kMaxMessages = 256;

struct MessageEntry {
  std::uint32_t number = 0;
  std::string text;
  bool operator==(const MessageEntry&) const = default;
};

struct MessageFile {
  FileStamp stamp;
  std::uint32_t reserved = 0;  // bytes 12-15, not interpreted
  std::vector<MessageEntry> entries;
  // The first entry with this number, or nullptr.
  const std::string* find(std::uint32_t number) const;
  bool operator==(const MessageFile&) const = default;
};

// A truncated file reports "compiled file damaged" and gives nothing. Records
// past the 256th are not read.
std::optional<MessageFile> read_message_file(std::span<const std::uint8_t> bytes, Reporter& reporter);

}  // namespace kivra::compiled
