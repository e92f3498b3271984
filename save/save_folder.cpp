#include "save/save_folder.h"

#include <filesystem>
#include <system_error>

#include "base/cp932.h"
#include "platform/host_files.h"

namespace kivra::save {

std::optional<std::string> SaveFolder::host_path(std::string_view cp932_name) const {
  if (root_.empty() || cp932_name.empty()) return std::nullopt;
  auto utf8 = cp932::to_utf8(cp932_name);
  if (!utf8 || utf8->find('/') != std::string::npos || *utf8 == "." || *utf8 == "..") return std::nullopt;
  std::string path = root_;
  if (path.back() != '/') path += '/';
  return path + *utf8;
}

std::optional<std::vector<std::uint8_t>> SaveFolder::read(std::string_view cp932_name) const {
  auto path = host_path(cp932_name);
  if (!path) return std::nullopt;
  return platform::read_host_file(*path);
}

bool SaveFolder::write(std::string_view cp932_name, std::span<const std::uint8_t> bytes) {
  auto path = host_path(cp932_name);
  if (!path) return false;
  std::error_code error;
  std::filesystem::create_directories(root_, error);
  if (error) return false;
  return platform::write_file_atomic(*path, bytes, before_rename_);
}

}  // namespace kivra::save
