// Any bytes taken as a one-file game: the program file's trailer and block
// are inspected, and when they point at a pack, the pack is opened there,
// at a base past the program's own bytes. The table at that base must be
// the table of the same bytes cut out and opened at base 0: same result,
// same entries, same reads (inflate, checksum, repair), same listing.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/report.h"
#include "engine/embedded_data.h"
#include "fuzz/pack_compare.h"
#include "resources/memory_file.h"
#include "resources/notices.h"
#include "resources/pack_table.h"

namespace {

using namespace kivra;

struct Opened {
  RecordingReporter reporter;
  NullNotices notices;
  PackTable table{PackSettings::defaults(), reporter, notices};
  int result;
  Opened(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint64_t base) {
    PackSource source;
    source.path = ".\\game.exe";
    source.open = [bytes] { return std::make_unique<MemoryFile>(bytes); };
    source.base = base;
    result = table.open({source});
    table.set_packaged(true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream program(std::string(reinterpret_cast<const char*>(data), size));
  const engine::EmbeddedData found = engine::inspect_embedded_data(program, size);
  (void)engine::describe(found.status);
  if (found.status != engine::EmbeddedStatus::present) return 0;
  if (found.pack_offset >= size || found.block_offset + engine::kBlockSize > size) std::abort();
  auto whole = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  auto cut = std::make_shared<const std::vector<std::uint8_t>>(data + found.pack_offset, data + size);
  Opened at_base(whole, found.pack_offset), alone(cut, 0);
  if (at_base.result != alone.result) std::abort();
  if (at_base.result != 0) return 0;
  if (at_base.table.entry_count() != alone.table.entry_count()) std::abort();
  if (fuzz::read_all(at_base.table) != fuzz::read_all(alone.table)) std::abort();
  std::vector<std::string> a, b;
  at_base.table.list_names("", a);
  alone.table.list_names("", b);
  if (a != b) std::abort();
  return 0;
}
