#include "sound/wav_codecs.h"

#include <algorithm>
#include <limits>
#include <array>
#include <cmath>
#include <cstring>

namespace kivra::sound {
namespace {

std::int16_t clamp16(std::int32_t v) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(v, -32768, 32767));
}

constexpr std::array<std::int16_t, 89> kImaSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr std::array<int, 8> kImaIndex = {-1, -1, -1, -1, 2, 4, 6, 8};

constexpr std::array<std::int16_t, 16> kMsAdapt = {230, 230, 230, 230, 307, 409, 512, 614,
                                                   768, 614, 512, 409, 307, 230, 230, 230};
constexpr std::array<MsCoefficient, 7> kMsCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

struct ImaState {
  int predictor = 0;
  int index = 0;
  std::int16_t step(int nibble) {
    const int s = kImaSteps[static_cast<std::size_t>(index)];
    int diff = s >> 3;
    if (nibble & 1) diff += s >> 2;
    if (nibble & 2) diff += s >> 1;
    if (nibble & 4) diff += s;
    predictor = std::clamp(nibble & 8 ? predictor - diff : predictor + diff, -32768, 32767);
    index = std::clamp(index + kImaIndex[static_cast<std::size_t>(nibble & 7)], 0, 88);
    return static_cast<std::int16_t>(predictor);
  }
};

std::int16_t read16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::span<const std::int16_t> ima_step_table() { return kImaSteps; }
int ima_index_adjust(int nibble) { return kImaIndex[static_cast<std::size_t>(nibble & 7)]; }
std::span<const std::int16_t> ms_adaptation_table() { return kMsAdapt; }
std::span<const MsCoefficient> standard_ms_coefficients() { return kMsCoefficients; }

void convert_wide_pcm(std::span<const std::uint8_t> data, int bits, std::vector<std::int16_t>& out) {
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  // The two most significant bytes of each little-endian sample.
  for (std::size_t i = 0; i + width <= data.size(); i += width)
    out.push_back(read16(&data[i + width - 2]));
}

void convert_float(std::span<const std::uint8_t> data, int bits, std::vector<std::int16_t>& out) {
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  for (std::size_t i = 0; i + width <= data.size(); i += width) {
    double v;
    if (width == 4) {
      float f;
      std::memcpy(&f, &data[i], 4);
      v = f;
    } else {
      std::memcpy(&v, &data[i], 8);
    }
    if (!std::isfinite(v)) v = 0;  // NaN and infinities play as silence
    out.push_back(clamp16(static_cast<std::int32_t>(std::lrint(std::clamp(v, -1.0, 1.0) * 32767.0))));
  }
}

std::int16_t alaw_sample(std::uint8_t code) {
  code ^= 0x55;
  const int exponent = (code >> 4) & 7;
  const int mantissa = code & 15;
  int v = exponent == 0 ? (mantissa << 4) + 8 : ((mantissa << 4) + 0x108) << (exponent - 1);
  return static_cast<std::int16_t>(code & 0x80 ? v : -v);
}

std::int16_t mulaw_sample(std::uint8_t code) {
  code = static_cast<std::uint8_t>(~code);
  const int exponent = (code >> 4) & 7;
  const int mantissa = code & 15;
  const int v = (((mantissa << 3) + 0x84) << exponent) - 0x84;
  return static_cast<std::int16_t>(code & 0x80 ? -v : v);
}

void convert_alaw(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out) {
  for (std::uint8_t c : data) out.push_back(alaw_sample(c));
}
void convert_mulaw(std::span<const std::uint8_t> data, std::vector<std::int16_t>& out) {
  for (std::uint8_t c : data) out.push_back(mulaw_sample(c));
}

std::size_t ima_samples_per_block(std::size_t block, int channels) {
  const std::size_t header = 4 * static_cast<std::size_t>(channels);
  return block < header ? 0 : (block - header) * 2 / static_cast<std::size_t>(channels) + 1;
}

std::size_t ms_samples_per_block(std::size_t block, int channels) {
  const std::size_t header = 7 * static_cast<std::size_t>(channels);
  return block < header ? 0 : (block - header) * 2 / static_cast<std::size_t>(channels) + 2;
}

