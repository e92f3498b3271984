#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kivra::sound {
namespace {

using Guard = std::lock_guard<std::mutex>;

// 10^(mB/2000) in Q15.
std::int32_t gain_q15(std::int32_t mb) {
  if (mb <= -10000) return 0;
  return static_cast<std::int32_t>(std::lrint(std::pow(10.0, std::min(mb, 0) / 2000.0) * 32768.0));
}

template <int Channels, int Bits>
std::int32_t sample(const std::uint8_t* ring, std::size_t frame, int channel) {
  if constexpr (Bits == 8) {
    return (static_cast<std::int32_t>(ring[frame * Channels + static_cast<std::size_t>(channel)]) - 128) << 8;
  } else {
    std::int16_t s;
    std::memcpy(&s, ring + (frame * Channels + static_cast<std::size_t>(channel)) * 2, 2);
    return s;
  }
}

// Adds frames [0, count) of one voice; position and step in 32.32 frames.
template <int Channels, int Bits>
void mix_voice(const std::uint8_t* ring, std::size_t ring_frames, std::uint64_t& position, std::uint64_t step,
               std::int32_t left_gain, std::int32_t right_gain, std::int32_t* sum, std::size_t count) {
  const std::uint64_t wrap = static_cast<std::uint64_t>(ring_frames) << 32;
  std::uint64_t pos = position;
  std::size_t done = 0;
  while (done < count) {
    while (pos >= wrap) pos -= wrap;
    // Frames whose next frame needs no wrap-around.
    const std::uint64_t last = static_cast<std::uint64_t>(ring_frames - 1) << 32;
    std::size_t run = pos < last ? static_cast<std::size_t>((last - pos + step - 1) / step) : 0;
    run = std::min(run, count - done);
    for (std::size_t k = 0; k < run; ++k, pos += step) {
      const std::size_t i = static_cast<std::size_t>(pos >> 32);
      const std::int32_t frac = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);
      const std::int32_t a0 = sample<Channels, Bits>(ring, i, 0), b0 = sample<Channels, Bits>(ring, i + 1, 0);
      const std::int32_t l = a0 + (((b0 - a0) * frac) >> 15);
      std::int32_t r = l;
      if constexpr (Channels == 2) {
        const std::int32_t a1 = sample<Channels, Bits>(ring, i, 1), b1 = sample<Channels, Bits>(ring, i + 1, 1);
        r = a1 + (((b1 - a1) * frac) >> 15);
      }
      sum[2 * (done + k)] += (l * left_gain) >> 15;
      sum[2 * (done + k) + 1] += (r * right_gain) >> 15;
    }
    done += run;
    if (run > 0) continue;  // wrapped at the top: a step may pass the ring's end
    // One frame at the ring's end, interpolating towards frame 0.
    const std::size_t i = static_cast<std::size_t>(pos >> 32);
    const std::size_t j = i + 1 >= ring_frames ? 0 : i + 1;
    const std::int32_t frac = static_cast<std::int32_t>((pos >> 17) & 0x7FFF);
    for (int c = 0; c < 2; ++c) {
      const int ch = Channels == 2 ? c : 0;
      const std::int32_t a = sample<Channels, Bits>(ring, i, ch), b = sample<Channels, Bits>(ring, j, ch);
      sum[2 * done + static_cast<std::size_t>(c)] += ((a + (((b - a) * frac) >> 15)) * (c ? right_gain : left_gain)) >> 15;
    }
    ++done;
    pos += step;
  }
  while (pos >= wrap) pos -= wrap;
  position = pos;
}

}  // namespace

std::shared_ptr<Voice> Mixer::create(const PcmFormat& format) {
  auto v = std::make_shared<Voice>();
  v->format_ = format;
  v->frames_ = std::max<std::size_t>(format.rate, 2);
  v->ring_.assign(v->frames_ * format.block, format.bits == 8 ? 128 : 0);
  v->half_ = v->frames_ / 2 * format.block;
  v->frequency_ = format.rate;
  Guard g(lock_);
  voices_.push_back(v);
  return v;
}

void Mixer::remove(const std::shared_ptr<Voice>& voice) {
  Guard g(lock_);
  std::erase(voices_, voice);
}

std::size_t Mixer::voice_count() const {
  Guard g(lock_);
  return voices_.size();
}

