#include "platform/process.h"

#include <sched.h>
#include <spawn.h>
#include <sys/sysinfo.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/host_files.h"
#include "platform/process_wait.h"
#include "platform/single_instance.h"

extern char** environ;

namespace kivra::platform {

namespace {

std::string absolute_or(const char* value, const std::string& fallback) {
  if (value && value[0] == '/') return value;  // relative XDG values are ignored, as the rules say
  return fallback;
}

}  // namespace

// The first usable line wins. Commented, unquoted or relative entries are skipped and the search
// goes on, but a value of just $HOME ends it with nullopt, which special_folders_from turns into
// its Documents fallback.
std::optional<std::string> documents_from_user_dirs(const std::string& text, const std::string& home) {
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    auto start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    line = line.substr(start);
    const std::string key = "XDG_DOCUMENTS_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() < 2 || value.front() != '"') continue;
    auto close = value.find('"', 1);
    if (close == std::string::npos) continue;
    value = value.substr(1, close - 1);
    if (value.compare(0, 5, "$HOME") == 0) {
      std::string rest = value.substr(5);
      if (rest.empty() || rest == "/") return std::nullopt;  // "$HOME/" means the folder is disabled
      // For "$HOMEX/a" the rest is "X/a", which names a different variable, so the line is
      // skipped; "$HOME/Docs" leaves "/Docs" and is joined to home.
      if (rest.front() != '/') continue;
      return home + rest;
    }
    if (!value.empty() && value.front() == '/') return value;
  }
  return std::nullopt;
}

SpecialFolders special_folders_from(EnvLookup env, const std::string& user_dirs_file_text) {
  SpecialFolders f;
  const char* home = env("HOME");
  f.home = (home && home[0]) ? home : "/";
  while (f.home.size() > 1 && f.home.back() == '/') f.home.pop_back();
  // An empty base keeps a root home from giving "//.config"; it becomes "/.config". A home of
  // "/home/u/" has already lost its last slash and gives "/home/u/.config".
  const std::string base = f.home == "/" ? "" : f.home;
  f.data_home = absolute_or(env("XDG_DATA_HOME"), base + "/.local/share");
  f.config_home = absolute_or(env("XDG_CONFIG_HOME"), base + "/.config");
  f.documents = documents_from_user_dirs(user_dirs_file_text, base).value_or(base + "/Documents");
  f.runtime_dir = absolute_or(env("XDG_RUNTIME_DIR"), "/tmp/kivra-" + std::to_string(::getuid()));
  return f;
}

PosixProcess::PosixProcess() = default;

PosixProcess::~PosixProcess() { reap_children(); }

std::string PosixProcess::program_path() {
  if (!program_path_.empty()) return program_path_;
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  // readlink adds no terminator, so the returned count sets the string's length.
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

void PosixProcess::reap_children() {
  children_.erase(std::remove_if(children_.begin(), children_.end(),
                                 [](int pid) {
                                   int status = 0;
                                   // With WNOHANG, 0 means the child still runs and stays listed.
                                   // Its pid means it was collected just now, and -1 that it can't
                                   // be waited for, for instance because wait_for_process already
                                   // collected it; both drop the entry.
                                   return ::waitpid(pid, &status, WNOHANG) != 0;
                                 }),
                  children_.end());
}

std::optional<int> PosixProcess::start(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& working_folder) {
  reap_children();
  if (program.empty()) return std::nullopt;
  std::vector<std::string> strings;
  strings.push_back(program);
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers refer into strings, so that vector must be complete before this loop and stay
  // unchanged until the spawn call returns.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
  pid_t pid = 0;
  int rc = program.find('/') == std::string::npos
               ? ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
               : ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The spawn calls return an error number instead of -1, so any non-zero value is a failure and
  // no id is recorded.
  if (rc != 0) return std::nullopt;
  children_.push_back(pid);
  return pid;
}

int PosixProcess::wait(int pid, const std::function<bool()>& between) {
  const int status = wait_for_process(pid, between);
  // A child the wait gave up on stays one to reap later; one it reaped must
  // not be waited for again (its id may be another process's by then).
  int ignored = 0;
  if (::waitpid(pid, &ignored, WNOHANG) != 0)
    children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
  return status;
}

int run_and_wait(Process& process, const std::vector<std::string>& argv, const std::string& folder) {
  if (argv.empty()) return -1;
  auto pid = process.start(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()), folder);
  return pid ? process.wait(*pid) : -1;
}

// Only starts the new copy; this process keeps running, and ending it is up to the caller.
bool PosixProcess::restart(const std::vector<std::string>& args) {
  std::string self = program_path();
  if (self.empty()) return false;
  return start(self, args).has_value();
}

SpecialFolders PosixProcess::special_folders() {
  auto lookup = [](const char* name) -> const char* { return std::getenv(name); };
  SpecialFolders first = special_folders_from(lookup, {});
  auto text = read_host_file(first.config_home + "/user-dirs.dirs");
  SpecialFolders folders =
      text ? special_folders_from(lookup, std::string(text->begin(), text->end())) : first;
  // With the variable unset, the default lock folder, unless empty, replaces the /tmp fallback.
  if (!std::getenv("XDG_RUNTIME_DIR")) {
    std::string runtime = default_lock_folder();
    if (!runtime.empty()) folders.runtime_dir = runtime;
  }
  return folders;
}

unsigned PosixProcess::processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Counts the processors this process may run on: pinned to 2 of 8, it reports 2. The online
  // count serves only when this call gives nothing.
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<unsigned>(n) : 1u;
}

MemoryFigures PosixProcess::memory() {
  MemoryFigures m;
  struct sysinfo info{};
  if (::sysinfo(&info) != 0) return m;
  // The sysinfo figures count blocks of mem_unit bytes, so each is multiplied by it; a zero unit
  // is taken as 1.
  const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  m.total_physical = info.totalram * unit;
  m.available_physical = (info.freeram + info.bufferram) * unit;
  // The kernel's own estimate counts reclaimable caches as well.
  if (auto text = read_host_file("/proc/meminfo")) {
    std::istringstream in(std::string(text->begin(), text->end()));
    std::string key;
    std::uint64_t kb = 0;
    std::string unit_text;
    // A line "MemAvailable: 2048 kB" gives 2048 * 1024 = 2097152 bytes, capped at the physical
    // total. If the key isn't found, the sysinfo sum above stands.
    while (in >> key >> kb >> unit_text) {
      if (key == "MemAvailable:") {
        m.available_physical = std::min<std::uint64_t>(kb * 1024u, m.total_physical);
        break;
      }
    }
  }
  m.total_swap = info.totalswap * unit;
  m.free_swap = info.freeswap * unit;
  return m;
}

}  // namespace kivra::platform
