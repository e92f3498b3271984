#include "sound/sound_system.h"

#include <algorithm>
#include <chrono>

#include "sound/laws.h"
#include "base/trees/tree_ops.h"

namespace kivra::sound {
namespace {

template <class F>
void for_each_record(trees::Node& node, F&& f) {
  if (SoundRecord* r = sound_of(node)) f(node, *r);
  for (trees::Node* c = node.first_child(); c; c = c->next()) for_each_record(*c, f);
}

std::int32_t clamp_volume(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 256)); }

}  // namespace

SoundSystem::SoundSystem(Mixer& mixer, SoundHooks hooks)
    : mixer_(mixer), hooks_(std::move(hooks)), root_(trees::make_root()), ring_(queue_size) {
  base_ = trees::link_child(*root_, std::make_unique<trees::Node>("S0", true, 1));
  // The base is a valid sound object: it holds the built-in silent sound.
  auto record = std::make_unique<SoundRecord>();
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(silent_wav());
  SoundOpen open = open_wav_stream(bytes);
  if (open.decoder) {
    record->pcm = open.decoder->format();
    record->length_ms = open.decoder->length_ms();
    record->end_point = static_cast<std::int32_t>(record->length_ms);
    record->format = format_wav;
    record->kind = open.decoder->kind();
    record->bytes = bytes;
    record->reader = std::make_unique<SectionReader>(std::move(open.decoder));
    record->state = State::loaded;
  }
  base_->set_record(std::move(record));
}

SoundSystem::~SoundSystem() { stop(); }

// ---- the queue --------------------------------------------------------------

std::uint64_t SoundSystem::post(Command command) {
  std::unique_lock q(queue_lock_);
  // A full queue waits for space (the thread empties it, or, with no
  // thread, this caller does).
  while (written_ - read_ >= queue_size) {
    if (running_.load()) {
      queue_changed_.wait_for(q, std::chrono::milliseconds(50));
    } else {
      q.unlock();
      {
        std::lock_guard t(tree_lock_);
        process_commands(hooks_.now_ms ? hooks_.now_ms() : 0);
      }
      q.lock();
    }
  }
  // Stamped under the queue lock, which the thread's pass also holds while
  // it reads the clock: a pass either reads a time before this stamp or
  // sees the command.
  command.posted_ms = hooks_.now_ms ? hooks_.now_ms() : 0;
  ring_[written_ % queue_size] = std::move(command);
  const std::uint64_t ticket = ++written_;
  queue_changed_.notify_all();
  return ticket;
}

void SoundSystem::wait(std::uint64_t ticket) {
  std::unique_lock q(queue_lock_);
  while (done_ < ticket) {
    if (running_.load()) {
      queue_changed_.wait_for(q, std::chrono::milliseconds(50));
      continue;
    }
    q.unlock();
    {
      std::lock_guard t(tree_lock_);
      process_commands(hooks_.now_ms ? hooks_.now_ms() : 0);
    }
    q.lock();
  }
}

namespace {
// Whether clock reading a lies after b (the clock wraps after 49 days).
bool later(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) > 0; }
}  // namespace

std::optional<std::uint32_t> SoundSystem::next_command_time() {
  std::lock_guard q(queue_lock_);
  if (read_ == written_) return std::nullopt;
  return ring_[read_ % queue_size].posted_ms;
}

void SoundSystem::process_commands(std::uint32_t now) {
  for (;;) {
    Command c;
    {
      std::lock_guard q(queue_lock_);
      if (read_ == written_) return;
      if (later(ring_[read_ % queue_size].posted_ms, now)) return;  // its time has not come
      c = std::move(ring_[read_ % queue_size]);
      ++read_;
    }
    apply(c, now);
    {
      std::lock_guard q(queue_lock_);
      ++done_;
    }
    queue_changed_.notify_all();
  }
}

// ---- commands ---------------------------------------------------------------

