#pragma once
// The small view of host files the pack reader and the loader need: list a
// folder of the game, open a file for positioned reads, test that a file
// exists. Paths are game names (code page 932, "\" separators, relative to
// the game folder). FolderFileAccess serves them from a folder on disk
// through the platform's host files (components matched case-insensitively,
// listings shared with the engine's other views of the folder), refusing
// absolute paths, empty, "." and ".." parts. open_host_file opens any host
// path (the program file that carries an appended pack).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"

namespace kivra {

// One open file; read_at reads the whole span or fails.
class RandomAccessFile {
public:
  virtual ~RandomAccessFile() = default;
  virtual std::uint64_t size() const = 0;
  virtual bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
};

struct FolderItem {
  std::string name;  // as the folder holds it, code page 932
  bool is_folder = false;
};

class FileAccess {
public:
  virtual ~FileAccess() = default;
  // Items of a game folder ("" is the game folder itself); nothing when it
  // cannot be read. Order is unspecified.
  virtual std::optional<std::vector<FolderItem>> list(std::string_view folder) = 0;
  virtual std::unique_ptr<RandomAccessFile> open(std::string_view path) = 0;
  virtual bool is_file(std::string_view path) = 0;
};

// A host file opened by its host path; null when it cannot be opened.
std::unique_ptr<RandomAccessFile> open_host_file(const std::filesystem::path& path);

class FolderFileAccess : public FileAccess {
public:
  explicit FolderFileAccess(const std::filesystem::path& root) : files_(root.string()) {}
  // A view of the folder that shares the listings of `files`.
  explicit FolderFileAccess(const platform::HostFiles& files) : files_(files.root(), files.listings()) {}
  std::optional<std::vector<FolderItem>> list(std::string_view folder) override;
  std::unique_ptr<RandomAccessFile> open(std::string_view path) override;
  bool is_file(std::string_view path) override;

  // Host path of a game path: components matched case-insensitively against
  // what exists; nothing for an absolute path, a ".." part or an empty part.
  std::optional<std::string> host_path(std::string_view path) const;

private:
  platform::HostFiles files_;
};

}  // namespace kivra
