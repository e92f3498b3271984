#pragma once
// Helpers of the pack tests: a game folder held in memory, and building
// packs into it with our writer.
#include "resources/file_access.h"
#include "resources/game_names.h"
#include "resources/memory_file.h"
#include "resources/pack_writer.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kivra::test {

inline std::vector<std::uint8_t> bytes_of(std::string_view s) {
  return std::vector<std::uint8_t>(s.begin(), s.end());
}

// Data that deflate cannot shrink much and whose blocks all differ.
inline std::vector<std::uint8_t> noise(std::size_t n, std::uint32_t seed = 1) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = seed * 2654435761u + 1;
  for (auto& b : v) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<std::uint8_t>(x);
  }
  return v;
}

// Paths are game paths as written ("pac\\Data.kpf"); look-ups fold case.
class MemoryFiles : public FileAccess {
public:
  void put(const std::string& path, std::vector<std::uint8_t> data) {
    files_[path] = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
  }
  std::vector<std::uint8_t>& bytes(const std::string& path) { return *files_.at(path); }

  std::optional<std::vector<FolderItem>> list(std::string_view folder) override {
    std::vector<FolderItem> items;
    std::map<std::string, bool> seen;
    std::string prefix = folder.empty() ? "" : std::string(folder) + "\\";
    for (const auto& [path, data] : files_) {
      if (path.size() <= prefix.size() || !names_equal(path.substr(0, prefix.size()), prefix))
        continue;
      std::string rest = path.substr(prefix.size());
      auto slash = rest.find('\\');
      seen[rest.substr(0, slash)] = slash != std::string::npos;
    }
    // Reverse order on purpose: the scan must not rely on the host's order.
    for (auto it = seen.rbegin(); it != seen.rend(); ++it) items.push_back({it->first, it->second});
    return items;
  }
  std::unique_ptr<RandomAccessFile> open(std::string_view path) override {
    for (const auto& [p, data] : files_)
      if (names_equal(p, path)) return std::make_unique<MemoryFile>(data);
    return nullptr;
  }
  bool is_file(std::string_view path) override { return open(path) != nullptr; }

private:
  std::map<std::string, std::shared_ptr<std::vector<std::uint8_t>>> files_;
};

inline PackImage make_pack(const std::vector<PackInputFile>& files,
                           const PackWriteOptions& options = {}) {
  auto r = write_pack(files, options);
  EXPECT_TRUE(r.ok) << r.error;
  return r.image;
}

}  // namespace kivra::test
