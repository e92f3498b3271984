#pragma once
// The kvpack command: create, list, extract, verify and update pack files,
// and bundle one into a one-file game. kvpack_main takes
// the arguments after the program name and writes to the given streams, so
// tests can run it without a process.
#include <ostream>
#include <string>
#include <vector>

namespace kivra::kvpack {

int kvpack_main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kivra::kvpack
