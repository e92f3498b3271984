#pragma once
// The seam through which every subsystem reports an error by message number.
// The engine shell implements it (message table, script-position prefix,
// dialog, quit flag); tests use RecordingReporter. Arguments are typed, so a
// message text from a data file can never read an argument that is not there.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace kivra {

// One argument of a message: an integer (filled into %d/%x/%u...) or a text
// in code page 932 (filled into %s).
using ReportArg = std::variant<std::int64_t, std::string>;

struct ReportRequest {
  int number = 0;              // six-digit message number
  bool fatal = true;           // the engine ends after the report
  bool with_position = true;   // prefix with the current script file and line
  std::vector<ReportArg> args;
};

class Reporter {
public:
  virtual ~Reporter() = default;
  virtual void report(const ReportRequest& request) = 0;

  // The four report operations.
  void error(int number, bool fatal, std::initializer_list<ReportArg> args) {
    report({number, fatal, true, args});
  }
  void error_plain(int number, bool fatal, std::initializer_list<ReportArg> args) {
    report({number, fatal, false, args});
  }
  void simple(int number, bool fatal) { report({number, fatal, true, {}}); }
  void simple_plain(int number, bool fatal) { report({number, fatal, false, {}}); }
};

// Keeps every request; quit() is the or of the fatal flags seen.
class RecordingReporter : public Reporter {
public:
  void report(const ReportRequest& request) override {
    requests.push_back(request);
    quit = quit || request.fatal;
  }
  bool has(int number) const {
    for (const auto& r : requests)
      if (r.number == number) return true;
    return false;
  }
  std::vector<ReportRequest> requests;
  bool quit = false;
};

}  // namespace kivra
