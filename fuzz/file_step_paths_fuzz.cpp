// Names and parameter texts of the file command come from scripts, and so
// from whatever a player typed or a save file held. Mapping a name must
// never crash; a writable result must lie under the game folder; what the
// open/run step starts must never begin with "-" and never hold a NUL.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "files/shell_launch.h"
#include "platform/confined_folders.h"

namespace {
const std::string& root() {
  // Never destroyed, so the clean-up at exit can still read it.
  static const std::string& path = *new std::string([] {
    std::string pattern = "/tmp/kvw-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    (void)::mkdir((pattern + "/Game").c_str(), 0700);
    (void)::mkdir((pattern + "/Game/Save").c_str(), 0700);
    std::atexit([] {
      (void)::rmdir((root() + "/Game/Save").c_str());
      (void)::rmdir((root() + "/Game").c_str());
      (void)::rmdir(root().c_str());
    });
    return pattern;
  }());
  return path;
}

bool under(const std::string& path, const std::string& folder) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

void check_plan(const std::optional<kivra::files::LaunchPlan>& plan) {
  if (!plan) return;
  if (plan->program.empty() || plan->program[0] == '-') std::abort();
  if (plan->program != "xdg-open") return;
  if (plan->args.size() != 1 || plan->args[0].empty() || plan->args[0][0] == '-') std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // Name, then parameters after the first 0x01 byte.
  auto cut = input.find('\x01');
  std::string_view name = input.substr(0, cut);
  std::string_view parameters = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  const std::string game = root() + "/Game";
  kivra::platform::ConfinedFolders folders(game);
  if (auto host = folders.host_path(name)) {
    if (host->empty() || (*host)[0] != '/' || host->find('\0') != std::string::npos) std::abort();
  }
  if (auto host = folders.writable_path(name)) {
    if (!under(std::filesystem::path(*host).lexically_normal().string(), game)) std::abort();
  }
  check_plan(kivra::files::plan_launch(name, parameters, folders));
  for (const auto& a : kivra::files::split_parameters(parameters)) {
    if (a.find('\0') != std::string::npos && parameters.find('\0') == std::string_view::npos) std::abort();
  }
  return 0;
}
