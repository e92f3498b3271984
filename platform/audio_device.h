#pragma once
// The sound output device. The mixer fills blocks of interleaved signed
// 16-bit samples when the device asks for them (from the device's thread).
// The SDL device plays through the sound card from its own thread; the
// null device has no clock of its own: it accepts every format and mixes
// when driven, by hand (render) or by the engine clock (advance_to), so
// headless runs still produce their mixed sound.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace kivra::platform {

struct AudioFormat {
  int rate = 44100;
  int channels = 2;
  int block_frames = 1024;
};

// Fills `frames` frames of `channels` samples each.
using AudioFill = std::function<void(std::int16_t* samples, std::size_t frames)>;

class AudioDevice {
public:
  virtual ~AudioDevice() = default;
  virtual bool open(const AudioFormat& format, AudioFill fill) = 0;
  virtual void close() = 0;
  virtual bool is_open() const = 0;
  virtual void set_paused(bool paused) = 0;
  virtual AudioFormat format() const = 0;
  // A device without its own clock mixes the frames due by this time of
  // the engine clock; a real device ignores it.
  virtual void advance_to(std::uint32_t now_ms) { (void)now_ms; }
};

class NullAudioDevice final : public AudioDevice {
public:
  bool open(const AudioFormat& format, AudioFill fill) override {
    format_ = format;
    fill_ = std::move(fill);
    open_ = true;
    return true;
  }
  void close() override {
    open_ = false;
    fill_ = nullptr;
  }
  bool is_open() const override { return open_; }
  void set_paused(bool paused) override { paused_ = paused; }
  AudioFormat format() const override { return format_; }

  // Asks the mixer for `frames` frames, as a real device thread would.
  std::vector<std::int16_t> render(std::size_t frames) {
    std::vector<std::int16_t> out(frames * static_cast<std::size_t>(format_.channels), 0);
    if (open_ && !paused_ && fill_) fill_(out.data(), frames);
    return out;
  }
  void advance_to(std::uint32_t now_ms) override {
    if (!started_) {
      started_ = true;
      origin_ = now_ms;
    }
    const std::uint64_t due = static_cast<std::uint64_t>(now_ms - origin_) * static_cast<std::uint64_t>(format_.rate) / 1000;
    while (rendered_ < due) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(due - rendered_, 4096));
      render(n);
      rendered_ += n;
    }
    if (now_ms - origin_ > 0x40000000u) {  // re-base long before the clock wraps
      origin_ = now_ms;
      rendered_ = 0;
    }
  }

private:
  AudioFormat format_;
  AudioFill fill_;
  bool open_ = false, paused_ = false;
  bool started_ = false;
  std::uint32_t origin_ = 0;
  std::uint64_t rendered_ = 0;
};

// The sound card through SDL2 audio (a null pointer when SDL has none).
std::unique_ptr<AudioDevice> make_sdl_audio_device();

}  // namespace kivra::platform
