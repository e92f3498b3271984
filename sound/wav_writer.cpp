#include "sound/wav_writer.h"

#include <cstring>

namespace kivra::sound {
namespace {
void put(std::vector<std::uint8_t>& b, std::uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Byte by byte: GCC 12 at -O3 falsely reports an overflow for a range insert
// into the still empty vector.
void tag(std::vector<std::uint8_t>& b, const char* t) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(t[i]));
}
}  // namespace

std::vector<std::uint8_t> wav_image(const WavFormatChunk& f, std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> b;
  const std::uint32_t fmt_size = f.extra.empty() ? 16 : static_cast<std::uint32_t>(18 + f.extra.size());
  const std::uint32_t pad = data.size() & 1;
  tag(b, "RIFF");
  put(b, static_cast<std::uint32_t>(4 + 8 + fmt_size + 8 + data.size() + pad), 4);
  tag(b, "WAVE");
  tag(b, "fmt ");
  put(b, fmt_size, 4);
  put(b, f.tag, 2);
  put(b, f.channels, 2);
  put(b, f.rate, 4);
  const std::uint16_t block = f.block ? f.block : static_cast<std::uint16_t>(f.channels * f.bits / 8);
  put(b, f.bytes_per_second ? f.bytes_per_second : f.rate * block, 4);
  put(b, block, 2);
  put(b, f.bits, 2);
  if (!f.extra.empty()) {
    put(b, static_cast<std::uint32_t>(f.extra.size()), 2);
    b.insert(b.end(), f.extra.begin(), f.extra.end());
  }
  tag(b, "data");
  put(b, static_cast<std::uint32_t>(data.size()), 4);
  b.insert(b.end(), data.begin(), data.end());
  if (pad) b.push_back(0);
  return b;
}

std::vector<std::uint8_t> pcm16_wav(std::span<const std::int16_t> samples, int channels, int rate) {
  WavFormatChunk f;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  std::vector<std::uint8_t> data(samples.size() * 2);
  std::memcpy(data.data(), samples.data(), data.size());
  return wav_image(f, data);
}

}  // namespace kivra::sound
