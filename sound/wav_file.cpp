#include "sound/wav_file.h"

#include <cstring>

#include "sound/wav_codecs.h"

namespace kivra::sound {
namespace {

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

WavOpen refuse(int code, std::string reason) {
  WavOpen r;
  r.code = code;
  r.reason = std::move(reason);
  return r;
}

struct Chunk {
  std::size_t offset = 0, size = 0;
  bool found = false;
};

}  // namespace

WavOpen open_wav(std::span<const std::uint8_t> file) {
  if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "WAVE", 4) != 0)
    return refuse(wav_not_riff, "not a RIFF WAVE file");
  Chunk fmt, data;
  // The RIFF size may only shorten the walk, never lengthen it.
  const std::size_t riff_end = std::min<std::size_t>(file.size(), std::size_t{8} + u32(file.data() + 4));
  for (std::size_t at = 12; at + 8 <= riff_end;) {
    const std::uint8_t* id = file.data() + at;
    const std::size_t size = u32(id + 4);
    if (size > riff_end - at - 8)
      return refuse(wav_bad_chunk, "chunk '" + std::string(reinterpret_cast<const char*>(id), 4) + "' claims " +
                                       std::to_string(size) + " bytes, " + std::to_string(riff_end - at - 8) +
                                       " are there");
    Chunk c{at + 8, size, true};
    if (std::memcmp(id, "fmt ", 4) == 0 && !fmt.found) fmt = c;
    if (std::memcmp(id, "data", 4) == 0 && !data.found) data = c;
    at += 8 + size + (size & 1);
  }
  if (!fmt.found) return refuse(wav_no_format, "no 'fmt ' chunk");
  if (!data.found) return refuse(wav_no_data, "no 'data' chunk");
  if (fmt.size < 16) return refuse(wav_bad_format, "'fmt ' chunk of " + std::to_string(fmt.size) + " bytes");
  const std::uint8_t* f = file.data() + fmt.offset;
  std::uint16_t tag = u16(f);
  const std::uint16_t channels = u16(f + 2);
  const std::uint32_t rate = u32(f + 4);
  const std::uint16_t block = u16(f + 12);
  const std::uint16_t bits = u16(f + 14);  // the container size of a sample
  const std::size_t extra = fmt.size >= 18 ? std::min<std::size_t>(u16(f + 16), fmt.size - 18) : 0;
  const std::uint8_t* ext = f + 18;
  if (tag == tag_extensible) {
    if (extra < 22) return refuse(wav_bad_format, "extensible format without its sub-format");
    tag = u16(ext + 6);
  }
  if (channels < 1 || channels > 2)
    return refuse(wav_unsupported, std::to_string(channels) + " channels (1 or 2 are played)");
  if (rate == 0 || rate > 384000) return refuse(wav_bad_format, "sample rate " + std::to_string(rate));

  WavOpen out;
  WavImage& img = out.image;
  img.tag = tag;
  const std::span<const std::uint8_t> bytes = file.subspan(data.offset, data.size);
  std::vector<std::int16_t> pcm16;
  switch (tag) {
    case tag_pcm:
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return refuse(wav_unsupported, std::to_string(bits) + "-bit PCM");
      if (bits <= 16) {
        img.format = PcmFormat::of(channels, rate, bits);
        if (data.size < img.format.block) return refuse(wav_no_data, "'data' chunk shorter than one frame");
        img.kind = SourceKind::wav_pcm;
        img.data_offset = data.offset;
        img.data_size = data.size / img.format.block * img.format.block;
        img.length_ms = static_cast<std::int64_t>(static_cast<double>(img.data_size) / img.format.bytes_per_second * 1000);
        return out;
      }
      convert_wide_pcm(bytes, bits, pcm16);
      break;
    case tag_float:
      if (bits != 32 && bits != 64) return refuse(wav_unsupported, std::to_string(bits) + "-bit float");
      convert_float(bytes, bits, pcm16);
      break;
    case tag_alaw:
    case tag_mulaw:
      if (bits != 8) return refuse(wav_unsupported, std::to_string(bits) + "-bit companded audio");
      tag == tag_alaw ? convert_alaw(bytes, pcm16) : convert_mulaw(bytes, pcm16);
      break;
    case tag_ima_adpcm:
      if (bits != 4 || block <= 4 * channels || block % (4 * channels) != 0)
        return refuse(wav_bad_format, "IMA ADPCM with block size " + std::to_string(block));
      decode_ima_adpcm(bytes, channels, block, pcm16);
      break;
    case tag_ms_adpcm: {
      if (bits != 4 || block < 7 * channels)
        return refuse(wav_bad_format, "MS ADPCM with block size " + std::to_string(block));
      std::vector<MsCoefficient> coefficients;
      if (extra >= 4) {
        const std::size_t count = std::min<std::size_t>(u16(ext + 2), (extra - 4) / 4);
        for (std::size_t i = 0; i < count; ++i)
          coefficients.push_back({static_cast<std::int16_t>(u16(ext + 4 + 4 * i)),
                                  static_cast<std::int16_t>(u16(ext + 6 + 4 * i))});
      }
      if (coefficients.empty()) {
        const auto standard = standard_ms_coefficients();
        coefficients.assign(standard.begin(), standard.end());
      }
      decode_ms_adpcm(bytes, channels, block, coefficients, pcm16);
      break;
    }
    default:
      return refuse(wav_unsupported, "format tag " + std::to_string(tag));
  }
  img.format = PcmFormat::of(channels, rate, 16);
  const std::size_t frames = pcm16.size() / channels;
  if (frames == 0) return refuse(wav_no_data, "'data' chunk shorter than one frame");
  img.kind = SourceKind::wav_converted;
  img.pcm.resize(frames * img.format.block);
  std::memcpy(img.pcm.data(), pcm16.data(), img.pcm.size());  // little-endian host
  img.data_size = img.pcm.size();
  img.length_ms = static_cast<std::int64_t>(static_cast<double>(img.data_size) / img.format.bytes_per_second * 1000);
  return out;
}

}  // namespace kivra::sound
