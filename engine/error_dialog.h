#pragma once
// The error dialog of windowed runs, shown through the platform's message
// boxes: the report, "終了(&X)", and in debug mode with a report file also
// "編集(&E)", which opens the script in the configured editor at the failing
// line and leaves the dialog open. The editor is a command template made
// into an argument vector (never a shell); report files that lead outside
// the game folder are refused.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/engine_reporter.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace kivra::engine {

inline constexpr int kExitButton = 1034;
inline constexpr int kEditButton = 1033;
inline constexpr std::size_t kDialogTextBytes = 2047;

// The argument vector that opens `report_file` at `line`: the template's
// words with {path} and {line} filled, or xdg-open with the path. Empty when
// the file is refused.
std::vector<std::string> editor_command(const std::string& editor_template, const std::filesystem::path& game_folder,
                                        const std::string& report_file, int line);

class MessageBoxErrorDialog final : public ErrorDialog {
public:
  MessageBoxErrorDialog(platform::MessageBoxes& boxes, platform::Process& process,
                        std::filesystem::path game_folder, std::string editor_template,
                        std::function<bool()> debug_mode);
  void show(const ErrorReport& report) override;

  std::string caption;  // code page 932

private:
  platform::MessageBoxes& boxes_;
  platform::Process& process_;
  std::filesystem::path folder_;
  std::string editor_;
  std::function<bool()> debug_mode_;
};

}  // namespace kivra::engine
