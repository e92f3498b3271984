#pragma once
// The PCM a sound object plays: signed 16-bit or unsigned 8-bit
// little-endian samples, 1 or 2 channels interleaved. Decoders hand this
// format to the sound system, which sizes the object's one-second ring by
// bytes_per_second.
#include <cstdint>

namespace kivra::sound {

struct PcmFormat {
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;
  std::uint32_t bytes_per_second = 0;
  std::uint16_t block = 0;  // bytes of one frame
  std::uint16_t bits = 0;   // 8 or 16

  static PcmFormat of(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
    const auto block = static_cast<std::uint16_t>(channels * bits / 8);
    return {channels, rate, rate * block, block, bits};
  }
};

// How an object's audio is produced (scripts read it as the source kind).
enum class SourceKind : std::uint8_t { wav_pcm = 0, ogg = 1, wav_converted = 2 };

// Sound file formats as scripts read them.
inline constexpr std::uint8_t format_ogg = 1;
inline constexpr std::uint8_t format_wav = 2;

// Bytes for a time, rounded down to whole frames (64-bit: long files at
// high rates overflow 32 bits).
inline std::int64_t bytes_for_ms(const PcmFormat& f, std::int64_t ms) {
  if (f.block == 0) return 0;
  const std::int64_t bytes = ms * static_cast<std::int64_t>(f.bytes_per_second) / 1000;
  return bytes / f.block * f.block;
}
inline std::int64_t ms_for_bytes(const PcmFormat& f, std::int64_t bytes) {
  return f.bytes_per_second ? bytes * 1000 / static_cast<std::int64_t>(f.bytes_per_second) : 0;
}

}  // namespace kivra::sound
