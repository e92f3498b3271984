#pragma once
// Two questions scripts ask of the machine: the bytes free for the user on
// the file system holding a path (asked of its nearest existing folder, so
// a path still to be made answers too), and whether the engine runs with
// administrator rights (the effective user is root).
#include <cstdint>
#include <optional>
#include <string>

namespace kivra::platform {

std::optional<std::uint64_t> free_bytes_for_user(const std::string& host_path);
bool running_as_administrator();

}  // namespace kivra::platform