void Mixer::write(Voice& v, std::size_t offset, std::span<const std::uint8_t> bytes) {
  Guard g(lock_);
  if (offset >= v.ring_.size()) return;
  std::memcpy(v.ring_.data() + offset, bytes.data(), std::min(bytes.size(), v.ring_.size() - offset));
}

void Mixer::play(Voice& v, bool playing) {
  Guard g(lock_);
  v.playing_ = playing;
}
void Mixer::set_cursor(Voice& v, std::size_t byte) {
  Guard g(lock_);
  v.position_ = static_cast<std::uint64_t>(std::min(byte / std::max<std::size_t>(v.format_.block, 1), v.frames_ - 1)) << 32;
}
void Mixer::set_paused(Voice& v, bool paused) {
  Guard g(lock_);
  v.paused_ = paused;
}
void Mixer::set_volume(Voice& v, std::int32_t mb) {
  Guard g(lock_);
  v.volume_mb_ = std::clamp(mb, -10000, 0);
}
void Mixer::set_pan(Voice& v, std::int32_t mb) {
  Guard g(lock_);
  v.pan_mb_ = std::clamp(mb, -10000, 10000);
}
void Mixer::set_frequency(Voice& v, std::uint32_t hz) {
  Guard g(lock_);
  v.frequency_ = std::clamp<std::uint32_t>(hz, 100, 200000);
}

std::size_t Mixer::cursor(const Voice& v) const {
  Guard g(lock_);
  return static_cast<std::size_t>(v.position_ >> 32) * v.format_.block;
}

int Mixer::level(const Voice& v, int channel) const {
  Guard g(lock_);
  const PcmFormat& f = v.format_;
  if ((f.channels != 1 && f.channels != 2) || (f.bits != 8 && f.bits != 16)) return -1;
  const std::size_t frame = static_cast<std::size_t>(v.position_ >> 32);
  const std::size_t sample_index = frame * f.channels + (f.channels == 2 ? static_cast<std::size_t>(channel) : 0);
  if (f.bits == 8) return std::abs(static_cast<int>(v.ring_[sample_index]) - 128);
  std::int16_t s;
  std::memcpy(&s, v.ring_.data() + sample_index * 2, 2);
  return std::abs(static_cast<int>(s));
}

void Mixer::mix(std::int16_t* out, std::size_t frames) {
  Guard g(lock_);
  sum_.assign(frames * 2, 0);
  for (const auto& vp : voices_) {
    Voice& v = *vp;
    if (!v.playing_ || v.paused_ || v.frames_ < 2) continue;
    const std::uint64_t step = (static_cast<std::uint64_t>(v.frequency_) << 32) / static_cast<std::uint64_t>(rate_);
    const std::int32_t gain = gain_q15(v.volume_mb_);
    // A negative pan attenuates the right side, a positive one the left.
    const std::int32_t side = gain_q15(-std::abs(v.pan_mb_));
    const std::int32_t left = v.pan_mb_ > 0 ? (gain * side) >> 15 : gain;
    const std::int32_t right = v.pan_mb_ < 0 ? (gain * side) >> 15 : gain;
    if (left == 0 && right == 0) {
      // Silent voices still move on.
      const std::uint64_t wrap = static_cast<std::uint64_t>(v.frames_) << 32;
      v.position_ = static_cast<std::uint64_t>((static_cast<unsigned __int128>(v.position_) + static_cast<unsigned __int128>(step) * frames) % wrap);
      continue;
    }
    const std::uint8_t* ring = v.ring_.data();
    const bool stereo = v.format_.channels == 2, wide = v.format_.bits == 16;
    if (stereo && wide) mix_voice<2, 16>(ring, v.frames_, v.position_, step, left, right, sum_.data(), frames);
    else if (wide) mix_voice<1, 16>(ring, v.frames_, v.position_, step, left, right, sum_.data(), frames);
    else if (stereo) mix_voice<2, 8>(ring, v.frames_, v.position_, step, left, right, sum_.data(), frames);
    else mix_voice<1, 8>(ring, v.frames_, v.position_, step, left, right, sum_.data(), frames);
  }
  for (std::size_t i = 0; i < frames * 2; ++i)
    out[i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(sum_[i], -32768, 32767));
}

}  // namespace kivra::sound
