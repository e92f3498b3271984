#pragma once
// The engine's own process and the programs it starts. Programs are always
// started with an argument vector (posix_spawn), never through a shell, so
// names from game data cannot change what runs. Special folders follow the
// XDG base-directory rules.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kivra::platform {

struct SpecialFolders {
  std::string home;         // $HOME
  std::string data_home;    // $XDG_DATA_HOME or ~/.local/share
  std::string config_home;  // $XDG_CONFIG_HOME or ~/.config
  std::string documents;    // XDG_DOCUMENTS_DIR of user-dirs.dirs, else ~/Documents
  std::string runtime_dir;  // $XDG_RUNTIME_DIR, else /tmp/kivra-<uid>
};

struct MemoryFigures {
  std::uint64_t total_physical = 0;
  std::uint64_t available_physical = 0;
  std::uint64_t total_swap = 0;
  std::uint64_t free_swap = 0;
};

class Process {
public:
  virtual ~Process() = default;
  // The running program's path (/proc/self/exe unless overridden).
  virtual std::string program_path() = 0;
  virtual void set_program_path(std::string path) = 0;
  // Starts `program` (searched in PATH when it has no "/") with args
  // (args[0] is NOT the program name; it is added). Returns the process id,
  // or nullopt when it could not be started. The child is not waited for.
  virtual std::optional<int> start(const std::string& program, const std::vector<std::string>& args,
                                   const std::string& working_folder = {}) = 0;
  // Waits for a program start() started to end: its exit status, or -1 when
  // it ended by a signal or is no child of ours. While it runs `between` is
  // called about every 10 ms (so the window keeps answering); the wait stops
  // early, with -1, when it returns false.
  virtual int wait(int pid, const std::function<bool()>& between = {}) = 0;
  // Starts the program again with the given arguments (after our locks are
  // released); true when the new process was started.
  virtual bool restart(const std::vector<std::string>& args) = 0;
  virtual SpecialFolders special_folders() = 0;
  virtual unsigned processor_count() = 0;
  virtual MemoryFigures memory() = 0;
};

// The real one.
class PosixProcess : public Process {
public:
  PosixProcess();
  ~PosixProcess() override;
  std::string program_path() override;
  void set_program_path(std::string path) override { program_path_ = std::move(path); }
  std::optional<int> start(const std::string& program, const std::vector<std::string>& args,
                           const std::string& working_folder = {}) override;
  int wait(int pid, const std::function<bool()>& between = {}) override;
  bool restart(const std::vector<std::string>& args) override;
  SpecialFolders special_folders() override;
  unsigned processor_count() override;
  MemoryFigures memory() override;

private:
  void reap_children();
  std::string program_path_;
  std::vector<int> children_;
};

// Starts argv[0] with the rest of argv in `folder` and waits for it: its
// exit status, or -1 when it could not be started or ended by a signal.
int run_and_wait(Process& process, const std::vector<std::string>& argv, const std::string& folder);

// Pure pieces, exposed for tests. `env` looks up a variable (nullptr = unset).
using EnvLookup = const char* (*)(const char*);
SpecialFolders special_folders_from(EnvLookup env, const std::string& user_dirs_file_text);
// Reads the XDG_DOCUMENTS_DIR line of user-dirs.dirs text ("$HOME/..." expanded).
std::optional<std::string> documents_from_user_dirs(const std::string& text, const std::string& home);

}  // namespace kivra::platform
