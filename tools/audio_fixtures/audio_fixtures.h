#pragma once
// Sound files for tests, benchmarks and the demo, written by our own code:
// ramp-valued PCM (each sample tells its frame), encoders for IMA and MS
// ADPCM, A-law and mu-law that mirror the engine's decoders, and Ogg Vorbis
// through libvorbisenc (one stream, or two chained).
#include <cstdint>
#include <span>
#include <vector>

#include "sound/wav_writer.h"

namespace kivra::audio_fixtures {

// Interleaved 16-bit frames: channel 0 of frame i is (i * step) wrapped to
// 16 bits, channel 1 its negation.
std::vector<std::int16_t> ramp(std::size_t frames, int channels, int step = 1);
// A sine tone at `amplitude`.
std::vector<std::int16_t> tone(std::size_t frames, int channels, int rate, double hz, double amplitude);

std::vector<std::uint8_t> pcm8_wav(std::span<const std::uint8_t> samples, int channels, int rate);
std::vector<std::uint8_t> pcm_wav(std::span<const std::int16_t> samples, int channels, int rate, int bits);  // 16, 24, 32
std::vector<std::uint8_t> float_wav(std::span<const std::int16_t> samples, int channels, int rate, int bits);  // 32, 64
std::vector<std::uint8_t> alaw_wav(std::span<const std::int16_t> samples, int channels, int rate);
std::vector<std::uint8_t> mulaw_wav(std::span<const std::int16_t> samples, int channels, int rate);

// ADPCM data (whole blocks, the last one padded) and its WAV file.
std::vector<std::uint8_t> ima_encode(std::span<const std::int16_t> samples, int channels, std::size_t block);
std::vector<std::uint8_t> ima_wav(std::span<const std::int16_t> samples, int channels, int rate, std::size_t block);
std::vector<std::uint8_t> ms_adpcm_wav(std::span<const std::int16_t> samples, int channels, int rate, std::size_t block);

// Ogg Vorbis at quality 0.4; `chained` appends a second logical stream.
std::vector<std::uint8_t> ogg_vorbis(std::span<const std::int16_t> samples, int channels, int rate,
                                     bool chained = false);

}  // namespace kivra::audio_fixtures
