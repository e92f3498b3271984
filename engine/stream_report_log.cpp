/*
 * Formats each report completely under one lock, so reports from several threads do not
 * interleave, and flushes it at once.
 */
#include "engine/stream_report_log.h"

#include <ostream>

#include "base/cp932.h"

namespace kivra::engine {

void StreamReportLog::write(const ErrorReport& r) {
  std::lock_guard lock(mutex_);
  out_ << "kivra: " << (r.fatal ? "error" : "warning") << ' ' << r.number;
  if (r.where)
    out_ << " in " << cp932::to_utf8_lossy(r.where->file) << " line " << r.where->line;
  out_ << ":\n";
  std::string text = cp932::to_utf8_lossy(r.text);
  std::size_t start = 0;
  // With <= an empty text still prints one line, and a text ending in a newline prints a last
  // empty one.
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out_ << "  " << text.substr(start, end - start) << '\n';
    start = end + 1;
  }
  out_.flush();
}

}  // namespace kivra::engine
