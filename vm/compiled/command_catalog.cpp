/*
 * Decodes the command file in one forward pass: header, command records, error-number texts, key
 * map. The order of the reads is the file layout, so moving one shifts everything after it. Each
 * stage tests the cursor before its data is used, and the first failure is reported and gives no
 * catalog. Bytes after the key map are not looked at.
 */
#include "vm/compiled/command_catalog.h"

#include "base/byte_cursor.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/read_helpers.h"

namespace kivra::compiled {

std::optional<CommandCatalog> read_command_catalog(std::span<const std::uint8_t> bytes, Reporter& reporter) {
  ByteCursor c(bytes);
  CommandCatalog cat;
  cat.stamp = detail::read_stamp(c);
  std::uint32_t count = c.u32();
  cat.reserved = c.u32();
  if (!c.ok()) {
    report_damaged(reporter, kCommandFileName, "truncated header");
    return std::nullopt;
  }
  // A command record takes at least two bytes (empty name, zero arguments).
  if (count > c.remaining() / 2) {
    report_damaged(reporter, kCommandFileName, "command count larger than the file");
    return std::nullopt;
  }
  // The check above bounds this reservation: 100 bytes left allow at most 50 commands.
  cat.commands.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    CommandRecord cmd;
    cmd.name = c.cstr();
    std::uint8_t argc = c.u8();
    cmd.arguments.reserve(argc);
    // Testing the cursor here stops a cut-off record from adding up to 255 empty arguments before
    // the failure is reported.
    for (std::uint8_t a = 0; a < argc && c.ok(); ++a) {
      CommandArgument arg;
      arg.name = c.cstr();
      arg.kind = c.u8();
      arg.check = c.u8();
      cmd.arguments.push_back(std::move(arg));
    }
    if (!c.ok()) {
      report_damaged(reporter, kCommandFileName, "truncated at " + detail::at_record("command", i));
      return std::nullopt;
    }
    cat.commands.push_back(std::move(cmd));
  }
  for (std::size_t i = 0; i < kErrnoTextCount; ++i) cat.errno_texts[i] = c.cstr();
  if (!c.ok()) {
    report_damaged(reporter, kCommandFileName, "truncated in the error-number texts");
    return std::nullopt;
  }
  // The length must be confirmed before the copy below, which takes its size from the source.
  auto map = c.take(kKeyMapSize);
  if (!c.ok()) {
    report_damaged(reporter, kCommandFileName, "truncated in the key map");
    return std::nullopt;
  }
  std::copy(map.begin(), map.end(), cat.key_map.begin());
  return cat;
}

}  // namespace kivra::compiled
