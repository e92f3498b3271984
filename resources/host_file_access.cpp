/*
 * Forwards folder listings, file opens and existence tests to files_, adapting its results to the
 * FileAccess interface.
 */
#include "resources/host_file_access.h"

namespace kivra {

std::optional<std::vector<FolderItem>> HostFileAccess::list(std::string_view folder) {
  auto entries = files_.list(folder);
  if (!entries) return std::nullopt;
  std::vector<FolderItem> items;
  items.reserve(entries->size());
  for (const auto& e : *entries) items.push_back({e.name, e.is_folder});
  return items;
}

std::unique_ptr<RandomAccessFile> HostFileAccess::open(std::string_view path) {
  // Folders give null here, in step with is_file(), which also answers false for them.
  if (files_.is_folder(path)) return nullptr;
  auto host = files_.resolve(path);
  if (!host) return nullptr;
  return open_host_file(*host);
}

bool HostFileAccess::is_file(std::string_view path) {
  return files_.exists(path) && !files_.is_folder(path);
}

}  // namespace kivra
