// kvbundle: makes a one-file game by appending a pack to a copy of the engine.
//   kvbundle PROGRAM PACK -o OUTPUT [--screen-saver]
#include <iostream>
#include <string>

#include "engine/embedded_data.h"

// Exits with 0 on success or after the help text, 1 when bundling fails and 2 for a bad command
// line.
int main(int argc, char** argv) {
  std::string program, pack, out;
  bool saver = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-o" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--screen-saver") {
      saver = true;
    } else if (a == "--help" || a == "-h") {
      std::cout << "Usage: kvbundle PROGRAM PACK -o OUTPUT [--screen-saver]\n"
                   "Copies PROGRAM (the kivra engine) to OUTPUT and appends PACK, so OUTPUT runs\n"
                   "the game on its own.\n";
      return 0;
    } else if (program.empty()) {
      // Plain words fill PROGRAM first and PACK second, wherever the options stand: "a b -o c" and
      // "-o c a b" mean the same. A third plain word is an error.
      program = a;
    } else if (pack.empty()) {
      pack = a;
    } else {
      std::cerr << "kvbundle: unexpected argument " << a << "\n";
      return 2;
    }
  }
  if (program.empty() || pack.empty() || out.empty()) {
    std::cerr << "kvbundle: usage: kvbundle PROGRAM PACK -o OUTPUT [--screen-saver]\n";
    return 2;
  }
  std::string error;
  // On failure the reason comes back in error, which is printed after the program's name.
  if (!kivra::engine::bundle_game(program, pack, out, saver, error)) {
    std::cerr << "kvbundle: " << error << "\n";
    return 1;
  }
  return 0;
}
