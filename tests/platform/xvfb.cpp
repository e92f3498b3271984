#include "tests/platform/xvfb.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

extern char** environ;

// SDL opens the X extension and GL libraries itself and closes them at
// SDL_Quit; what they keep for the whole process would then show as leaks
// of unknown origin. Keeping them loaded lets the leak checker see that
// those blocks are still referenced; D-Bus keeps a cache on purpose.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

namespace kivra::platform::testing {

namespace {
void pin_display_libraries() {
  for (const char* name : {"libXcursor.so.1", "libXi.so.6", "libXrandr.so.2", "libXss.so.1", "libXext.so.6",
                           "libXfixes.so.3", "libxkbcommon.so.0", "libXrender.so.1", "libXinerama.so.1",
                           "libGL.so.1", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    ::dlopen(name, RTLD_NOW | RTLD_NODELETE);
}
}  // namespace

Xvfb::Xvfb() {
  pin_display_libraries();
  int fds[2];
  if (::pipe(fds) != 0) return;
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset",
                                   "-screen", "0", "1024x768x24"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    return;
  }
  pid_ = pid;
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (::poll(&p, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Xvfb::use() const {
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "x11", 1);
  // The software renderer reads back exactly and needs no GPU.
  ::setenv("SDL_RENDER_DRIVER", "software", 1);
  // A machine without a sound card would stop the engine at the sound
  // system's box, which nobody answers here.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace kivra::platform::testing
