#pragma once
// A Process that starts nothing: starts, waits and restarts are recorded for
// tests and answered with made-up process ids and a set exit status; special folders and figures are
// fixed unless set.
#include "platform/process.h"

namespace kivra::platform {

class RecordingProcess final : public Process {
public:
  struct Started {
    std::string program;
    std::vector<std::string> args;
    std::string working_folder;
  };

  std::string program_path() override { return program_path_; }
  void set_program_path(std::string path) override { program_path_ = std::move(path); }
  std::optional<int> start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& working_folder = {}) override {
    started.push_back({program, args, working_folder});
    if (fail_starts) return std::nullopt;
    return next_pid++;
  }
  int wait(int pid, const std::function<bool()>& between = {}) override {
    waited.push_back(pid);
    if (between) between();
    return exit_status;
  }
  bool restart(const std::vector<std::string>& args) override {
    restarts.push_back(args);
    return !fail_starts;
  }
  SpecialFolders special_folders() override { return folders; }
  unsigned processor_count() override { return processors; }
  MemoryFigures memory() override { return memory_figures; }

  std::vector<Started> started;
  std::vector<std::vector<std::string>> restarts;
  std::vector<int> waited;
  int exit_status = 0;  // what every wait answers
  bool fail_starts = false;
  int next_pid = 1000;
  SpecialFolders folders{"/home/player", "/home/player/.local/share", "/home/player/.config",
                         "/home/player/Documents", "/tmp"};
  unsigned processors = 4;
  // 8ull << 30 is 8589934592; the ull suffix matters, since the shift would overflow a 32-bit int.
  MemoryFigures memory_figures{8ull << 30, 4ull << 30, 0, 0};

private:
  std::string program_path_ = "/opt/game/kivra";
};

}  // namespace kivra::platform
