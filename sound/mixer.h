#pragma once
// Our own mixer. Each sound object plays through a Voice: a one-second
// ring of the object's PCM that the mixer reads at the voice's frequency
// (resampling by linear interpolation, so speed changes pitch as a sound
// card's buffer frequency does), scaled by gain 10^(mB/2000) and the pan's
// attenuation of one side, summed into interleaved 16-bit stereo at the
// output rate. The sound thread writes ring halves and parameters, the
// output device's thread calls mix(); one mutex keeps them apart.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "sound/pcm_format.h"

namespace kivra::sound {

class Mixer;

class Voice {
public:
  const PcmFormat& format() const { return format_; }
  std::size_t ring_bytes() const { return ring_.size(); }
  std::size_t half_bytes() const { return half_; }  // the first half; the second is the rest

private:
  friend class Mixer;
  PcmFormat format_;
  std::vector<std::uint8_t> ring_;
  std::size_t frames_ = 0, half_ = 0;
  std::uint64_t position_ = 0;  // frames, 32.32 fixed point
  std::uint32_t frequency_ = 0;
  std::int32_t volume_mb_ = -10000, pan_mb_ = 0;
  bool playing_ = false, paused_ = false;
};

class Mixer {
public:
  explicit Mixer(int output_rate = 44100) : rate_(output_rate) {}
  int output_rate() const { return rate_; }

  // A new voice of one second of silence, stopped, at the format's rate.
  std::shared_ptr<Voice> create(const PcmFormat& format);
  void remove(const std::shared_ptr<Voice>& voice);
  std::size_t voice_count() const;

  void write(Voice& v, std::size_t offset, std::span<const std::uint8_t> bytes);
  void play(Voice& v, bool playing);  // a started voice plays from its cursor, looping
  void set_cursor(Voice& v, std::size_t byte);
  void set_paused(Voice& v, bool paused);
  void set_volume(Voice& v, std::int32_t mb);
  void set_pan(Voice& v, std::int32_t mb);
  void set_frequency(Voice& v, std::uint32_t hz);
  // The byte offset in the ring being played.
  std::size_t cursor(const Voice& v) const;
  // The magnitude of the frame at the cursor's sample for a channel; -1
  // when the voice's format has no such reading.
  int level(const Voice& v, int channel) const;

  // Adds every playing voice into `frames` stereo frames of silence.
  void mix(std::int16_t* out, std::size_t frames);

private:
  int rate_;
  mutable std::mutex lock_;
  std::vector<std::shared_ptr<Voice>> voices_;
  std::vector<std::int32_t> sum_;
};

}  // namespace kivra::sound
