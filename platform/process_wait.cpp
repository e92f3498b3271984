/*
 * Collects a child's exit status, either by blocking in waitpid or by polling it with a callback
 * between tries; without a callback the polling form blocks too.
 */
#include "platform/process_wait.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace kivra::platform {
namespace {

int exit_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

int wait_for_process(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return exit_status(status);
}

int wait_for_process(int pid, const std::function<bool()>& between, int poll_ms) {
  if (!between) return wait_for_process(pid);
  if (pid <= 0) return -1;
  for (;;) {
    int status = 0;
    const pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) return exit_status(status);
    if (r < 0 && errno != EINTR) return -1;
    // Reached only while the child hasn't been collected; stopping here leaves it running, and its
    // status can still be fetched later.
    if (!between()) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
}

}  // namespace kivra::platform
