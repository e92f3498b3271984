// Game file names come from scripts and packs. Mapping one must never
// crash, never yield a component that climbs or splits ("..", ".", "/",
// NUL, empty), and never resolve outside the root folder.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host_files.h"

namespace {
const std::string& root() {
  // Never destroyed, so the clean-up at exit can still read it.
  static const std::string& path = *new std::string([] {
    std::string pattern = "/tmp/kvp-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    std::string sub = pattern + "/Sub";
    (void)::mkdir(sub.c_str(), 0700);
    std::atexit([] {
      (void)::rmdir((root() + "/Sub").c_str());
      (void)::rmdir(root().c_str());
    });
    return pattern;
  }());
  return path;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view name(reinterpret_cast<const char*>(data), size);
  if (auto parts = kivra::platform::map_game_path(name)) {
    for (const auto& p : *parts) {
      if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos ||
          p.find('\0') != std::string::npos)
        std::abort();
    }
  }
  kivra::platform::HostFiles files(root());
  for (auto path : {files.resolve(name), files.resolve_for_write(name)}) {
    if (path && *path != root() && path->rfind(root() + "/", 0) != 0) std::abort();
  }
  return 0;
}
