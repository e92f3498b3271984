#include "platform/host_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <mutex>

#include "base/cp932.h"
#include "platform/ascii_fold.h"

namespace kivra::platform {

namespace {

// Applies the separators, "." and ".." of a CP932 name to `parts` (which
// starts as the current folder); false when refused.
bool apply_name(std::string_view name, std::vector<std::string>& parts) {
  // An empty name adds nothing and so stands for the folder that parts started as.
  if (name.empty()) return true;
  if (name.front() == '\\' || name.front() == '/') return false;  // absolute or UNC
  std::string piece;
  // Closes one component. Empty ones and "." add nothing, so doubled or trailing separators do no
  // harm. From the current folder "save", "..\bgm\a.ogg" pops "save" and pushes "bgm" and "a.ogg";
  // "..\..\x" is refused at the second "..".
  auto finish = [&]() -> bool {
    if (piece.empty() || piece == ".") {
    } else if (piece == "..") {
      if (parts.empty()) return false;  // above the root
      parts.pop_back();
    } else if (std::all_of(piece.begin(), piece.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; })) {
      parts.push_back(std::move(piece));  // ASCII reads the same in both encodings
    } else {
      auto utf8 = cp932::to_utf8(piece);
      // A slash inside a converted component would add a path level that the splitting never saw.
      if (!utf8 || utf8->empty() || utf8->find('/') != std::string::npos) return false;
      parts.push_back(std::move(*utf8));
    }
    // piece may have been moved from; clearing gives it a known state for the next component.
    piece.clear();
    return true;
  };
  for (std::size_t i = 0; i < name.size();) {
    // Steps by whole characters because the second byte of a CP932 pair can equal a backslash:
    // 0x95 0x5C is one character and must not be split.
    std::size_t n = cp932::char_bytes(name, i);
    char c = name[i];
    if (n == 1 && (c == '\\' || c == '/')) {
      if (!finish()) return false;
    } else if (n == 1 && (c == ':' || c == '\0')) {
      return false;  // drive letters, alternate streams, embedded NUL
    } else {
      piece.append(name.substr(i, n));
    }
    i += n;
  }
  // The last component has no separator after it, so it is closed here.
  return finish();
}

// stat follows links, so a dangling link counts as missing. A caller's st is filled only on
// success.
bool path_exists(const std::string& path, struct stat* st = nullptr) {
  struct stat local{};
  return ::stat(path.c_str(), st ? st : &local) == 0;
}

std::string folded(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = fold_ascii(c);
  return out;
}

}  // namespace

// Folded name -> the first matching entry in byte order, per folder. A
// folder modified within the last seconds may still change inside one
// timestamp tick, so it is read again each time.
struct FolderListings::State {
  struct Listing {
    timespec mtime{};
    std::map<std::string, std::string> by_folded;
  };
  std::mutex mutex;
  std::map<std::string, Listing> listings;
};

namespace {

constexpr time_t settled_seconds = 2;

// Works in two ways: with keep it records the whole folder under folded names for later lookups,
// without it only the wanted name is compared and nothing is stored.
std::optional<std::string> scan_folder(const std::string& folder, const std::string& wanted_folded,
                                       std::map<std::string, std::string>* keep) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (dirent* e = ::readdir(dir)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    if (keep) {
      auto [it, fresh] = keep->try_emplace(folded(n), n);
      // Names differing only in case share a key; keeping the smallest gives the same answer as
      // the uncached branch, whatever order readdir uses.
      if (!fresh && n < it->second) it->second = std::string(n);
    } else if (same_folded_ascii(n, wanted_folded) && (!best || n < *best)) {
      best = std::string(n);
    }
  }
  ::closedir(dir);
  if (keep) {
    auto it = keep->find(wanted_folded);
    if (it != keep->end()) best = it->second;
  }
  return best;
}

}  // namespace

FolderListings::FolderListings() : state_(std::make_unique<State>()) {}
FolderListings::~FolderListings() = default;

