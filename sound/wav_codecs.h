#pragma once
// Our own converters from the WAV encodings the engine accepts to signed
// 16-bit PCM (what the Windows audio compression manager did for these
// files): wide PCM (24, 32 bits), IEEE float (32, 64), A-law, mu-law, and
// Microsoft and IMA ADPCM. Each takes the whole data chunk and appends
// interleaved samples to `out`; a trailing partial frame or block is
// decoded as far as its bytes go.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kivra::sound {

inline constexpr std::uint16_t tag_pcm = 1;
inline constexpr std::uint16_t tag_ms_adpcm = 2;
inline constexpr std::uint16_t tag_float = 3;
inline constexpr std::uint16_t tag_alaw = 6;
inline constexpr std::uint16_t tag_mulaw = 7;
inline constexpr std::uint16_t tag_ima_adpcm = 0x11;
inline constexpr std::uint16_t tag_extensible = 0xFFFE;

void convert_wide_pcm(std::span<const std::uint8_t> data, int bits, std::vector<std::int16_t>& out);
void convert_float(std::span<const std::uint8_t> data, int bits, std::vector<std::int16_t>& out);
void convert_alaw(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out);
void convert_mulaw(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out);
std::int16_t alaw_sample(std::uint8_t code);
std::int16_t mulaw_sample(std::uint8_t code);

// Samples per channel that one ADPCM block of `block` bytes holds.
std::size_t ima_samples_per_block(std::size_t block, int channels);
std::size_t ms_samples_per_block(std::size_t block, int channels);

// IMA ADPCM (WAV layout: per channel a 4-byte header, then 4-byte groups
// of 8 samples per channel in turn, low nibble first).
void decode_ima_adpcm(std::span<const std::uint8_t> data, int channels, std::size_t block,
                      std::vector<std::int16_t>& out);

// Microsoft ADPCM with the coefficient pairs of the file's format chunk.
struct MsCoefficient {
  std::int16_t c1, c2;
};
void decode_ms_adpcm(std::span<const std::uint8_t> data, int channels, std::size_t block,
                     std::span<const MsCoefficient> coefficients, std::vector<std::int16_t>& out);

// The seven coefficient pairs every MS ADPCM file carries.
std::span<const MsCoefficient> standard_ms_coefficients();

// The step tables, for encoders that must mirror the decoders.
std::span<const std::int16_t> ima_step_table();
int ima_index_adjust(int nibble);
std::span<const std::int16_t> ms_adaptation_table();

}  // namespace kivra::sound
