#pragma once
// A view of one host folder (the game folder, the save folder) addressed by
// the engine's file names: code page 932, "\" or "/" separators, any letter
// case. Names are mapped to host paths by map_game_path (separators outside
// double-byte characters, CP932 to UTF-8) and then matched against the disk
// one component at a time, exactly first and case-insensitively (ASCII
// letters) when the exact name is missing, so `bg01.png` finds `BG01.PNG`.
// Absolute names, drive letters, UNC names and ".." above the root are
// refused; so are names that do not convert. Writes are atomic: a crash
// mid-write leaves the previous file in place.
//
// Every view of the host files (this one, the loader's, the file steps'
// confined folders) matches names through one FolderListings, so a folder
// is listed once for all of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivra::platform {

// The components (UTF-8) of a game file name relative to a root, with "."
// dropped and ".." applied; nullopt when the name is refused. An empty name
// (or one that reduces to nothing) is the root itself: an empty vector.
std::optional<std::vector<std::string>> map_game_path(std::string_view cp932_name);

struct HostEntry {
  std::string name;       // code page 932
  std::string host_name;  // as on disk (UTF-8)
  bool is_folder = false;
  std::uint64_t size = 0;
};

// Case-folded listings of host folders (safe across threads). A listing is
// reused only while its folder is unchanged since well before it was taken.
class FolderListings {
public:
  FolderListings();
  ~FolderListings();
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;

  // The entry of `folder` (a host path) that is `wanted` (UTF-8): the exact
  // name when it exists (a dangling link counts), else the first entry in
  // byte order equal to it ignoring ASCII case; nullopt when none.
  std::optional<std::string> match(const std::string& folder, const std::string& wanted);

private:
  struct State;
  std::unique_ptr<State> state_;
};

// Copies share one cache of folder listings.
class HostFiles {
public:
  // An empty root refuses every name. Without listings it starts its own.
  explicit HostFiles(std::string root_host_path, std::shared_ptr<FolderListings> listings = nullptr);
  const std::string& root() const { return root_; }
  const std::shared_ptr<FolderListings>& listings() const { return cache_; }

  // Names resolve against this folder (relative to the root, CP932); false
  // when refused or missing.
  bool set_current_folder(std::string_view cp932_name);

  // The host path of an existing file or folder; nullopt when it is missing
  // or refused.
  std::optional<std::string> resolve(std::string_view cp932_name) const;
  // The host path a new file of that name gets: existing folders matched as
  // above, the missing last component taken as written. Its folder must exist.
  std::optional<std::string> resolve_for_write(std::string_view cp932_name) const;

  bool exists(std::string_view cp932_name) const;
  bool is_folder(std::string_view cp932_name) const;
  std::optional<std::uint64_t> size(std::string_view cp932_name) const;
  std::optional<std::vector<std::uint8_t>> read(std::string_view cp932_name) const;
  // Temp file beside the target, written, flushed to disk, then renamed over it.
  bool write(std::string_view cp932_name, std::span<const std::uint8_t> bytes);
  bool write(std::string_view cp932_name, std::string_view bytes);
  // Entries of a folder sorted by host name; names that do not convert to
  // CP932 are left out (no engine name could reach them).
  std::optional<std::vector<HostEntry>> list(std::string_view cp932_folder) const;
  bool make_folder(std::string_view cp932_name);  // parents must exist; true if it exists already
  bool remove(std::string_view cp932_name);       // a file or an empty folder

  // Test seam: called after the temp file is complete, just before the rename.
  void set_before_rename_hook(std::function<void()> hook) { before_rename_ = std::move(hook); }

private:
  std::optional<std::vector<std::string>> components(std::string_view cp932_name) const;
  std::string root_;
  std::vector<std::string> current_;  // components of the current folder
  std::shared_ptr<FolderListings> cache_;
  std::function<void()> before_rename_;
};

// Atomic whole-file write of a host path (temp + fsync + rename + folder fsync).
bool write_file_atomic(const std::string& host_path, std::span<const std::uint8_t> bytes,
                       const std::function<void()>& before_rename = {});
std::optional<std::vector<std::uint8_t>> read_host_file(const std::string& host_path);

}  // namespace kivra::platform
