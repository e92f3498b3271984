// A game folder of several packs and update packs, from one input: pieces
// split at "KPF|", each piece's first byte naming its file (ordinary packs
// in the folder and in pac\, update1.kpf..update9.kpf in either, names the
// scan must pass over) and the rest its bytes. The folder is scanned and
// opened; when that works, every entry must read as it reads from the last
// pack, in scan order, that holds its name (each opened alone), which is
// how update packs supersede earlier entries.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "fuzz/pack_compare.h"
#include "resources/file_access.h"
#include "resources/memory_file.h"
#include "resources/notices.h"
#include "resources/pack_scan.h"
#include "resources/pack_table.h"

namespace {

using namespace kivra;
using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

constexpr std::string_view kNames[] = {
    "data.kpf",        "grp.kpf",         "pac\\se.kpf",     "pac\\bgm.kpf",    "update1.kpf",
    "update2.kpf",     "update3.kpf",     "Update4.KPF",     "update5.kpf",     "update6.kpf",
    "update7.kpf",     "update8.kpf",     "update9.kpf",     "pac\\update2.kpf", "update0.kpf",
    "update10.kpf",    "pac\\pac\\deep.kpf", "readme.txt",   "PAC\\voice.kpf",  "zz.kpf"};

class MemoryFolder : public FileAccess {
public:
  std::map<std::string, Bytes> files;

  std::optional<std::vector<FolderItem>> list(std::string_view folder) override {
    std::vector<FolderItem> items;
    const std::string prefix = folder.empty() ? "" : std::string(folder) + "\\";
    for (const auto& [path, bytes] : files) {
      if (path.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string rest = path.substr(prefix.size());
      const auto cut = rest.find('\\');
      FolderItem item{rest.substr(0, cut), cut != std::string::npos};
      if (std::none_of(items.begin(), items.end(), [&](const FolderItem& i) { return i.name == item.name; }))
        items.push_back(item);
    }
    std::reverse(items.begin(), items.end());  // the scan must not rely on the host's order
    return items;
  }
  std::unique_ptr<RandomAccessFile> open(std::string_view path) override {
    auto it = files.find(std::string(path));
    return it == files.end() ? nullptr : std::make_unique<MemoryFile>(it->second);
  }
  bool is_file(std::string_view path) override { return files.count(std::string(path)) != 0; }
};

struct Table {
  RecordingReporter reporter;
  NullNotices notices;
  PackTable table{PackSettings::defaults(), reporter, notices};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  MemoryFolder folder;
  for (std::size_t at = 0, pieces = 0; at < in.size() && pieces < 12; ++pieces) {
    std::size_t end = in.find("KPF|", at);
    if (end == std::string_view::npos) end = in.size();
    const std::string_view piece = in.substr(at, end - at);
    at = end + 4;
    if (piece.empty()) continue;
    const std::string name(kNames[static_cast<std::uint8_t>(piece[0]) % std::size(kNames)]);
    folder.files[name] = std::make_shared<const std::vector<std::uint8_t>>(piece.begin() + 1, piece.end());
  }
  RecordingReporter reporter;
  auto sources = scan_game_packs(folder, reporter);
  if (!sources) std::abort();  // a folder this small never fails the scan
  for (std::size_t k = 0; k < sources->size(); ++k) {
    const PackSource& s = (*sources)[k];
    if (k > 0 && (*sources)[k - 1].update && !s.update) std::abort();  // update packs come last
  }
  Table merged;
  if (merged.table.open(*sources) != 0) return 0;
  std::vector<std::unique_ptr<Table>> alone;
  for (const PackSource& s : *sources) {
    alone.push_back(std::make_unique<Table>());
    PackSource one = s;
    one.update = true;  // an update pack that cannot be added is skipped, as in the merged table
    if (alone.back()->table.open({one}) != 0) std::abort();  // it opened as part of the game
  }
  for (const auto& [name, read] : fuzz::read_all(merged.table)) {
    std::optional<fuzz::EntryRead> expected;
    for (auto it = alone.rbegin(); it != alone.rend() && !expected; ++it) expected = fuzz::read_named((*it)->table, name);
    if (!expected || !(*expected == read)) std::abort();
  }
  return 0;
}
