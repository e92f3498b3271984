#pragma once
// The open and run steps of the file command: what to start for a path
// and its parameter text, and the launcher that starts it. Nothing goes
// through a shell. A URL (http, https, mailto) and a document go to the
// desktop's opener; a file that is a program is started directly with the
// parameters split into an argument vector. The path is always absolute,
// so it can never be read as an option.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/confined_folders.h"
#include "platform/process.h"

namespace kivra::files {

// The program that opens documents and URLs with the desktop's choice.
inline constexpr std::string_view kDefaultDocumentOpener = "xdg-open";

struct LaunchPlan {
  std::string program;            // a host path, or a name searched in PATH (the opener)
  std::vector<std::string> args;  // after the program name
  bool operator==(const LaunchPlan&) const = default;
};

// Splits parameter text into arguments: spaces and tabs separate; double
// quotes group (two double quotes inside quotes give one); nothing else is
// special, so backslashes stay as written.
std::vector<std::string> split_parameters(std::string_view text);

// What the step starts; nullopt when the path is empty or names nothing a
// host path can stand for. `cp932_path` is the normalised path text,
// `cp932_parameters` the parameter text as the script gave it.
std::optional<LaunchPlan> plan_launch(std::string_view cp932_path, std::string_view cp932_parameters,
                                      const platform::ConfinedFolders& folders,
                                      std::string_view document_opener = kDefaultDocumentOpener);

class ProgramLauncher {
public:
  virtual ~ProgramLauncher() = default;
  // The process id, or nullopt when it could not be started.
  virtual std::optional<int> start(const LaunchPlan& plan) = 0;
  // Blocks until the process ends.
  virtual void wait(int pid) = 0;
};

// Starts programs through the platform's process service. While it waits
// it calls `between_polls` (the engine pumps window events there, so the
// window keeps answering); when that returns false (the player quit) the
// wait ends early. Without it the wait simply blocks.
class ProcessLauncher final : public ProgramLauncher {
public:
  explicit ProcessLauncher(platform::Process& process, std::function<bool()> between_polls = {})
      : process_(process), between_polls_(std::move(between_polls)) {}
  std::optional<int> start(const LaunchPlan& plan) override;
  void wait(int pid) override;

private:
  platform::Process& process_;
  std::function<bool()> between_polls_;
};

}  // namespace kivra::files
