#pragma once
// Single-instance guards. Named locks are lock files held with flock(), so
// the kernel frees them when a process dies, and a released lock removes its
// file; a lock file's name is a hash of the lock name, inside an injectable
// lock folder (default $XDG_RUNTIME_DIR, else /tmp/kivra-<uid>). The engine uses three: the start guard "kivra1"
// (waited for, with a time-out), the instance lock named from the program
// path and the folder lock named from its folder. A running instance listens
// on a Unix datagram socket beside the locks; a second start sends it
// "activate" so it can raise its window.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace kivra::platform {

inline constexpr std::string_view start_guard_name = "kivra1";

// $XDG_RUNTIME_DIR when set and usable, else /tmp/kivra-<uid> (made 0700).
std::string default_lock_folder();
// A lock name from a host path: every "/" becomes ":" (as the instance and
// folder names are built); folders should end with "/".
std::string lock_name_from_path(std::string_view host_path);
// "kivra-<16 hex digits>" from the name, the stem of its lock and socket files.
std::string lock_file_stem(std::string_view lock_name);

enum class LockResult { acquired, busy, error };

// One held lock file; move-only, released on destruction.
class NamedLock {
public:
  NamedLock() = default;
  ~NamedLock() { release(); }
  NamedLock(NamedLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }
  NamedLock& operator=(NamedLock&& other) noexcept;
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  // Never blocks.
  LockResult try_acquire(const std::string& lock_folder, std::string_view lock_name);
  bool held() const { return fd_ >= 0; }
  void release();  // also removes the lock file

private:
  int fd_ = -1;
  std::string path_;
};

// The receiving end of "activate" messages; bound while held.
class ActivationListener {
public:
  ActivationListener() = default;
  ~ActivationListener() { close(); }
  ActivationListener(const ActivationListener&) = delete;
  ActivationListener& operator=(const ActivationListener&) = delete;

  // False when another live instance listens under that name already.
  bool listen(const std::string& lock_folder, std::string_view instance_name);
  // True when one or more activation messages arrived since the last poll.
  bool poll();
  bool listening() const { return fd_ >= 0; }
  void close();

private:
  int fd_ = -1;
  std::string socket_path_;
  NamedLock owner_;  // keeps a second listener from unlinking a live socket
};

// Sends "activate" to the instance listening under that name; false when
// nobody listens (the caller then ends silently).
bool send_activation(const std::string& lock_folder, std::string_view instance_name);

// The three guards of one engine run.
class InstanceGuard {
public:
  explicit InstanceGuard(std::string lock_folder = default_lock_folder());
  const std::string& lock_folder() const { return folder_; }

  // Waits (polling every 10 ms on the clock) up to timeout_ms for the start guard.
  LockResult take_start_guard(Clock& clock, std::uint32_t timeout_ms = 5000);
  void release_start_guard() { start_.release(); }
  LockResult take_instance(std::string_view instance_name);
  void release_instance() { instance_.release(); }
  LockResult take_folder(std::string_view folder_name);
  void release_folder() { folder_lock_.release(); }
  void release_all();

  // The running side: listen under the instance name and poll once per frame.
  bool listen_for_activation(std::string_view instance_name) {
    return listener_.listen(folder_, instance_name);
  }
  bool poll_activation() { return listener_.poll(); }
  // The second start: ask the running instance to come forward.
  bool activate_running(std::string_view instance_name) { return send_activation(folder_, instance_name); }

private:
  std::string folder_;
  NamedLock start_, instance_, folder_lock_;
  ActivationListener listener_;
};

}  // namespace kivra::platform
