#include "resources/file_access.h"

#include "base/cp932.h"
#include "platform/host_file.h"

namespace kivra {
namespace {

class HostRandomAccessFile : public RandomAccessFile {
public:
  explicit HostRandomAccessFile(platform::HostFile file) : file_(std::move(file)) {}
  std::uint64_t size() const override { return file_.size(); }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override { return file_.read_at(offset, out); }

private:
  platform::HostFile file_;
};

// The loader's own rule on top of the host files': no part may be empty,
// "." or "..", or hold a drive colon, even where the host files would apply it.
bool plain_game_path(std::string_view path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size();) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      std::string_view part = path.substr(start, i - start);
      if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return false;
      start = i + 1;
      ++i;
    } else {
      i += cp932::char_bytes(path, i);
    }
  }
  return true;
}

}  // namespace

std::unique_ptr<RandomAccessFile> open_host_file(const std::filesystem::path& path) {
  auto file = platform::HostFile::open(path.string());
  if (!file) return nullptr;
  return std::make_unique<HostRandomAccessFile>(std::move(*file));
}

std::optional<std::string> FolderFileAccess::host_path(std::string_view path) const {
  if (!path.empty() && !plain_game_path(path)) return std::nullopt;
  return files_.resolve(path);
}

std::optional<std::vector<FolderItem>> FolderFileAccess::list(std::string_view folder) {
  if (!folder.empty() && !plain_game_path(folder)) return std::nullopt;
  auto entries = files_.list(folder);
  if (!entries) return std::nullopt;
  std::vector<FolderItem> items;
  items.reserve(entries->size());
  for (auto& e : *entries) items.push_back({std::move(e.name), e.is_folder});
  return items;
}

std::unique_ptr<RandomAccessFile> FolderFileAccess::open(std::string_view path) {
  auto p = host_path(path);
  if (!p) return nullptr;
  return open_host_file(*p);
}

bool FolderFileAccess::is_file(std::string_view path) {
  return (path.empty() || plain_game_path(path)) && files_.size(path).has_value();
}

}  // namespace kivra
