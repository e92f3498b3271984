#pragma once
// Host paths for the file names scripts hand to their file steps (code page
// 932, "\" separators, often lower-cased), and the folders those steps may
// change. Relative names resolve against the base folder (the game folder);
// names starting with "\" are absolute host paths. Names are normalised
// lexically (".", "..") before anything is looked up, then every existing
// component is matched on disk, exactly first and else ignoring ASCII
// letter case, so a lower-cased "\home\ann\..." still finds "/home/Ann"
// (through the FolderListings the other host-file views share).
//
// Writes, copy destinations, deletes and folder changes go only to the base
// folder and the folders allowed here (the save folder, the temporary
// folder, folders the player picked), after resolving symbolic links of the
// part that exists: a name that climbs out with ".." or through a link is
// refused. A development switch lifts the rule.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_files.h"

namespace kivra::platform {

class ConfinedFolders {
public:
  // Without listings it starts its own.
  explicit ConfinedFolders(std::string base_folder, std::shared_ptr<FolderListings> listings = nullptr);

  const std::string& base() const { return base_; }
  void set_base(std::string host_folder) { base_ = std::move(host_folder); }
  // Another folder (with everything under it) the file steps may change.
  void allow(std::string host_folder);
  const std::vector<std::string>& allowed() const { return allowed_; }
  void set_unconfined(bool on) { unconfined_ = on; }
  bool unconfined() const { return unconfined_; }

  // The host path a name stands for, wherever it is; nullopt when it does
  // not convert to UTF-8, holds a NUL byte or names a drive letter. An
  // empty name is the base.
  std::optional<std::string> host_path(std::string_view cp932_name) const;
  // The same, only when it lies inside the base or an allowed folder.
  std::optional<std::string> writable_path(std::string_view cp932_name) const;
  bool inside(const std::string& host_path) const;

private:
  std::string base_;
  std::shared_ptr<FolderListings> listings_;
  std::vector<std::string> allowed_;
  bool unconfined_ = false;
};

// File steps on host paths; each true when it did what it says.
bool make_host_folder(const std::string& host_path);  // one level; true when it exists already
// Copies over an existing destination through a temporary file beside it,
// so a failed copy leaves the old destination whole.
bool copy_host_file(const std::string& from, const std::string& to);
bool remove_host_file(const std::string& host_path);           // files only, never folders
bool remove_empty_host_folder(const std::string& host_path);  // only when empty
bool is_host_folder(const std::string& host_path);
// A regular file with an execute permission bit.
bool is_host_program(const std::string& host_path);

}  // namespace kivra::platform
