#pragma once
// Writing WAV images: PCM for the mixer's recordings (--audio-out), and any
// format chunk for the fixture writers that make test files.
#include <cstdint>
#include <span>
#include <vector>

namespace kivra::sound {

struct WavFormatChunk {
  std::uint16_t tag = 1, channels = 2;
  std::uint32_t rate = 44100, bytes_per_second = 0;
  std::uint16_t block = 0, bits = 16;
  std::vector<std::uint8_t> extra;  // after the size field (written when not empty)
};

std::vector<std::uint8_t> wav_image(const WavFormatChunk& format, std::span<const std::uint8_t> data);
std::vector<std::uint8_t> pcm16_wav(std::span<const std::int16_t> samples, int channels, int rate);

}  // namespace kivra::sound
