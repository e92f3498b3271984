#pragma once
// Waiting for a program the engine started (Process::start) to end.
namespace kivra::platform {

// Blocks until the process ends; its exit status, or -1 when it ended by a
// signal or is no child of ours.
int wait_for_process(int pid);

}  // namespace kivra::platform