void decode_ima_adpcm(std::span<const std::uint8_t> data, int channels, std::size_t block,
                      std::vector<std::int16_t>& out) {
  const std::size_t ch = static_cast<std::size_t>(channels);
  const std::size_t header = 4 * ch;
  if (ch == 0 || block <= header) return;
  for (std::size_t at = 0; at + header <= data.size(); at += block) {
    const std::size_t size = std::min(block, data.size() - at);
    const std::uint8_t* b = &data[at];
    std::array<ImaState, 2> state{};
    for (std::size_t c = 0; c < ch; ++c) {
      state[c].predictor = read16(b + 4 * c);
      state[c].index = std::min<int>(b[4 * c + 2], 88);
      out.push_back(static_cast<std::int16_t>(state[c].predictor));
    }
    // Groups of 4 bytes per channel hold 8 samples each.
    const std::size_t groups = (size - header) / (4 * ch);
    for (std::size_t g = 0; g < groups; ++g) {
      std::array<std::int16_t, 16> samples{};
      for (std::size_t c = 0; c < ch; ++c) {
        const std::uint8_t* p = b + header + (g * ch + c) * 4;
        for (int k = 0; k < 4; ++k) {
          samples[(2 * k) * 2 + c] = state[c].step(p[k] & 15);
          samples[(2 * k + 1) * 2 + c] = state[c].step(p[k] >> 4);
        }
      }
      for (std::size_t s = 0; s < 8; ++s)
        for (std::size_t c = 0; c < ch; ++c) out.push_back(samples[s * 2 + c]);
    }
  }
}

// The largest step: 768 (the largest adaptation factor) times it still fits an int.
constexpr std::int64_t kMaxMsDelta = std::numeric_limits<int>::max() / 768;

void decode_ms_adpcm(std::span<const std::uint8_t> data, int channels, std::size_t block,
                     std::span<const MsCoefficient> coefficients, std::vector<std::int16_t>& out) {
  const std::size_t ch = static_cast<std::size_t>(channels);
  const std::size_t header = 7 * ch;
  if (ch == 0 || block < header || coefficients.empty()) return;
  for (std::size_t at = 0; at + header <= data.size(); at += block) {
    const std::size_t size = std::min(block, data.size() - at);
    const std::uint8_t* b = &data[at];
    std::array<MsCoefficient, 2> coef{};
    std::array<int, 2> delta{}, s1{}, s2{};
    for (std::size_t c = 0; c < ch; ++c) {
      const std::size_t predictor = std::min<std::size_t>(b[c], coefficients.size() - 1);
      coef[c] = coefficients[predictor];
      delta[c] = read16(b + ch + 2 * c);
      s1[c] = read16(b + 3 * ch + 2 * c);
      s2[c] = read16(b + 5 * ch + 2 * c);
    }
    for (std::size_t c = 0; c < ch; ++c) out.push_back(static_cast<std::int16_t>(s2[c]));
    for (std::size_t c = 0; c < ch; ++c) out.push_back(static_cast<std::int16_t>(s1[c]));
    // Nibbles, high first, channels interleaved sample by sample.
    std::size_t c = 0;
    for (std::size_t i = header; i < size; ++i) {
      for (int nibble : {b[i] >> 4, b[i] & 15}) {
        const int signed_nibble = nibble >= 8 ? nibble - 16 : nibble;
        const int predicted = (s1[c] * coef[c].c1 + s2[c] * coef[c].c2) / 256;
        const int sample = std::clamp(predicted + signed_nibble * delta[c], -32768, 32767);
        out.push_back(static_cast<std::int16_t>(sample));
        s2[c] = s1[c];
        s1[c] = sample;
        // A hostile stream can grow the step without end: it is kept where
        // the products above still fit (no real stream comes near it).
        const std::int64_t next = std::int64_t{kMsAdapt[static_cast<std::size_t>(nibble)]} * delta[c] / 256;
        delta[c] = static_cast<int>(std::clamp<std::int64_t>(next, 16, kMaxMsDelta));
        c = (c + 1) % ch;
      }
    }
  }
}

}  // namespace kivra::sound
