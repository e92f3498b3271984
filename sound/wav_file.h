#pragma once
// Opening a WAV file held in memory. The chunks are walked from offset 12
// with every size checked against the bytes there; the format chunk is
// validated (channels 1 or 2, a non-zero rate, the block size and byte rate
// recomputed from the other fields) and the data chunk must hold at least
// one frame. PCM of 8 and 16 bits plays from the file bytes; every other
// accepted encoding is converted once to 16-bit PCM. A refused file gets a
// negative code and a reason naming what is wrong with it.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "sound/pcm_format.h"

namespace kivra::sound {

inline constexpr int wav_not_riff = -1;
inline constexpr int wav_no_format = -2;
inline constexpr int wav_no_data = -3;
inline constexpr int wav_bad_format = -4;
inline constexpr int wav_bad_chunk = -5;
inline constexpr int wav_unsupported = -6;

struct WavImage {
  PcmFormat format;
  std::uint16_t tag = 0;  // the file's own encoding
  SourceKind kind = SourceKind::wav_pcm;
  // wav_pcm: the data chunk within the file bytes; wav_converted: `pcm`.
  std::size_t data_offset = 0, data_size = 0;
  std::vector<std::uint8_t> pcm;
  std::int64_t length_ms = 0;
};

struct WavOpen {
  int code = 0;  // 0 or a negative code
  std::string reason;
  WavImage image;
};

WavOpen open_wav(std::span<const std::uint8_t> file);

}  // namespace kivra::sound
