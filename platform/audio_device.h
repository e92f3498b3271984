#pragma once
// The sound output device. The mixer fills blocks of interleaved signed
// 16-bit samples when the device asks for them (from the device's thread).
// Only the null device exists so far: it accepts every format and is
// driven by hand (render) in tests.
#include <cstddef>
#include <cstdint>
#include <functional>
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

private:
  AudioFormat format_;
  AudioFill fill_;
  bool open_ = false, paused_ = false;
};

}  // namespace kivra::platform
