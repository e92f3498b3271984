#pragma once
// One regular host file opened for positioned reads (the loader's packs and
// loose files). Move-only; the file is closed with the object.
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kivra::platform {

class HostFile {
public:
  // Nothing when the path cannot be opened or is no regular file.
  static std::optional<HostFile> open(const std::string& host_path);
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&& other) noexcept;
  HostFile(const HostFile&) = delete;
  HostFile& operator=(const HostFile&) = delete;
  ~HostFile();

  std::uint64_t size() const { return size_; }
  // Reads the whole span from offset, or fails (a short file, a read error).
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) const;

private:
  HostFile(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

}  // namespace kivra::platform
