#include "platform/process_wait.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

namespace kivra::platform {

int wait_for_process(int pid) {
  if (pid <= 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace kivra::platform
