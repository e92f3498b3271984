#include "platform/system_queries.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

namespace kivra::platform {

std::optional<std::uint64_t> free_bytes_for_user(const std::string& host_path) {
  std::filesystem::path p = std::filesystem::absolute(host_path);
  std::error_code ec;
  while (!std::filesystem::exists(p, ec) && p.has_parent_path() && p.parent_path() != p) p = p.parent_path();
  struct statvfs s {};
  if (statvfs(p.c_str(), &s) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(s.f_bavail) * static_cast<std::uint64_t>(s.f_frsize);
}

bool running_as_administrator() { return geteuid() == 0; }

}  // namespace kivra::platform
