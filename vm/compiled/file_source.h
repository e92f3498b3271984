#pragma once
// How the script system obtains a compiled file: a callback that returns the
// whole file or nothing. A source that fails reports why itself (missing,
// unreadable), so the script system only stops. The resource loader becomes
// the engine's source; tests use MemoryFileSource, tools folder_file_source.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"

namespace kivra::compiled {

using FileBytes = std::vector<std::uint8_t>;
using FileSource = std::function<std::optional<FileBytes>(std::string_view name)>;

// Files held in memory by their game file name ("kvbin\\kvc.kbn"); a name
// looked up without regard to ASCII case. Counts the reads of each name. A
// missing file reports 104060 with its name.
class MemoryFileSource {
public:
  explicit MemoryFileSource(Reporter& reporter) : reporter_(&reporter) {}
  void put(std::string name, FileBytes bytes);
  void remove(std::string_view name);
  std::optional<FileBytes> read(std::string_view name);
  int reads(std::string_view name) const;
  // A FileSource reading through this object (which must outlive it).
  FileSource source() {
    return [this](std::string_view n) { return read(n); };
  }

private:
  Reporter* reporter_;
  std::map<std::string, FileBytes> files_;   // keys in lower case
  std::map<std::string, int> reads_;
};

// Loose files under a game folder, through the platform's host files:
// backslashes become folder separators and each part of the name is matched
// without regard to ASCII case. A missing file (or a name with a ".." part)
// reports 104060 with its name.
FileSource folder_file_source(std::filesystem::path game_folder, Reporter& reporter);

}  // namespace kivra::compiled
