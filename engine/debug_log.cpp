/*
 * Appends formatted lines to log files in the game folder and keeps one byte count for all of
 * them. The first append also writes a header, after removing the old file if asked; when the
 * count reaches the limit, a notice goes to the file and to the warning callback. One mutex guards
 * the flags, the count and the file work, so lines from several threads do not mix.
 */
#include "engine/debug_log.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "base/cp932.h"
#include "engine/game_path.h"
#include "engine/message_format.h"

namespace kivra::engine {

std::string log_header(const std::tm& t) {
  std::string rule = "//" + std::string(76, '-') + "\n";
  char line[96];
  std::snprintf(line, sizeof line, "time=%02d:%02d:%02d\n", t.tm_hour, t.tm_min, t.tm_sec);
  char date[32];
  // tm_year counts from 1900 and tm_mon from 0: 124 and 2 print as "24/03".
  std::snprintf(date, sizeof date, "%02d/%02d/%02d ", (t.tm_year + 1900) % 100, t.tm_mon + 1, t.tm_mday);
  return rule + cp932::from_utf8_lossy("//■") + date + line + rule;
}

DebugLog::DebugLog(std::filesystem::path game_folder, std::function<void(const std::string&)> warn,
                   std::function<std::tm()> local_time)
    : folder_(std::move(game_folder)), warn_(std::move(warn)), local_time_(std::move(local_time)) {}

std::size_t DebugLog::write(const std::filesystem::path& path, const std::string& bytes) {
  // Binary mode keeps "\n" one byte on every platform, so the returned size matches what the file
  // gains.
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return 0;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return out ? bytes.size() : 0;
}

std::size_t DebugLog::append(std::string_view file_name, bool truncate_first, std::string_view format,
                             std::span<const ReportArg> args) {
  auto path = game_file_path(folder_, file_name);
  if (!path) return 0;
  std::lock_guard lock(mutex_);
  std::size_t written = 0;
  // The flag belongs to the log object, not to a file name: later appends to another file neither
  // truncate it nor give it a header.
  if (!header_written_) {
    header_written_ = true;
    if (truncate_first) {
      std::error_code ec;
      std::filesystem::remove(*path, ec);
    }
    written += write(*path, log_header(local_time_()));
  }
  written += write(*path, format_message(format, args) + "\n");
  total_ += static_cast<std::int64_t>(written);
  if (kLogWarningBytes - total_ <= 0 && !warned_) {
    // Once per run: a box for every line past the limit would stop the game.
    warned_ = true;
    const ReportArg name[] = {std::string(file_name)};
    std::string text = format_message(
        cp932::from_utf8_lossy("log が 10MB を超えました。\n\nこのまま続けていくと動作が遅くなっていく可能性があります。"
                               "\n\n\t\t\t\t\t\t\t\t\t%s を削除していただくか、\n別の場所に待避させてください。"),
        name);
    std::size_t n = write(*path, text + "\n");
    total_ += static_cast<std::int64_t>(n);
    written += n;
    // Runs with the mutex held, so the callback must not wait for a thread that is logging.
    if (warn_) warn_(text);
  }
  return written;
}

bool DebugLog::remove(std::string_view file_name) {
  auto path = game_file_path(folder_, file_name);
  if (!path) return false;
  std::lock_guard lock(mutex_);
  std::error_code ec;
  bool removed = std::filesystem::remove(*path, ec);
  // The count and the warning start afresh even when no file was removed; header_written_ stays
  // set, so the next file begins without a header.
  total_ = 0;
  warned_ = false;
  return removed;
}

std::int64_t DebugLog::total_bytes() const {
  std::lock_guard lock(mutex_);
  return total_;
}

}  // namespace kivra::engine