void SoundSystem::apply(Command& c, std::uint32_t now) {
  if (!c.node) return;
  SoundRecord* rp = sound_of(*c.node);
  if (!rp) return;
  SoundRecord& r = *rp;
  const std::int64_t v = c.value;
  switch (c.code) {
    case Code::load:
      if (r.state != State::idle) {
        release(r, false);
        return;
      }
      if (!c.decoder) return;
      r.file_name = std::move(c.text);
      r.bytes = std::move(c.bytes);
      r.pcm = c.decoder->format();
      r.length_ms = c.decoder->length_ms();
      r.format = c.decoder->file_format();
      r.kind = c.decoder->kind();
      r.reader = std::make_unique<SectionReader>(std::move(c.decoder));
      r.position = 0;
      r.plays_done = 0;
      r.start_point = r.loop_point = 0;
      r.end_point = static_cast<std::int32_t>(std::min<std::int64_t>(r.length_ms, INT32_MAX));
      r.pan = r.speed = 256;
      r.state = State::loaded;
      return;
    case Code::play:
      play(r, v, now);
      return;
    case Code::pause:
      set_pause(*c.node, v == 1);
      return;
    case Code::fade_out:
      fade_out(r, v, now);
      return;
    case Code::set_volume:
      r.volume = r.fade_start = r.fade_target = r.previous_target = clamp_volume(v);
      return;  // applied with every pass
    case Code::set_target:
      r.previous_target = r.fade_target;
      r.fade_target = clamp_volume(v);
      return;
    case Code::set_play_limit:
      if (r.format > 0) r.play_limit = static_cast<std::uint32_t>(std::clamp<std::int64_t>(v, 0, UINT32_MAX));
      return;
    case Code::set_end:
      r.end_point = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, r.length_ms));
      if (r.reader) r.reader->end_point_ms = r.end_point;
      return;
    case Code::set_start:
      r.start_point = v < r.length_ms ? static_cast<std::int32_t>(std::max<std::int64_t>(v, INT32_MIN)) : 0;
      return;
    case Code::set_loop:
      r.loop_point = v < r.length_ms ? static_cast<std::int32_t>(std::max<std::int64_t>(v, INT32_MIN)) : 0;
      if (r.reader) r.reader->loop_point_ms = std::max(r.loop_point, 0);
      return;
    case Code::set_pan:
      r.pan = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
      if (r.voice) mixer_.set_pan(*r.voice, pan_mb(r.pan));
      return;
    case Code::set_speed:
      r.speed = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
      if (r.voice) mixer_.set_frequency(*r.voice, speed_frequency(r.speed, r.pcm.rate));
      return;
    case Code::nothing:
      return;
    case Code::release:
      release(r, true);
      return;
  }
}

void SoundSystem::release(SoundRecord& r, bool forget_file) {
  if (r.voice) {
    mixer_.remove(r.voice);
    r.voice.reset();
  }
  r.reader.reset();
  r.staging.clear();
  r.staging.shrink_to_fit();
  r.state = State::idle;
  if (forget_file) {
    r.file_name.clear();
    r.bytes.reset();
    r.format = 0;
  }
}

bool SoundSystem::open_voice(SoundRecord& r) {
  if (!r.reader) {
    if (!r.bytes) return false;
    // Played again after it went idle: the kept bytes are opened again.
    SoundOpen open = open_sound(r.bytes, r.format);
    if (!open.decoder) {
      log("sound: " + r.file_name + ": " + open.reason);
      return false;
    }
    r.reader = std::make_unique<SectionReader>(std::move(open.decoder));
  }
  if (!r.voice) r.voice = mixer_.create(r.reader->format());
  return true;
}

void SoundSystem::fill_half(SoundRecord& r, int half) {
  const std::size_t first = r.voice->half_bytes();
  const std::size_t offset = half == 0 ? 0 : first;
  const std::size_t size = half == 0 ? first : r.voice->ring_bytes() - first;
  r.staging.resize(size);
  if (int rc = r.reader->fill(r.staging); rc < 0) {
    log("sound: " + r.file_name + ": decoding failed (" + std::to_string(rc) + ")");
    std::fill(r.staging.begin(), r.staging.end(), r.pcm.bits == 8 ? 128 : 0);
  }
  mixer_.write(*r.voice, offset, r.staging);
}

