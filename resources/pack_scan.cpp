/*
 * Builds the list of packs to open and hands it to the pack table. scan_game_packs walks a growing
 * list of folders, starting at the game folder, and collects ordinary packs as it meets them while
 * numbered updates wait in slots until the end. A PackSource holds a function that opens the file,
 * so the scan itself opens no pack. open_game_packs chooses between this scan and the single
 * embedded pack.
 */
#include "resources/pack_scan.h"

#include "base/cp932.h"
#include "resources/game_names.h"

#include <algorithm>
#include <array>

namespace kivra {
namespace {

constexpr std::size_t kMaxFolders = 1000;
constexpr int kMaxScanDepth = 1;
constexpr int kMaxFolderDepth = 32;

struct Folder {
  std::string path;  // game path, "" for the game folder
  int depth;
};

// The game folder's empty path adds no separator: "a.kpf" stays as it is, while "pac" gives
// "pac\a.kpf".
std::string join(std::string_view folder, std::string_view name) {
  return folder.empty() ? std::string(name) : std::string(folder) + "\\" + std::string(name);
}

// 1..9 for update1.kpf..update9.kpf, else 0.
int update_slot(std::string_view name) {
  if (name.size() != 11 || !names_equal(name.substr(0, 6), "update") ||
      !names_equal(name.substr(7), ".kpf"))
    return 0;
  // The length of 11 is 6 for "update", 1 for the digit and 4 for ".kpf". "update0.kpf" and
  // "update12.kpf" give 0 and are added as ordinary packs.
  char d = name[6];
  return (d >= '1' && d <= '9') ? d - '0' : 0;
}

PackSource folder_source(FileAccess& files, const std::string& path, bool update) {
  PackSource s;
  s.path = normalise_name(".\\" + path);
  // path is copied into the function but files is held by reference, so files must live as long as
  // the source can be opened.
  s.open = [&files, path] { return files.open(path); };
  s.update = update;
  return s;
}

}  // namespace

std::optional<std::vector<PackSource>> scan_game_packs(FileAccess& files, Reporter& reporter) {
  std::vector<Folder> work{{"", 1}};
  std::vector<PackSource> packs;
  // The digit is the index, so slot 0 stays empty. When an update number occurs twice, the one met
  // later replaces the earlier: "pac" is visited after the game folder, so its update1.kpf wins.
  std::array<std::optional<PackSource>, 10> updates;
  for (std::size_t f = 0; f < work.size(); ++f) {
    // Copied, because push_back below may reallocate work and leave a reference dangling; the loop
    // counts by index for the same reason.
    Folder folder = work[f];
    auto items = files.list(folder.path);
    // A folder that cannot be listed is skipped and does not fail the scan.
    if (!items) continue;
    std::sort(items->begin(), items->end(),
              [](const FolderItem& a, const FolderItem& b) { return a.name < b.name; });
    for (const auto& item : *items) {
      if (item.name == "." || item.name == "..") continue;
      std::string path = join(folder.path, item.name);
      if (item.is_folder) {
        // The game folder has depth 1 and its "pac" depth 2, so a "pac" inside "pac" is not
        // entered.
        if (!names_equal(item.name, "pac") || folder.depth > kMaxScanDepth) continue;
        if (work.size() >= kMaxFolders) {
          reporter.simple(104110, true);
          return std::nullopt;
        }
        if (folder.depth >= kMaxFolderDepth) {
          reporter.simple(104111, true);
          return std::nullopt;
        }
        work.push_back({path, folder.depth + 1});
        continue;
      }
      if (item.name.size() < 4 || !names_equal(item.name.substr(item.name.size() - 4), ".kpf"))
        continue;
      if (int slot = update_slot(item.name)) {
        updates[slot] = folder_source(files, path, true);
      } else {
        packs.push_back(folder_source(files, path, false));
      }
    }
  }
  for (auto& u : updates)
    if (u) packs.push_back(std::move(*u));
  return packs;
}

PackSource embedded_pack_source(const std::filesystem::path& program_file, std::uint64_t base) {
  PackSource s;
  s.path = cp932::from_utf8_lossy(program_file.string());
  // Opens by the original host path, since the code page 932 form in s.path may have lost
  // characters.
  s.open = [program_file] { return open_host_file(program_file); };
  s.base = base;
  return s;
}

PackSource host_pack_source(const std::filesystem::path& pack_file) {
  PackSource s = embedded_pack_source(pack_file, 0);
  return s;
}

int open_game_packs(PackTable& table, FileAccess& files, Reporter& reporter,
                    const std::optional<std::filesystem::path>& program_file,
                    std::optional<std::uint64_t> embedded_base) {
  // Both values are needed; with only one of them the folders are scanned. Packaged mode is set
  // even when opening fails, and the loader reads it to choose its loose-file option.
  if (program_file && embedded_base) {
    int r = table.open({embedded_pack_source(*program_file, *embedded_base)});
    table.set_packaged(true);
    return r;
  }
  auto sources = scan_game_packs(files, reporter);
  if (!sources) return -1;
  return table.open(*sources);
}

}  // namespace kivra
