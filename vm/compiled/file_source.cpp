/*
 * Supplies whole compiled files by name, either from a map in memory or from a folder on disk.
 * Both match names without regard to ASCII case and report their own failures as fatal before
 * giving nothing. The folder source walks the name part by part from the game folder, then reads
 * the file it arrives at.
 */
#include "vm/compiled/file_source.h"

#include "vm/compiled/compiled_messages.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace kivra::compiled {
namespace {

// Changes A-Z alone, independent of the locale. Map keys and looked-up names must both pass
// through here or they will not meet.
std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (auto& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

constexpr int kMsgFileUnreadable = 104010;  // a file that exists but cannot be read

}  // namespace

// Replaces a file stored under the same name in another case; its read count carries on.
void MemoryFileSource::put(std::string name, FileBytes bytes) { files_[lower_ascii(name)] = std::move(bytes); }

void MemoryFileSource::remove(std::string_view name) { files_.erase(lower_ascii(name)); }

std::optional<FileBytes> MemoryFileSource::read(std::string_view name) {
  std::string key = lower_ascii(name);
  // Counted before the lookup, so reads of a missing file count too.
  ++reads_[key];
  auto it = files_.find(key);
  if (it == files_.end()) {
    reporter_->error(kMsgFileMissing, true, {std::string(name)});
    return std::nullopt;
  }
  return it->second;
}

int MemoryFileSource::reads(std::string_view name) const {
  auto it = reads_.find(lower_ascii(name));
  return it == reads_.end() ? 0 : it->second;
}

FileSource folder_file_source(std::filesystem::path game_folder, Reporter& reporter) {
  // The callback owns the folder path but holds the reporter by reference, so the reporter must
  // outlive it.
  return [folder = std::move(game_folder), &reporter](std::string_view name) -> std::optional<FileBytes> {
    namespace fs = std::filesystem;
    fs::path at = folder;
    std::size_t i = 0;
    // For the 13-byte "kvbin\kvc.kbn", i goes 0, 6, 14. Stepping past the size after the last part
    // is what ends the loop.
    while (i <= name.size()) {
      std::size_t j = name.find_first_of("\\/", i);
      if (j == std::string_view::npos) j = name.size();
      std::string part(name.substr(i, j - i));
      i = j + 1;
      // Doubled, leading and trailing separators produce empty parts, which are skipped.
      if (part.empty() || part == ".") continue;
      if (part == "..") {  // a game file never leaves its folder
        reporter.error(kMsgFileMissing, true, {std::string(name)});
        return std::nullopt;
      }
      std::error_code ec;
      // An exact spelling wins over one that differs in case, and saves listing the folder.
      fs::path exact = at / part;
      if (fs::exists(exact, ec)) {
        at = exact;
        continue;
      }
      std::string want = lower_ascii(part);
      bool found = false;
      // A folder that cannot be listed yields no entries through the error code, so the file is
      // reported as missing. If several entries differ by case alone, the first one listed is
      // taken.
      for (const auto& entry : fs::directory_iterator(at, ec)) {
        if (lower_ascii(entry.path().filename().string()) == want) {
          at = entry.path();
          found = true;
          break;
        }
      }
      if (!found) {
        reporter.error(kMsgFileMissing, true, {std::string(name)});
        return std::nullopt;
      }
    }
    std::ifstream in(at, std::ios::binary);
    // An empty name leaves the path at the game folder itself, and some platforms open a folder as
    // a stream, hence the directory test.
    if (!in || std::filesystem::is_directory(at)) {
      reporter.error(kMsgFileUnreadable, true, {std::string(name)});
      return std::nullopt;
    }
    FileBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      reporter.error(kMsgFileUnreadable, true, {std::string(name)});
      return std::nullopt;
    }
    return bytes;
  };
}

}  // namespace kivra::compiled