void SoundSystem::play(SoundRecord& r, std::int64_t fade_time, std::uint32_t now) {
  const std::int32_t t = static_cast<std::int32_t>(std::clamp<std::int64_t>(fade_time, 0, INT32_MAX));
  r.fade_time = t;
  r.fade_start_time = now;
  if (r.state == State::idle || r.state == State::loaded) {
    if (!open_voice(r)) return;
    const std::int32_t start = r.start_point < r.end_point ? r.start_point : 0;
    SectionReader& reader = *r.reader;
    reader.end_point_ms = r.end_point;
    reader.loop_point_ms = std::max(r.loop_point, 0);
    reader.remaining_loops = r.play_limit;
    if (int rc = reader.seek(start); rc < 0) {
      log("sound: " + r.file_name + ": seek failed (" + std::to_string(rc) + ")");
      return;
    }
    r.position = bytes_for_ms(r.pcm, start);
    r.plays_done = 0;
    // Both halves hold audio before the voice starts.
    fill_half(r, 0);
    fill_half(r, 1);
    mixer_.set_cursor(*r.voice, 0);
    r.last_cursor = 0;
    r.playing_half = 0;
    r.volume = 0;
    r.fade_start = 0;
    mixer_.set_volume(*r.voice, -10000);
    mixer_.set_pan(*r.voice, pan_mb(r.pan));
    mixer_.set_frequency(*r.voice, speed_frequency(r.speed, r.pcm.rate));
    apply_pause(r);
    mixer_.play(*r.voice, true);
  } else {
    // Playing: the fade starts again from the current volume; fading out:
    // back towards the level it left.
    if (r.state == State::fading_out) r.fade_target = r.previous_target;
    r.fade_start = r.volume;
  }
  r.fade_slope = t > 0 ? (static_cast<std::int64_t>(r.fade_target) - r.fade_start) * 1024 / t : 0;
  r.state = State::fading_in;
}

void SoundSystem::fade_out(SoundRecord& r, std::int64_t fade_time, std::uint32_t now) {
  if (!r.is_playing()) return;
  const std::int32_t t = static_cast<std::int32_t>(std::clamp<std::int64_t>(fade_time, 0, INT32_MAX));
  if (r.state != State::fading_out) r.previous_target = r.fade_target;
  r.fade_start = r.volume;
  r.fade_target = 0;
  r.fade_time = t;
  r.fade_start_time = now;
  r.fade_slope = t > 0 ? -static_cast<std::int64_t>(r.volume) * 1024 / t : 0;
  r.state = State::fading_out;
}

void SoundSystem::set_pause(trees::Node& node, bool paused) {
  for_each_record(node, [&](trees::Node&, SoundRecord& r) {
    r.paused = paused;
    apply_pause(r);
  });
}

void SoundSystem::apply_pause(SoundRecord& r) {
  if (r.voice) mixer_.set_paused(*r.voice, r.paused || system_paused_);
}

// ---- passes -----------------------------------------------------------------

void SoundSystem::apply_volume(const trees::Node& node, SoundRecord& r) {
  // The object's own volume times every group's above it, each /256.
  double v = r.switch_value == 1 ? r.volume / 256.0 : 0.0;
  for (const trees::Node* p = node.parent(); p && v > 0; p = p->parent())
    if (const SoundRecord* g = sound_of(*p)) v *= g->switch_value == 1 ? g->volume / 256.0 : 0.0;
  mixer_.set_volume(*r.voice, volume_mb(static_cast<std::int64_t>(v * 256.0 + 0.5)));
}

void SoundSystem::run_fades(trees::Node& node, std::uint32_t now, bool system_paused) {
  const std::uint32_t since_last = passed_ ? now - last_pass_ : 0;
  for_each_record(node, [&](trees::Node&, SoundRecord& r) {
    if (r.state != State::fading_in && r.state != State::fading_out) return;
    if (r.paused || system_paused) {
      r.fade_start_time += since_last;
      return;
    }
    const std::int64_t elapsed = static_cast<std::uint32_t>(now - r.fade_start_time);
    std::int64_t v = r.fade_time > 0 ? r.fade_start + elapsed * r.fade_slope / 1024 : r.fade_target;
    const bool reached = r.fade_slope >= 0 ? v >= r.fade_target : v <= r.fade_target;
    if (reached) v = r.fade_target;
    r.volume = clamp_volume(v);
    if (!reached) return;
    if (r.state == State::fading_in) {
      r.state = State::playing;
      return;
    }
    r.volume = r.fade_start = r.fade_target = r.previous_target = 256;
    release(r, false);
  });
}

void SoundSystem::count_plays(trees::Node& node) {
  for_each_record(node, [&](trees::Node&, SoundRecord& r) {
    if (!r.is_playing() || !r.voice || r.paused || system_paused_) return;
    const std::size_t ring = r.voice->ring_bytes();
    const std::size_t cursor = mixer_.cursor(*r.voice);
    r.position += static_cast<std::int64_t>((cursor + ring - r.last_cursor) % ring);
    r.last_cursor = cursor;
    const std::int64_t end = bytes_for_ms(r.pcm, r.end_point);
    if (r.position < end) return;
    ++r.plays_done;
    if (r.play_limit != 0 && r.plays_done >= r.play_limit) {
      release(r, false);
      return;
    }
    // The next pass from the loop point, keeping what was played past the end.
    r.position = bytes_for_ms(r.pcm, std::max(r.loop_point, 0)) + (r.position - end);
  });
}

