#include "platform/confined_folders.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/cp932.h"

namespace kivra::platform {
namespace fs = std::filesystem;
namespace {

bool has_drive_letter(std::string_view s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'a' && s[0] <= 'z') || (s[0] >= 'A' && s[0] <= 'Z'));
}

// Existing components matched on disk (exact, else ignoring ASCII case);
// from the first missing one on, the rest is taken as written.
fs::path match_on_disk(const fs::path& absolute, FolderListings& listings) {
  fs::path out = absolute.root_path();
  bool matching = true;
  for (const fs::path& part : absolute.relative_path()) {
    if (part.empty()) continue;
    if (matching) {
      if (auto name = listings.match(out.string(), part.string())) {
        out /= *name;
        continue;
      }
      matching = false;
    }
    out /= part;
  }
  return out;
}

// Compares whole components, not characters, so "/data/game2" is not taken to lie under
// "/data/game".
bool has_prefix(const fs::path& path, const fs::path& prefix) {
  auto p = path.begin();
  for (auto q = prefix.begin(); q != prefix.end(); ++q, ++p) {
    if (q->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *q) return false;
  }
  return true;
}

fs::path settled(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : out;
}

}  // namespace

ConfinedFolders::ConfinedFolders(std::string base_folder, std::shared_ptr<FolderListings> listings)
    : base_(std::move(base_folder)),
      listings_(listings ? std::move(listings) : std::make_shared<FolderListings>()) {}

void ConfinedFolders::allow(std::string host_folder) {
  // An empty prefix has no components to compare, so has_prefix would accept any path for it.
  if (!host_folder.empty()) allowed_.push_back(std::move(host_folder));
}

std::optional<std::string> ConfinedFolders::host_path(std::string_view cp932_name) const {
  // The system would end the name at a NUL byte, after the checks saw more.
  if (cp932_name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string slashed = cp932::forward_slashes(cp932_name);
  if (has_drive_letter(slashed)) return std::nullopt;
  auto utf8 = cp932::to_utf8(slashed);
  if (!utf8) return std::nullopt;
  fs::path p(*utf8);
  if (!p.is_absolute()) {
    if (base_.empty()) return std::nullopt;
    p = fs::path(base_) / p;
  }
  p = p.lexically_normal();
  std::string out = match_on_disk(p, *listings_).string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

// Base and allowed folders are resolved as well as the target, so a base that is itself reached
// through a link still matches.
bool ConfinedFolders::inside(const std::string& host) const {
  if (unconfined_) return true;
  const fs::path target = settled(host);
  if (!base_.empty() && has_prefix(target, settled(base_))) return true;
  return std::any_of(allowed_.begin(), allowed_.end(),
                     [&](const std::string& root) { return has_prefix(target, settled(root)); });
}

std::optional<std::string> ConfinedFolders::writable_path(std::string_view cp932_name) const {
  auto host = host_path(cp932_name);
  if (!host || !inside(*host)) return std::nullopt;
  return host;
}

bool make_host_folder(const std::string& host_path) {
  std::error_code ec;
  fs::create_directory(host_path, ec);
  // Asking for the folder afterwards covers both a new and an existing one; a missing parent gives
  // false.
  return fs::is_directory(host_path, ec);
}

bool copy_host_file(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::is_regular_file(from, ec)) return false;
  std::random_device rd;
  fs::path target(to);
  std::string temp_name = ".";
  // The temporary file sits in the target's folder so that the rename stays on one file system and
  // replaces the target in one step.
  temp_name.append(target.filename().string()).append(".tmp-").append(std::to_string(rd()));
  fs::path temp = target.parent_path() / temp_name;
  if (!fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec) || ec) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
  return true;
}

bool remove_host_file(const std::string& host_path) {
  std::error_code ec;
  // A link to a folder has type symlink here, so the link is removed and the folder stays.
  auto type = fs::symlink_status(host_path, ec).type();
  if (ec || type == fs::file_type::directory || type == fs::file_type::not_found) return false;
  return fs::remove(host_path, ec) && !ec;
}

bool remove_empty_host_folder(const std::string& host_path) {
  std::error_code ec;
  if (fs::symlink_status(host_path, ec).type() != fs::file_type::directory) return false;
  if (!fs::is_empty(host_path, ec) || ec) return false;
  return fs::remove(host_path, ec) && !ec;
}

bool is_host_folder(const std::string& host_path) {
  std::error_code ec;
  return fs::is_directory(host_path, ec);
}

bool is_host_program(const std::string& host_path) {
  std::error_code ec;
  if (!fs::is_regular_file(host_path, ec)) return false;
  // Tests the rights of the process's real user; an execute bit that does not apply to that user
  // is not enough.
  return ::access(host_path.c_str(), X_OK) == 0;
}

}  // namespace kivra::platform
