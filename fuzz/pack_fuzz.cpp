// Any bytes taken as a pack file: opening, looking up every entry, reading
// it (inflate, checksum, repair) and listing names must never misbehave.
#include "base/report.h"
#include "resources/memory_file.h"
#include "resources/notices.h"
#include "resources/pack_table.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  kivra::RecordingReporter reporter;
  kivra::NullNotices notices;
  kivra::PackTable table(kivra::PackSettings::defaults(), reporter, notices);
  kivra::PackSource source;
  source.path = ".\\fuzz.kpf";
  source.open = [bytes] { return std::make_unique<kivra::MemoryFile>(bytes); };
  if (table.open({source}) != 0) return 0;
  for (std::size_t i = 0; i < table.entry_count() && i < 64; ++i) {
    std::string name(table.entry_name(i));
    kivra::PackHit hit;
    if (table.lookup(name, hit) != 2) continue;
    std::vector<std::uint8_t> out;
    int r = table.read_entry(hit, name, out);
    if (r != 0 && !out.empty()) std::abort();  // a failed read hands back nothing
  }
  std::vector<std::string> names;
  table.list_names("a", names);
  return 0;
}
