#pragma once
// The save folder on the host: save files are read whole, and written
// crash-safe: the folder is made (with its parents) when missing, the new
// image goes into a temporary file beside the old one, is flushed to disk,
// renamed over it, and the folder is flushed, so after a crash at any point
// the folder holds the old save or the new one, never a mixture. A write
// that fails leaves the old file as it was and says so.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivra::save {

class SaveFolder {
public:
  // The host path of the folder; an empty path refuses every name.
  explicit SaveFolder(std::string host_path) : root_(std::move(host_path)) {}
  const std::string& root() const { return root_; }

  // The bytes of a save file (a normalised name); nothing when it is
  // missing or cannot be read.
  std::optional<std::vector<std::uint8_t>> read(std::string_view cp932_name) const;
  bool write(std::string_view cp932_name, std::span<const std::uint8_t> bytes);

  // Test seam: runs when the temporary file is complete, before the rename.
  void set_before_rename(std::function<void()> hook) { before_rename_ = std::move(hook); }

private:
  std::optional<std::string> host_path(std::string_view cp932_name) const;
  std::string root_;
  std::function<void()> before_rename_;
};

}  // namespace kivra::save
