#pragma once
// The debug log scripts write (debuglog.txt in the game folder). The first
// append of a run may empty the file and writes a dated header; each append
// adds one formatted line. When the log passes 10 MB a warning is appended
// and shown once per run; deleting the log starts the count afresh. Appends
// are serialised; a log that cannot be opened is skipped silently.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "base/report.h"

namespace kivra::engine {

inline constexpr std::int64_t kLogWarningBytes = 10 * 1024 * 1024;

class DebugLog {
public:
  // warn shows a text (code page 932) with `show message`; local_time gives
  // the time for the header.
  DebugLog(std::filesystem::path game_folder, std::function<void(const std::string&)> warn,
           std::function<std::tm()> local_time);

  // file_name is the game-relative name (code page 932); names that lead
  // outside the game folder are refused. Returns the bytes appended.
  std::size_t append(std::string_view file_name, bool truncate_first, std::string_view format,
                     std::span<const ReportArg> args);
  // Deletes the log and resets the size count and the once-per-run warning.
  bool remove(std::string_view file_name);

  std::int64_t total_bytes() const;

private:
  std::size_t write(const std::filesystem::path& path, const std::string& bytes);

  std::filesystem::path folder_;
  std::function<void(const std::string&)> warn_;
  std::function<std::tm()> local_time_;
  mutable std::mutex mutex_;
  bool header_written_ = false;
  bool warned_ = false;
  std::int64_t total_ = 0;
};

// The header's three lines, code page 932, each ending in a line feed.
std::string log_header(const std::tm& t);

}  // namespace kivra::engine
