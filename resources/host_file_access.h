#pragma once
// FileAccess over the platform's host files, so the pack scan and the loader
// see the game folder exactly as the rest of the engine does (names matched
// case-insensitively, absolute names and escapes refused).
#include "platform/host_files.h"
#include "resources/file_access.h"

namespace kivra {

class HostFileAccess : public FileAccess {
public:
  explicit HostFileAccess(const platform::HostFiles& files) : files_(files) {}
  std::optional<std::vector<FolderItem>> list(std::string_view folder) override;
  std::unique_ptr<RandomAccessFile> open(std::string_view path) override;
  bool is_file(std::string_view path) override;

private:
  const platform::HostFiles& files_;
};

}  // namespace kivra
