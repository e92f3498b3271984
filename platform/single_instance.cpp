#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/hashes.h"

namespace kivra::platform {

namespace {

constexpr std::string_view activate_message = "activate";

// Creating files in a folder needs both write and search permission.
bool usable_folder(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
         ::access(path.c_str(), W_OK | X_OK) == 0;
}

std::string socket_path(const std::string& folder, std::string_view name) {
  return folder + "/" + lock_file_stem(name) + ".sock";
}

bool fill_address(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The path must leave room for its closing zero: sun_path has 108 bytes on Linux, so 107
  // characters fit. A longer path is refused, not cut, since a cut one would name another socket.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string default_lock_folder() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && usable_folder(runtime))
    return runtime;
  std::string folder = "/tmp/kivra-" + std::to_string(::getuid());
  ::mkdir(folder.c_str(), 0700);
  // Another user could have made it first: use it only when it is our own
  // real folder (not a link) and nobody else can write into it.
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 0022) != 0)
    return {};
  return folder;
}

std::string lock_name_from_path(std::string_view host_path) {
  std::string name(host_path);
  for (char& c : name)
    if (c == '/') c = ':';
  return name;
}

std::string lock_file_stem(std::string_view lock_name) {
  // Two 32-bit hashes give 8 hex digits each, plus the closing zero. The stem thus has a fixed
  // length and no slash, whatever the lock name contains.
  char hex[17];
  std::snprintf(hex, sizeof hex, "%08x%08x", murmur2(lock_name), crc32(lock_name));
  return std::string("kivra-") + hex;
}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept {
  if (this != &other) {
    release();
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

LockResult NamedLock::try_acquire(const std::string& lock_folder, std::string_view lock_name) {
  if (held()) return LockResult::acquired;
  if (lock_folder.empty()) return LockResult::error;
  std::string path = lock_folder + "/" + lock_file_stem(lock_name) + ".lock";
  // A holder removes its file when it lets go, so a lock taken on a file
  // that has meanwhile left the folder guards nothing: try again on the new
  // one. A few rounds are plenty; more means others keep taking the name.
  for (int round = 0; round < 8; ++round) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return LockResult::error;
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      int error = errno;
      ::close(fd);
      return error == EWOULDBLOCK ? LockResult::busy : LockResult::error;
    }
    struct stat held_file{}, named_file{};
    if (::fstat(fd, &held_file) == 0 && ::stat(path.c_str(), &named_file) == 0 &&
        held_file.st_dev == named_file.st_dev && held_file.st_ino == named_file.st_ino) {
      fd_ = fd;
      path_ = std::move(path);
      return LockResult::acquired;
    }
    ::close(fd);
  }
  return LockResult::busy;
}

void NamedLock::release() {
  if (fd_ >= 0) {
    // Removed while still held, so nobody can be holding the name through
    // this file once it is gone (see try_acquire); lock folders no longer
    // fill up with one file per game ever run.
    ::unlink(path_.c_str());
    ::close(fd_);  // closing the only descriptor drops the flock
    fd_ = -1;
    path_.clear();
  }
}

bool ActivationListener::listen(const std::string& lock_folder, std::string_view instance_name) {
  close();
  // The suffix gives the listener its own lock file. Under the plain name it would find the file
  // busy when this same process holds the instance lock, as flock treats separately opened
  // descriptors as rivals.
  std::string owner_name = std::string(instance_name) + "\n#listener";
  if (owner_.try_acquire(lock_folder, owner_name) != LockResult::acquired) return false;
  std::string path = socket_path(lock_folder, instance_name);
  sockaddr_un address{};
  int fd = -1;
  if (fill_address(path, address))
    fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    owner_.release();
    return false;
  }
  ::unlink(path.c_str());  // a socket left by a crashed run; we own the name now
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    owner_.release();
    return false;
  }
  // Set only once bind has worked, so close() never unlinks a socket this object did not make.
  fd_ = fd;
  socket_path_ = path;
  return true;
}

// Empties the queue, so several messages since the last call count as one activation. Each recv
// takes one datagram, and other texts are discarded.
bool ActivationListener::poll() {
  if (fd_ < 0) return false;
  bool activated = false;
  char buffer[64];
  for (;;) {
    ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // EAGAIN: nothing more
    }
    if (std::string_view(buffer, static_cast<std::size_t>(n)) == activate_message) activated = true;
  }
  return activated;
}

void ActivationListener::close() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(socket_path_.c_str());
    fd_ = -1;
  }
  socket_path_.clear();
  // Last on purpose: once the lock is free another listener may bind the same path, and an unlink
  // after that would remove its socket.
  owner_.release();
}

bool send_activation(const std::string& lock_folder, std::string_view instance_name) {
  if (lock_folder.empty()) return false;
  sockaddr_un address{};
  if (!fill_address(socket_path(lock_folder, instance_name), address)) return false;
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // A full queue fails at once instead of blocking, and a socket file nobody is bound to fails
  // too; both return false.
  ssize_t n = ::sendto(fd, activate_message.data(), activate_message.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr*>(&address), sizeof address);
  ::close(fd);
  return n == static_cast<ssize_t>(activate_message.size());
}

InstanceGuard::InstanceGuard(std::string lock_folder) : folder_(std::move(lock_folder)) {}

LockResult InstanceGuard::take_start_guard(Clock& clock, std::uint32_t timeout_ms) {
  const std::uint32_t started = clock.now_ms();
  for (;;) {
    LockResult r = start_.try_acquire(folder_, start_guard_name);
    if (r != LockResult::busy) return r;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 is 32 ms. The
    // lock is tried before the time is checked, so a time-out of 0 still gets one try.
    if (static_cast<std::uint32_t>(clock.now_ms() - started) >= timeout_ms) return LockResult::busy;
    clock.sleep_ms(10);
  }
}

LockResult InstanceGuard::take_instance(std::string_view instance_name) {
  return instance_.try_acquire(folder_, instance_name);
}

LockResult InstanceGuard::take_folder(std::string_view folder_name) {
  return folder_lock_.try_acquire(folder_, folder_name);
}

// The start guard goes last, so a start waiting for it finds the other locks already free.
void InstanceGuard::release_all() {
  listener_.close();
  folder_lock_.release();
  instance_.release();
  start_.release();
}

}  // namespace kivra::platform
