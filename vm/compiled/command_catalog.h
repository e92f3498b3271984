#pragma once
// kvc.kbn: the command table's data. The position of a command record is
// its command number (its handler slot); each command lists its argument
// names with the kind the argument decoder evaluates and the check code it
// applies. After the commands: the 37 texts of the C library's errno values
// and the 256-byte key map (script key number -> input key index).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled {

inline constexpr std::size_t kErrnoTextCount = 37;
inline constexpr std::size_t kKeyMapSize = 256;

// Argument kinds of the decoder.
enum ArgumentKind : std::uint8_t {
  kKindInteger = 0,  // integer expression, checked by the check code
  kKindText = 1,     // text expression
  kKindRaw = 2,      // handler receives the expression unevaluated
};

struct CommandArgument {
  std::string name;
  std::uint8_t kind = kKindInteger;
  std::uint8_t check = 0;
  bool operator==(const CommandArgument&) const = default;
};

struct CommandRecord {
  std::string name;
  std::vector<CommandArgument> arguments;  // at most 255
  bool operator==(const CommandRecord&) const = default;
};

struct CommandCatalog {
  FileStamp stamp;
  std::uint32_t reserved = 0;  // bytes 12-15, not interpreted
  std::vector<CommandRecord> commands;
  std::array<std::string, kErrnoTextCount> errno_texts;
  std::array<std::uint8_t, kKeyMapSize> key_map{};
  bool operator==(const CommandCatalog&) const = default;
};

std::optional<CommandCatalog> read_command_catalog(std::span<const std::uint8_t> bytes, Reporter& reporter);

}  // namespace kivra::compiled
