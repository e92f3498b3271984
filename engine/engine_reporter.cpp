/*
 * Turns report requests into finished texts and passes them to a log and a dialog, from whichever
 * thread calls. One mutex guards the pointers, the position callback, the last position and the
 * queue, while the flags are atomics readable without it. A dialog due on another thread is queued
 * until show_pending() runs.
 */
#include "engine/engine_reporter.h"

#include <utility>

#include "base/cp932.h"
#include "engine/message_format.h"

namespace kivra::engine {

EngineReporter::EngineReporter(const MessageTable& table, std::atomic<bool>& quit_requested)
    : table_(table),
      quit_(quit_requested),
      prefix_(cp932::from_utf8_lossy("[対象ファイル]\n%s\n\n[場所]\n%d 行目\n\n[内容]\n\n")),
      ui_thread_(std::this_thread::get_id()) {}

void EngineReporter::set_ui_thread(std::thread::id id) {
  std::lock_guard lock(mutex_);
  ui_thread_ = id;
}

void EngineReporter::show_pending() {
  std::vector<ErrorReport> pending;
  ErrorDialog* dialog = nullptr;
  {
    std::lock_guard lock(mutex_);
    // The swap empties the queue under the lock, and the dialogs then open without it. Reports
    // queued meanwhile wait for the next call.
    pending.swap(pending_);
    dialog = dialog_;
  }
  if (dialog)
    for (const auto& r : pending) dialog->show(r);
}

void EngineReporter::set_position_source(PositionSource source) {
  std::lock_guard lock(mutex_);
  position_ = std::move(source);
}
void EngineReporter::set_dialog(ErrorDialog* dialog) {
  std::lock_guard lock(mutex_);
  dialog_ = dialog;
}
void EngineReporter::set_log(ReportLog* log) {
  std::lock_guard lock(mutex_);
  log_ = log;
}

ErrorReport EngineReporter::build(const ReportRequest& request,
                                  const std::optional<ScriptPosition>& where) const {
  ErrorReport out;
  out.number = request.number;
  out.fatal = request.fatal;
  std::string body = format_message(table_.text(request.number), request.args);
  if (where) {
    const ReportArg prefix_args[] = {where->file, static_cast<std::int64_t>(where->line)};
    out.text = format_message(prefix_, prefix_args) + body;
    out.where = where;
  } else {
    out.text = std::move(body);
  }
  return out;
}

void EngineReporter::report(const ReportRequest& request) {
  std::unique_lock lock(mutex_);
  std::optional<ScriptPosition> where;
  // The callback runs with mutex_ held, so it must not call back into this reporter.
  if (request.with_position && position_) where = position_();
  ErrorReport r = build(request, where);
  // A report without a position clears the previous one.
  last_ = r.where;
  reports_.fetch_add(1);
  if (request.fatal) {
    quit_.store(true);
    fatal_seen_.store(true);
  }
  // Logging comes before the dialog decision, so suppressed and queued reports are written too.
  if (log_) log_->write(r);
  // Only a fatal report uses up the one dialog of the run.
  bool show = !dialog_shown_.load();
  // Marked even when no dialog is set or the report is only queued, so later reports are then just
  // logged.
  if (show && request.fatal) dialog_shown_.store(true);
  if (!show || !dialog_) return;
  if (std::this_thread::get_id() != ui_thread_) {
    pending_.push_back(std::move(r));
    return;
  }
  ErrorDialog* dialog = dialog_;
  lock.unlock();  // a modal dialog must not hold up other threads' reports
  dialog->show(r);
}

std::optional<ScriptPosition> EngineReporter::last_position() const {
  std::lock_guard lock(mutex_);
  return last_;
}

}  // namespace kivra::engine
