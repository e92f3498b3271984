/*
 * Shows a report in a message box and, when editing is allowed, starts an editor on the reported
 * script and asks again. The path check and template expansion happen in editor_command(), whose
 * empty result means there is nothing to start. The message boxes and process service are held by
 * reference and must outlive the dialog.
 */
#include "engine/error_dialog.h"

#include <utility>

#include "base/cp932.h"
#include "engine/engine_settings.h"
#include "engine/game_path.h"
#include "engine/message_format.h"

namespace kivra::engine {

std::vector<std::string> editor_command(const std::string& editor_template, const std::filesystem::path& game_folder,
                                        const std::string& report_file, int line) {
  auto path = game_file_path(game_folder, report_file);
  if (!path) return {};
  const std::vector<std::pair<std::string, std::string>> values{{"path", path->string()},
                                                                {"line", std::to_string(line)}};
  // The fallback goes through the same expansion, so a path with blanks stays one argument there
  // too.
  return expand_command(editor_template.empty() ? "xdg-open {path}" : editor_template, values);
}

MessageBoxErrorDialog::MessageBoxErrorDialog(platform::MessageBoxes& boxes, platform::Process& process,
                                             std::filesystem::path game_folder, std::string editor_template,
                                             std::function<bool()> debug_mode)
    : caption(cp932::from_utf8_lossy("KIVRA Debug Info.")),
      boxes_(boxes),
      process_(process),
      folder_(std::move(game_folder)),
      editor_(std::move(editor_template)),
      debug_mode_(std::move(debug_mode)) {}

void MessageBoxErrorDialog::show(const ErrorReport& report) {
  platform::MessageBoxRequest request;
  request.caption = caption;
  request.text = cut_text(report.text, kDialogTextBytes);
  request.buttons = platform::MessageButtons::custom;
  request.icon = platform::MessageIcon::error;
  request.custom.push_back({kExitButton, cp932::from_utf8_lossy("終了(&X)")});
  // Debug mode is asked for at each show, not at construction. This test also guards the later use
  // of report.where, which is read only when can_edit is true.
  const bool can_edit = debug_mode_ && debug_mode_() && report.where;
  if (can_edit) {
    request.custom.push_back({kEditButton, cp932::from_utf8_lossy("編集(&E)")});
    request.default_button = 1;
  }
  // "終了" is the only way out; "編集" opens the editor and shows the report again.
  for (int guard = 0; guard < 1000; ++guard) {
    // Any answer but the edit button closes the dialog, and the loop bound ends it after 1000
    // rounds at the latest.
    int answer = boxes_.show(request);
    if (answer != kEditButton || !can_edit) return;
    auto argv = editor_command(editor_, folder_, report.where->file, report.where->line);
    // Also keeps argv[0] and begin() + 1 below valid.
    if (argv.empty()) continue;
    std::vector<std::string> args(argv.begin() + 1, argv.end());
    process_.start(argv[0], args, folder_.string());
  }
}

}  // namespace kivra::engine
