#pragma once
// What a failed save step tells the command: a numbered report (through the
// machine's reporter, with the script position) or a plain message box with
// an empty caption. The save units never report themselves, so each can be
// run on outside bytes (tests, the fuzz target) without a machine.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/report.h"

namespace kivra::save {

struct Fault {
  enum class Kind : std::uint8_t { report, box };
  Kind kind = Kind::report;
  int code = 0;                 // report: the message number
  std::vector<ReportArg> args;  // report: its arguments
  bool fatal = true;            // report: the engine ends after it
  std::string text;             // box: the text, code page 932 (a report may carry one, shown first)

  static Fault report(int code, std::vector<ReportArg> args = {}) {
    Fault f;
    f.code = code;
    f.args = std::move(args);
    return f;
  }
  static Fault box(std::string cp932_text) {
    Fault f;
    f.kind = Kind::box;
    f.text = std::move(cp932_text);
    return f;
  }
};

// Empty when the step succeeded.
using Failure = std::optional<Fault>;

}  // namespace kivra::save
