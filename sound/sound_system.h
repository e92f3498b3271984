#pragma once
// The sound system: the sound tree (base "S0", which carries the built-in
// silent sound), the 1024-entry command queue from the script thread, and
// the passes that process the queue and run fades, play counting and
// half-buffer streaming for every object. The sound thread runs passes
// every 3 ms while commands wait, else every 20 ms; tests call pass() with
// their own clock and no thread (a wait then processes the queue itself).
//
// Locks: the tree lock covers every pass and every change or read of the
// tree from the script thread; the queue has its own lock, taken inside.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sound/mixer.h"
#include "sound/sound_record.h"
#include "base/trees/node.h"

namespace kivra::sound {

enum class Code : std::uint8_t {
  load = 1,
  play = 2,
  pause = 3,
  fade_out = 4,
  set_volume = 5,
  set_target = 6,
  set_play_limit = 7,
  set_end = 8,
  set_start = 9,
  set_loop = 10,
  set_pan = 11,
  set_speed = 12,
  nothing = 13,
  release = 14,
};

struct Command {
  trees::Node* node = nullptr;
  Code code = Code::nothing;
  std::int64_t value = 0;
  std::string text;  // the file name of a load (up to 260 bytes)
  // A load's file, read and opened on the script thread.
  std::shared_ptr<const std::vector<std::uint8_t>> bytes;
  std::unique_ptr<StreamDecoder> decoder;
  // The engine clock when it was posted (set by post): it takes effect
  // there, never before, so a run on a simulated clock mixes the same
  // sound whatever the threads' timing.
  std::uint32_t posted_ms = 0;
};

struct SoundHooks {
  std::function<std::uint32_t()> now_ms;       // the engine clock; empty: 0
  std::function<bool()> system_paused;         // engine paused or window inactive
  std::function<void(std::uint32_t)> advance_device;  // a device on the engine clock renders up to now
  std::function<void(const std::string&)> log;  // one debug-log line
};

inline constexpr std::size_t queue_size = 1024;

class SoundSystem {
public:
  SoundSystem(Mixer& mixer, SoundHooks hooks);
  ~SoundSystem();
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  Mixer& mixer() { return mixer_; }
  trees::Node& root() { return *root_; }
  trees::Node& base() { return *base_; }
  std::mutex& tree_lock() { return tree_lock_; }

  // Queues a command (waiting while the queue is full); its ticket.
  std::uint64_t post(Command command);
  // Until the sound thread processed the ticket (or, without a running
  // thread, processes the queue here).
  void wait(std::uint64_t ticket);
  void post_and_wait(Command command) { wait(post(std::move(command))); }

  // One pass of the sound thread at time now.
  void pass(std::uint32_t now);

  // The thread: runs `open_device` first (its answer says whether sound
  // is on), then passes until stop().
  void start(std::function<bool()> open_device);
  // True once the thread reached its loop; the device's answer in `sound_on`.
  bool started() const { return reached_loop_.load(); }
  bool sound_on() const { return sound_on_.load(); }
  // Ends the thread, silences and idles every object.
  void stop();
  // Gives up on a thread that never reached its loop (a hung device).
  void abandon();

private:
  // Renders up to now with the commands posted up to commands_until.
  void pass_at(std::uint32_t now, std::uint32_t commands_until);
  std::uint32_t clock_reading();  // the engine clock, read under the queue lock
  void process_commands(std::uint32_t now);  // those posted at or before now
  std::optional<std::uint32_t> next_command_time();
  void apply(Command& c, std::uint32_t now);
  void run_fades(trees::Node& node, std::uint32_t now, bool system_paused);
  void count_plays(trees::Node& node);
  void stream(trees::Node& node);
  void release(SoundRecord& r, bool forget_file);
  void play(SoundRecord& r, std::int64_t fade_time, std::uint32_t now);
  void fade_out(SoundRecord& r, std::int64_t fade_time, std::uint32_t now);
  bool open_voice(SoundRecord& r);
  void apply_volume(const trees::Node& node, SoundRecord& r);
  void set_pause(trees::Node& node, bool paused);
  void apply_pause(SoundRecord& r);
  void fill_half(SoundRecord& r, int half);
  void idle_all(trees::Node& node);
  void log(const std::string& line) {
    if (hooks_.log) hooks_.log(line);
  }

  Mixer& mixer_;
  SoundHooks hooks_;
  std::unique_ptr<trees::Node> root_;
  trees::Node* base_ = nullptr;
  std::mutex tree_lock_;

  std::mutex queue_lock_;
  std::condition_variable queue_changed_;
  std::vector<Command> ring_;
  std::uint64_t written_ = 0, read_ = 0, done_ = 0;

  bool system_paused_ = false;
  std::uint32_t last_pass_ = 0;
  bool passed_ = false;

  std::thread thread_;
  std::atomic<bool> running_{false}, quit_{false}, reached_loop_{false}, sound_on_{false};
};

}  // namespace kivra::sound
