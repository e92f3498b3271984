#include "platform/zenity_message_box.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/cp932.h"

extern char** environ;

namespace kivra::platform {

namespace {

bool executable(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::vector<std::string> zenity_arguments(const MessageBoxRequest& request) {
  std::string text = cp932::to_utf8_lossy(request.text);
  // Turns CR LF line ends into plain LF.
  std::erase(text, '\r');
  std::vector<std::string> args;
  const auto names = button_labels_utf8(request);
  if (names.size() == 1) {
    args.push_back(request.icon == MessageIcon::error     ? "--error"
                   : request.icon == MessageIcon::warning ? "--warning"
                                                          : "--info");
  } else {
    args.push_back("--question");
  }
  // Joined with "=" so that a caption or text starting with dashes is not taken for an option.
  args.push_back("--title=" + cp932::to_utf8_lossy(request.caption));
  args.push_back("--text=" + text);
  args.push_back("--no-markup");
  if (names.size() == 1) {
    args.push_back("--ok-label=" + names[0]);
  } else {
    // Only our own buttons: each one prints its label, so none is ambiguous
    // with closing the box.
    args.push_back("--switch");
    for (const auto& n : names) args.push_back("--extra-button=" + n);
  }
  return args;
}

std::optional<int> zenity_answer(const MessageBoxRequest& request, int exit_code, std::string_view output) {
  const auto ids = button_ids(request);
  if (exit_code != 0 && exit_code != 1) return std::nullopt;
  if (ids.size() == 1) return ids[0];
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.remove_suffix(1);
  const auto names = button_labels_utf8(request);
  for (std::size_t i = 0; i < names.size(); ++i)
    if (output == names[i]) return ids[i];
  if (!output.empty()) return std::nullopt;  // something else answered
  return closed_answer(request);  // closed
}

std::optional<std::string> find_program(const std::string& program) {
  if (program.empty()) return std::nullopt;
  // A name with a slash is a path and is not looked up in PATH, as in a shell.
  if (program.find('/') != std::string::npos) {
    if (executable(program)) return program;
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string_view dirs = path ? path : "/usr/bin:/bin";
  while (!dirs.empty()) {
    // For "/a:/b" the first turn takes "/a" and leaves "/b"; the second finds no colon, takes the
    // rest and leaves nothing, which ends the loop.
    auto colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
    if (dir.empty()) continue;
    std::string candidate = dir + "/" + program;
    if (executable(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<int> ZenityMessageBoxes::try_show(const MessageBoxRequest& request) const {
  auto program = find_program(program_);
  if (!program) return std::nullopt;
  std::vector<std::string> strings = zenity_arguments(request);
  strings.insert(strings.begin(), *program);
  std::vector<char*> argv;
  // argv points into strings, so strings must not change or go away before the spawn; the program
  // name was inserted first for that reason.
  for (auto& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  int out[2];
  // Both pipe ends close in the child when zenity starts; the copy made on descriptor 1 does not
  // carry the flag and stays open.
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    return std::nullopt;
  }
  std::string output;
  char buffer[256];
  // The end of the output is seen only because our own write end is already closed. Reading comes
  // before waiting, since a child stuck on a full pipe would never exit.
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Past the limit the output is still read but thrown away, so the child can go on writing.
    if (output.size() < 4096) output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  // Ended by a signal, zenity gave no answer.
  if (!WIFEXITED(status)) return std::nullopt;
  return zenity_answer(request, WEXITSTATUS(status), output);
}

}  // namespace kivra::platform
