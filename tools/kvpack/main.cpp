/*
 * Passes the arguments after the program name and the standard streams to kvpack_main, whose
 * result becomes the exit code.
 */
#include "tools/kvpack/kvpack_cli.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return kivra::kvpack::kvpack_main(args, std::cout, std::cerr);
}
