#pragma once
// Runs a program with an argument vector (never a shell) in a folder and
// waits for it: the development compile command before start-up.
#include <string>
#include <vector>

namespace kivra::engine {

// Exit status of the program, or -1 when it could not be started or was
// ended by a signal.
int run_command_and_wait(const std::vector<std::string>& argv, const std::string& folder);

}  // namespace kivra::engine
