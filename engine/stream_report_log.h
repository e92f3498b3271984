#pragma once
// A report log that prints each report to a stream (stderr in headless runs),
// in UTF-8, headed by its message number, script file and line.
#include <iosfwd>
#include <mutex>

#include "engine/engine_reporter.h"

namespace kivra::engine {

class StreamReportLog final : public ReportLog {
public:
  explicit StreamReportLog(std::ostream& out) : out_(out) {}
  void write(const ErrorReport& report) override;

private:
  std::ostream& out_;
  std::mutex mutex_;
};

}  // namespace kivra::engine
