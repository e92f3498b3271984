#pragma once
// Waiting for a program the engine started (Process::start) to end.
#include <functional>

namespace kivra::platform {

// Blocks until the process ends; its exit status, or -1 when it ended by a
// signal or is no child of ours.
int wait_for_process(int pid);

// The same, calling `between` about every `poll_ms` while the process runs
// (so the window keeps answering); stops waiting early, with -1, when it
// returns false.
int wait_for_process(int pid, const std::function<bool()>& between, int poll_ms = 10);

}  // namespace kivra::platform
