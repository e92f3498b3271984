/*
 * Turns game paths into host paths and serves positioned reads from the files found there. list,
 * open and is_file of FolderFileAccess all start at host_path, which splits the name, refuses
 * forbidden parts and walks down from root_ one component at a time. open then goes through
 * open_host_file, whose PosixFile owns the descriptor until it is destroyed.
 */
#include "resources/file_access.h"

#include "base/cp932.h"
#include "resources/game_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace kivra {
namespace {

class PosixFile : public RandomAccessFile {
public:
  PosixFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  ~PosixFile() override { ::close(fd_); }
  // A copy would close the same descriptor twice.
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

  std::uint64_t size() const override { return size_; }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Testing offset first keeps the subtraction from wrapping. With size 100, offset 10 and a
    // 95-byte span, 95 > 90 refuses the read.
    if (offset > size_ || out.size() > size_ - offset) return false;
    std::size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      // Zero means the file ended early, as when it shrank after size_ was taken; retrying would
      // loop forever.
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

private:
  int fd_;
  std::uint64_t size_;
};

std::string host_name(std::string_view cp932_name) {
  if (auto u = cp932::to_utf8(cp932_name)) return *u;
  return std::string(cp932_name);
}

std::vector<std::string_view> split_game_path(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // i runs up to path.size() so that the last part is pushed too: "a\b" gives "a" and "b". A
  // leading separator gives an empty first part, which host_path refuses.
  for (std::size_t i = 0; i <= path.size();) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
      ++i;
    } else {
      // Stepping by whole characters keeps a trail byte 0x5C from being taken for a separator.
      i += cp932::char_bytes(path, i);
    }
  }
  return parts;
}

}  // namespace

std::unique_ptr<RandomAccessFile> open_host_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  // open succeeds on a folder when only reading is asked for, so the file type has to be tested.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFile>(fd, static_cast<std::uint64_t>(st.st_size));
}

std::optional<std::filesystem::path> FolderFileAccess::host_path(std::string_view path) const {
  std::filesystem::path at = root_;
  if (path.empty()) return at;
  for (std::string_view part : split_game_path(path)) {
    if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos)
      return std::nullopt;
    std::string want = host_name(part);
    std::error_code ec;
    if (std::filesystem::exists(at / want, ec)) {
      at /= want;
      continue;
    }
    // Games ask for "bg01.png" when the file is "BG01.PNG". Of several
    // names that differ only in case the bytewise first is taken, so the
    // choice does not follow the folder's arbitrary order.
    std::optional<std::string> match;
    for (const auto& item : std::filesystem::directory_iterator(at, ec)) {
      auto name = item.path().filename().string();
      auto cp = cp932::from_utf8(name);
      // "BG01.PNG" beats "Bg01.png", since 'G' (0x47) sorts before 'g' (0x67).
      if (cp && names_equal(*cp, part) && (!match || name < *match)) match = name;
    }
    if (!match) return std::nullopt;
    at /= *match;
  }
  return at;
}

std::optional<std::vector<FolderItem>> FolderFileAccess::list(std::string_view folder) {
  auto dir = host_path(folder);
  if (!dir) return std::nullopt;
  std::error_code ec;
  std::filesystem::directory_iterator it(*dir, ec);
  if (ec) return std::nullopt;
  std::vector<FolderItem> items;
  for (const auto& item : it) {
    // Names that have no code page 932 form cannot be game names.
    auto cp = cp932::from_utf8(item.path().filename().string());
    if (!cp) continue;
    std::error_code ec2;
    // If the type cannot be determined, is_directory gives false and the item is listed as a file.
    items.push_back({*cp, item.is_directory(ec2)});
  }
  return items;
}

std::unique_ptr<RandomAccessFile> FolderFileAccess::open(std::string_view path) {
  auto p = host_path(path);
  if (!p) return nullptr;
  return open_host_file(*p);
}

bool FolderFileAccess::is_file(std::string_view path) {
  auto p = host_path(path);
  std::error_code ec;
  return p && std::filesystem::is_regular_file(*p, ec);
}

}  // namespace kivra
