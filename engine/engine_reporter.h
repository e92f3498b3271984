#pragma once
// The engine's Reporter: looks the message text up, formats it with the
// report's typed arguments, puts the script position in front (after
// formatting, so a '%' in a file name is inert), raises the quit flag for a
// fatal report (a later non-fatal one never lowers it) and shows the error
// dialog. The dialog appears at most once per run and only a fatal report
// uses that chance up, so a recoverable warning cannot hide a later fatal
// error. Every report also goes to the report log (stderr in headless runs)
// with its number, script file and line. The dialog is shown only on the
// interface thread: a report from a background thread (the image decoder,
// the sound thread) waits for the main loop's show_pending().
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/report.h"
#include "engine/message_table.h"

namespace kivra::engine {

struct ScriptPosition {
  std::string file;  // code page 932, relative to the game folder
  int line = 1;
};

// Returns the current task's file and line, or nothing when no task runs.
using PositionSource = std::function<std::optional<ScriptPosition>()>;

struct ErrorReport {
  int number = 0;
  bool fatal = true;
  std::string text;                     // the whole report, code page 932
  std::optional<ScriptPosition> where;  // the report file and line
};

// Shows the error dialog (a message box with "終了"/"編集" in windowed runs).
class ErrorDialog {
public:
  virtual ~ErrorDialog() = default;
  virtual void show(const ErrorReport& report) = 0;
};

// Receives every report, dialog or not.
class ReportLog {
public:
  virtual ~ReportLog() = default;
  virtual void write(const ErrorReport& report) = 0;
};

class EngineReporter final : public Reporter {
public:
  // quit_requested is the engine's flag; it must outlive the reporter.
  EngineReporter(const MessageTable& table, std::atomic<bool>& quit_requested);

  void set_position_source(PositionSource source);
  void set_dialog(ErrorDialog* dialog);  // nullptr: no dialog (headless)
  void set_log(ReportLog* log);          // nullptr: not logged
  // The thread that may show the dialog; by default the constructing one.
  void set_ui_thread(std::thread::id id);

  // Shows the dialogs that background threads' reports left; call it from
  // the interface thread.
  void show_pending();

  void report(const ReportRequest& request) override;

  // The text a report would show, without any effect; used by report().
  ErrorReport build(const ReportRequest& request, const std::optional<ScriptPosition>& where) const;

  std::optional<ScriptPosition> last_position() const;
  bool dialog_shown() const { return dialog_shown_.load(); }
  bool fatal_seen() const { return fatal_seen_.load(); }
  std::uint64_t report_count() const { return reports_.load(); }

private:
  const MessageTable& table_;
  std::atomic<bool>& quit_;
  std::string prefix_;  // code page 932
  mutable std::mutex mutex_;
  PositionSource position_;
  ErrorDialog* dialog_ = nullptr;
  ReportLog* log_ = nullptr;
  std::optional<ScriptPosition> last_;
  std::thread::id ui_thread_;
  std::vector<ErrorReport> pending_;
  std::atomic<bool> dialog_shown_{false};
  std::atomic<bool> fatal_seen_{false};
  std::atomic<std::uint64_t> reports_{0};
};

}  // namespace kivra::engine
