#include "vm/compiled/file_source.h"

#include "base/cp932.h"
#include "platform/host_files.h"
#include "vm/compiled/compiled_messages.h"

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

// True when a part of the name is "..".
bool climbs(std::string_view name) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size();) {
    if (i == name.size() || name[i] == '\\' || name[i] == '/') {
      if (name.substr(start, i - start) == "..") return true;
      start = ++i;
    } else {
      i += cp932::char_bytes(name, i);
    }
  }
  return false;
}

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
  return [files = platform::HostFiles(game_folder.string()), &reporter](std::string_view name)
             -> std::optional<FileBytes> {
    // A game file never leaves its folder, not even to come back into it.
    auto path = climbs(name) ? std::nullopt : files.resolve(name);
    if (!path) {
      reporter.error(kMsgFileMissing, true, {std::string(name)});
      return std::nullopt;
    }
    auto bytes = platform::read_host_file(*path);  // nothing for a folder
    if (!bytes) {
      reporter.error(kMsgFileUnreadable, true, {std::string(name)});
      return std::nullopt;
    }
    return bytes;
  };
}

}  // namespace kivra::compiled
