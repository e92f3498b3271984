#pragma once
// Runs a command line through the shell the way a player or a build script
// does, collecting its output (stdout and stderr together) and exit code.
// The built programs lie in KIVRA_BINARY_DIR, the sources in KIVRA_SOURCE_DIR.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace kivra::e2e {

struct ProgramResult {
  int exit_code = -1;
  std::string output;
};

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

inline std::string built(const char* program) { return shell_quote(std::string(KIVRA_BINARY_DIR) + "/" + program); }
inline std::string source_file(const char* path) { return shell_quote(std::string(KIVRA_SOURCE_DIR) + "/" + path); }

inline ProgramResult run_shell(const std::string& command) {
  ProgramResult r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  const int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace kivra::e2e