void SoundSystem::stream(trees::Node& node) {
  for_each_record(node, [&](trees::Node& n, SoundRecord& r) {
    if (!r.is_playing() || !r.voice) return;
    apply_volume(n, r);
    const int half = mixer_.cursor(*r.voice) < r.voice->half_bytes() ? 0 : 1;
    if (half == r.playing_half) return;
    fill_half(r, r.playing_half);  // the half playback just left
    r.playing_half = half;
  });
}

void SoundSystem::pass(std::uint32_t now) {
  // A device without its own clock renders all that is due at once; when
  // the engine clock ran far ahead of the last pass (a simulated clock, a
  // thread kept waiting) it catches up in steps, each followed by
  // streaming, so playback never overtakes a half that was not refilled.
  // A step renders the span since the last pass with the commands posted
  // up to its start, and ends where the next queued command was posted, so
  // each command takes effect at its own time in what the device plays.
  constexpr std::uint32_t catch_up_step = 100;  // ms, well under half a ring
  if (!hooks_.advance_device || !passed_ || !later(now, last_pass_)) {
    pass_at(now, now);
    return;
  }
  while (later(now, last_pass_)) {
    std::uint32_t target = later(now, last_pass_ + catch_up_step) ? last_pass_ + catch_up_step : now;
    if (auto next = next_command_time(); next && later(*next, last_pass_) && later(target, *next)) target = *next;
    pass_at(target, last_pass_);
  }
}

void SoundSystem::pass_at(std::uint32_t now, std::uint32_t commands_until) {
  {
    std::lock_guard t(tree_lock_);
    const bool paused = hooks_.system_paused && hooks_.system_paused();
    if (paused != system_paused_) {
      system_paused_ = paused;
      for_each_record(*root_, [&](trees::Node&, SoundRecord& r) { apply_pause(r); });
    }
    process_commands(commands_until);
    run_fades(*root_, now, system_paused_);
    count_plays(*root_);
    stream(*root_);
    last_pass_ = now;
    passed_ = true;
  }
  if (hooks_.advance_device) hooks_.advance_device(now);
}

std::uint32_t SoundSystem::clock_reading() {
  std::lock_guard q(queue_lock_);  // see post
  return hooks_.now_ms ? hooks_.now_ms() : 0;
}

void SoundSystem::idle_all(trees::Node& node) {
  for_each_record(node, [&](trees::Node&, SoundRecord& r) {
    if (r.is_playing()) release(r, false);
  });
}

// ---- the thread ---------------------------------------------------------------

void SoundSystem::start(std::function<bool()> open_device) {
  if (running_.load()) return;
  quit_ = false;
  running_ = true;
  thread_ = std::thread([this, open_device = std::move(open_device)] {
    sound_on_ = open_device ? open_device() : false;
    reached_loop_ = true;
    while (!quit_.load()) {
      {
        std::unique_lock q(queue_lock_);
        const auto sleep = std::chrono::milliseconds(written_ == read_ ? 20 : 3);
        queue_changed_.wait_for(q, sleep, [this] { return quit_.load() || written_ != read_; });
      }
      if (quit_.load()) break;
      pass(clock_reading());
    }
    // A device that mixes on the engine clock is brought up to the end
    // while the sounds still play: on a simulated clock the engine may
    // have run far ahead of the last pass, and what it played then is
    // still to be mixed (a recording of the run would end in silence).
    if (hooks_.advance_device && sound_on_) pass(clock_reading());
    std::lock_guard t(tree_lock_);
    process_commands(hooks_.now_ms ? hooks_.now_ms() : 0);
    idle_all(*root_);
  });
}

void SoundSystem::stop() {
  quit_ = true;
  queue_changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  running_ = false;
  queue_changed_.notify_all();
}

void SoundSystem::abandon() {
  // The thread is stuck in the device; the engine is ending, so it is left.
  quit_ = true;
  if (thread_.joinable()) thread_.detach();
  running_ = false;
}

}  // namespace kivra::sound