std::optional<std::string> FolderListings::match(const std::string& folder, const std::string& wanted) {
  struct stat st{};
  if (::lstat((folder + "/" + wanted).c_str(), &st) == 0) return wanted;
  const std::string key = folded(wanted);
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  const bool settled = std::time(nullptr) - st.st_mtim.tv_sec > settled_seconds;
  std::lock_guard lock(state_->mutex);
  auto it = state_->listings.find(folder);
  if (settled && it != state_->listings.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
      it->second.mtime.tv_nsec == st.st_mtim.tv_nsec) {
    auto hit = it->second.by_folded.find(key);
    if (hit == it->second.by_folded.end()) return std::nullopt;
    return hit->second;
  }
  if (!settled) {
    if (it != state_->listings.end()) state_->listings.erase(it);
    return scan_folder(folder, key, nullptr);
  }
  State::Listing listing;
  listing.mtime = st.st_mtim;
  auto found = scan_folder(folder, key, &listing.by_folded);
  state_->listings[folder] = std::move(listing);
  return found;
}

namespace {

// write may accept only part of the data, so the loop moves on by the count taken until nothing is
// left.
bool write_all(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// Works on the text alone, starting at the root: no folder is read and the file need not exist.
std::optional<std::vector<std::string>> map_game_path(std::string_view cp932_name) {
  std::vector<std::string> parts;
  if (!apply_name(cp932_name, parts)) return std::nullopt;
  return parts;
}

HostFiles::HostFiles(std::string root_host_path, std::shared_ptr<FolderListings> listings)
    : root_(std::move(root_host_path)),
      cache_(listings ? std::move(listings) : std::make_shared<FolderListings>()) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

std::optional<std::vector<std::string>> HostFiles::components(std::string_view cp932_name) const {
  if (root_.empty()) return std::nullopt;  // no root: never fall back to "/"
  // Starting from the current folder lets ".." climb as far as the root, but no further.
  std::vector<std::string> parts = current_;
  if (!apply_name(cp932_name, parts)) return std::nullopt;
  return parts;
}

bool HostFiles::set_current_folder(std::string_view cp932_name) {
  std::vector<std::string> parts;  // relative to the root, not the current folder
  if (root_.empty() || !apply_name(cp932_name, parts)) return false;
  std::string path = root_;
  std::vector<std::string> matched;
  for (const auto& p : parts) {
    auto m = cache_->match(path, p);
    if (!m) return false;
    path += "/" + *m;
    matched.push_back(*m);
  }
  struct stat st{};
  if (!path_exists(path, &st) || !S_ISDIR(st.st_mode)) return false;
  current_ = std::move(matched);
  return true;
}

std::optional<std::string> HostFiles::resolve(std::string_view cp932_name) const {
  auto parts = components(cp932_name);
  if (!parts) return std::nullopt;
  std::string exact = root_ == "/" ? "" : root_;
  for (const auto& p : *parts) exact += "/" + p;
  if (exact.empty()) exact = "/";
  if (path_exists(exact)) return exact;  // the common case costs one stat
  if (parts->empty()) return std::nullopt;
  std::string path = root_;
  for (const auto& p : *parts) {
    auto m = cache_->match(path, p);
    if (!m) return std::nullopt;
    path += "/" + *m;
  }
  return path;
}

std::optional<std::string> HostFiles::resolve_for_write(std::string_view cp932_name) const {
  auto parts = components(cp932_name);
  if (!parts || parts->empty()) return std::nullopt;
  std::string path = root_;
  for (std::size_t i = 0; i + 1 < parts->size(); ++i) {
    auto m = cache_->match(path, (*parts)[i]);
    if (!m) return std::nullopt;
    path += "/" + *m;
  }
  struct stat st{};
  if (!path_exists(path, &st) || !S_ISDIR(st.st_mode)) return std::nullopt;
  auto last = cache_->match(path, parts->back());
  return path + "/" + (last ? *last : parts->back());
}

bool HostFiles::exists(std::string_view cp932_name) const { return resolve(cp932_name).has_value(); }

bool HostFiles::is_folder(std::string_view cp932_name) const {
  auto path = resolve(cp932_name);
  struct stat st{};
  return path && path_exists(*path, &st) && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> HostFiles::size(std::string_view cp932_name) const {
  auto path = resolve(cp932_name);
  struct stat st{};
  if (!path || !path_exists(*path, &st) || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::optional<std::vector<std::uint8_t>> HostFiles::read(std::string_view cp932_name) const {
  auto path = resolve(cp932_name);
  if (!path) return std::nullopt;
  return read_host_file(*path);
}

bool HostFiles::write(std::string_view cp932_name, std::span<const std::uint8_t> bytes) {
  auto path = resolve_for_write(cp932_name);
  if (!path) return false;
  struct stat st{};
  // The rename would replace a special file with a regular one, so an existing destination must be
  // a regular file or a link to one.
  if (path_exists(*path, &st) && !S_ISREG(st.st_mode)) return false;
  return write_file_atomic(*path, bytes, before_rename_);
}

bool HostFiles::write(std::string_view cp932_name, std::string_view bytes) {
  return write(cp932_name, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::vector<HostEntry>> HostFiles::list(std::string_view cp932_folder) const {
  auto path = resolve(cp932_folder);
  if (!path) return std::nullopt;
  DIR* dir = ::opendir(path->c_str());
  if (!dir) return std::nullopt;
  std::vector<HostEntry> entries;
  while (dirent* e = ::readdir(dir)) {
    std::string host = e->d_name;
    if (host == "." || host == "..") continue;
    auto name = cp932::from_utf8(host);
    // An entry whose name has no CP932 form is left out, since a script could not name it.
    if (!name) continue;
    struct stat st{};
    if (!path_exists(*path + "/" + host, &st)) continue;  // dangling link
    HostEntry entry;
    entry.name = std::move(*name);
    entry.host_name = std::move(host);
    entry.is_folder = S_ISDIR(st.st_mode);
    entry.size = entry.is_folder ? 0 : static_cast<std::uint64_t>(st.st_size);
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  // readdir order is arbitrary; sorting by the UTF-8 host name makes listings repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return a.host_name < b.host_name; });
  return entries;
}

bool HostFiles::make_folder(std::string_view cp932_name) {
  auto path = resolve_for_write(cp932_name);
  if (!path) return false;
  if (::mkdir(path->c_str(), 0755) == 0) return true;
  struct stat st{};
  // An existing folder counts as success. errno is tested first, before the stat in path_exists
  // can change it.
  return errno == EEXIST && path_exists(*path, &st) && S_ISDIR(st.st_mode);
}

bool HostFiles::remove(std::string_view cp932_name) {
  auto parts = components(cp932_name);
  // Checked on the reduced components, so "a\.." is recognised as the root too.
  if (!parts || parts->empty()) return false;  // never the root itself
  auto path = resolve(cp932_name);
  if (!path) return false;
  struct stat st{};
  // lstat sees the link itself, so a link to a folder is unlinked and its target kept. A real
  // folder goes only when empty, as rmdir demands.
  if (::lstat(path->c_str(), &st) != 0) return false;
  return S_ISDIR(st.st_mode) ? ::rmdir(path->c_str()) == 0 : ::unlink(path->c_str()) == 0;
}

// The order matters: the data is written and synced before the rename, so the final name never
// refers to contents still unwritten, and the folder is synced after it.
bool write_file_atomic(const std::string& host_path, std::span<const std::uint8_t> bytes,
                       const std::function<void()>& before_rename) {
  auto slash = host_path.rfind('/');
  // "/a/b.sav" gives folder "/a" and base "b.sav"; "/b.sav" gives "/", and a bare "b.sav" gives
  // ".". The temporary file is made in that folder because rename cannot cross file systems.
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host_path.substr(0, slash));
  std::string base = slash == std::string::npos ? host_path : host_path.substr(slash + 1);
  std::string temp = folder + "/." + base + ".tmp-XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  // mkstemp creates the file readable by its owner alone, so the mode is set explicitly: that of
  // the file being replaced, or 0644 for a new one.
  mode_t mode = 0644;
  struct stat st{};
  if (::stat(host_path.c_str(), &st) == 0) mode = st.st_mode & 07777;
  bool ok = ::fchmod(fd, mode) == 0 && write_all(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
  // close comes first in the expression so that the descriptor is released even when an earlier
  // step failed.
  ok = (::close(fd) == 0) && ok;
  // At this point the new data is complete in the temporary file and the destination still has its
  // old contents.
  if (ok && before_rename) before_rename();
  if (!ok || ::rename(temp.c_str(), host_path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new file is already in place, so failing to open or sync the folder does not change the
  // result.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);  // makes the rename itself durable
    ::close(dir);
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> read_host_file(const std::string& host_path) {
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st{};
  // Checks the opened descriptor, not the path, so the file tested is the one read even if the
  // name is replaced meanwhile.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  std::vector<std::uint8_t> data;
  // The size only saves reallocations; reading goes on to end of file, so a file that grew or
  // shrank is still read to its end.
  data.reserve(static_cast<std::size_t>(st.st_size));
  std::uint8_t buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.insert(data.end(), buffer, buffer + n);
  }
  ::close(fd);
  return data;
}

}  // namespace kivra::platform
