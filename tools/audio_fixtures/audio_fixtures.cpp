#include "tools/audio_fixtures/audio_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "sound/wav_codecs.h"

namespace kivra::audio_fixtures {
namespace {

using sound::WavFormatChunk;

void put16(std::vector<std::uint8_t>& b, std::int32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}

std::uint8_t nearest_code(std::int16_t s, std::int16_t (*decode)(std::uint8_t)) {
  std::uint8_t best = 0;
  int best_error = 1 << 30;
  for (int c = 0; c < 256; ++c) {
    const int e = std::abs(decode(static_cast<std::uint8_t>(c)) - s);
    if (e < best_error) best_error = e, best = static_cast<std::uint8_t>(c);
  }
  return best;
}

std::vector<std::uint8_t> companded(std::span<const std::int16_t> samples, int channels, int rate, std::uint16_t tag,
                                    std::int16_t (*decode)(std::uint8_t)) {
  std::vector<std::uint8_t> data;
  for (std::int16_t s : samples) data.push_back(nearest_code(s, decode));
  WavFormatChunk f;
  f.tag = tag;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  f.bits = 8;
  return sound::wav_image(f, data);
}

struct ImaEncoder {
  int predictor = 0, index = 0;
  int encode(int sample) {
    const auto steps = sound::ima_step_table();
    const int step = steps[static_cast<std::size_t>(index)];
    int diff = sample - predictor;
    int nibble = 0;
    if (diff < 0) nibble = 8, diff = -diff;
    int delta = step >> 3;
    if (diff >= step) nibble |= 4, diff -= step, delta += step;
    if (diff >= step >> 1) nibble |= 2, diff -= step >> 1, delta += step >> 1;
    if (diff >= step >> 2) nibble |= 1, delta += step >> 2;
    predictor = std::clamp(nibble & 8 ? predictor - delta : predictor + delta, -32768, 32767);
    index = std::clamp(index + sound::ima_index_adjust(nibble), 0, 88);
    return nibble;
  }
};

}  // namespace

std::vector<std::int16_t> ramp(std::size_t frames, int channels, int step) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint16_t>(i * static_cast<std::size_t>(step)));
    out.push_back(v);
    if (channels == 2) out.push_back(static_cast<std::int16_t>(-v));
  }
  return out;
}

std::vector<std::int16_t> tone(std::size_t frames, int channels, int rate, double hz, double amplitude) {
  std::vector<std::int16_t> out;
  for (std::size_t i = 0; i < frames; ++i) {
    const auto v = static_cast<std::int16_t>(std::lrint(amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate)));
    for (int c = 0; c < channels; ++c) out.push_back(v);
  }
  return out;
}

std::vector<std::uint8_t> pcm8_wav(std::span<const std::uint8_t> samples, int channels, int rate) {
  WavFormatChunk f;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  f.bits = 8;
  return sound::wav_image(f, samples);
}

std::vector<std::uint8_t> pcm_wav(std::span<const std::int16_t> samples, int channels, int rate, int bits) {
  std::vector<std::uint8_t> data;
  for (std::int16_t s : samples) {
    // The low bytes carry a marker the decoder must drop.
    for (int k = 0; k < bits / 8 - 2; ++k) data.push_back(0x5A);
    put16(data, s);
  }
  WavFormatChunk f;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  f.bits = static_cast<std::uint16_t>(bits);
  return sound::wav_image(f, data);
}

std::vector<std::uint8_t> float_wav(std::span<const std::int16_t> samples, int channels, int rate, int bits) {
  std::vector<std::uint8_t> data;
  for (std::int16_t s : samples) {
    const double v = s / 32767.0;
    std::uint8_t b[8];
    if (bits == 32) {
      const float f = static_cast<float>(v);
      std::memcpy(b, &f, 4);
    } else {
      std::memcpy(b, &v, 8);
    }
    data.insert(data.end(), b, b + bits / 8);
  }
  WavFormatChunk f;
  f.tag = sound::tag_float;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  f.bits = static_cast<std::uint16_t>(bits);
  return sound::wav_image(f, data);
}

std::vector<std::uint8_t> alaw_wav(std::span<const std::int16_t> samples, int channels, int rate) {
  return companded(samples, channels, rate, sound::tag_alaw, sound::alaw_sample);
}
std::vector<std::uint8_t> mulaw_wav(std::span<const std::int16_t> samples, int channels, int rate) {
  return companded(samples, channels, rate, sound::tag_mulaw, sound::mulaw_sample);
}

std::vector<std::uint8_t> ima_encode(std::span<const std::int16_t> samples, int channels, std::size_t block) {
  const std::size_t ch = static_cast<std::size_t>(channels);
  const std::size_t per_block = sound::ima_samples_per_block(block, channels);
  const std::size_t frames = samples.size() / ch;
  std::vector<std::uint8_t> out;
  std::array<ImaEncoder, 2> enc{};
  auto at = [&](std::size_t frame, std::size_t c) -> int { return frame < frames ? samples[frame * ch + c] : 0; };
  for (std::size_t first = 0; first < frames; first += per_block) {
    for (std::size_t c = 0; c < ch; ++c) {
      enc[c].predictor = at(first, c);
      put16(out, enc[c].predictor);
      out.push_back(static_cast<std::uint8_t>(enc[c].index));
      out.push_back(0);
    }
    for (std::size_t g = 0; g < (per_block - 1) / 8; ++g)
      for (std::size_t c = 0; c < ch; ++c)
        for (std::size_t k = 0; k < 4; ++k) {
          const std::size_t f = first + 1 + g * 8 + 2 * k;
          const int lo = enc[c].encode(at(f, c));
          const int hi = enc[c].encode(at(f + 1, c));
          out.push_back(static_cast<std::uint8_t>(lo | hi << 4));
        }
  }
  return out;
}

std::vector<std::uint8_t> ima_wav(std::span<const std::int16_t> samples, int channels, int rate, std::size_t block) {
  WavFormatChunk f;
  f.tag = sound::tag_ima_adpcm;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  f.bits = 4;
  f.block = static_cast<std::uint16_t>(block);
  const std::size_t per_block = sound::ima_samples_per_block(block, channels);
  f.bytes_per_second = static_cast<std::uint32_t>(static_cast<std::size_t>(rate) * block / per_block);
  f.extra = {static_cast<std::uint8_t>(per_block), static_cast<std::uint8_t>(per_block >> 8)};
  return sound::wav_image(f, ima_encode(samples, channels, block));
}

std::vector<std::uint8_t> ms_adpcm_wav(std::span<const std::int16_t> samples, int channels, int rate,
                                       std::size_t block) {
  const std::size_t ch = static_cast<std::size_t>(channels);
  const std::size_t per_block = sound::ms_samples_per_block(block, channels);
  const std::size_t frames = samples.size() / ch;
  const auto adapt = sound::ms_adaptation_table();
  auto at = [&](std::size_t frame, std::size_t c) -> int { return frame < frames ? samples[frame * ch + c] : 0; };
  std::vector<std::uint8_t> data;
  // Predictor 1 (2*s1 - s2) for every block, as simple encoders do.
  for (std::size_t first = 0; first < frames; first += per_block) {
    std::array<int, 2> delta{16, 16}, s1{}, s2{};
    for (std::size_t c = 0; c < ch; ++c) data.push_back(1);
    for (std::size_t c = 0; c < ch; ++c) put16(data, delta[c]);
    for (std::size_t c = 0; c < ch; ++c) put16(data, s1[c] = at(first + 1, c));
    for (std::size_t c = 0; c < ch; ++c) put16(data, s2[c] = at(first, c));
    int pending = -1;
    for (std::size_t f = first + 2; f < first + per_block; ++f)
      for (std::size_t c = 0; c < ch; ++c) {
        const int predicted = (s1[c] * 512 - s2[c] * 256) / 256;
        int nibble = static_cast<int>(std::lround(static_cast<double>(at(f, c) - predicted) / delta[c]));
        nibble = std::clamp(nibble, -8, 7);
        const int sample = std::clamp(predicted + nibble * delta[c], -32768, 32767);
        s2[c] = s1[c];
        s1[c] = sample;
        const int code = nibble & 15;
        delta[c] = std::max(16, adapt[static_cast<std::size_t>(code)] * delta[c] / 256);
        if (pending < 0) {
          pending = code;
        } else {
          data.push_back(static_cast<std::uint8_t>(pending << 4 | code));
          pending = -1;
        }
      }
  }
  WavFormatChunk f;
  f.tag = sound::tag_ms_adpcm;
  f.channels = static_cast<std::uint16_t>(channels);
  f.rate = static_cast<std::uint32_t>(rate);
  f.bits = 4;
  f.block = static_cast<std::uint16_t>(block);
  f.bytes_per_second = static_cast<std::uint32_t>(static_cast<std::size_t>(rate) * block / per_block);
  const auto coefficients = sound::standard_ms_coefficients();
  f.extra = {static_cast<std::uint8_t>(per_block), static_cast<std::uint8_t>(per_block >> 8),
             static_cast<std::uint8_t>(coefficients.size()), 0};
  for (const auto& k : coefficients) {
    put16(f.extra, k.c1);
    put16(f.extra, k.c2);
  }
  return sound::wav_image(f, data);
}

namespace {
void encode_stream(std::vector<std::uint8_t>& out, std::span<const std::int16_t> samples, int channels, int rate,
                   int serial) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  vorbis_encode_init_vbr(&vi, channels, rate, 0.4f);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  ogg_page page;
  auto write_page = [&] {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
  };
  while (ogg_stream_flush(&os, &page)) write_page();
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  std::size_t done = 0;
  bool eos = false;
  while (!eos) {
    const std::size_t n = std::min<std::size_t>(1024, frames - done);
    if (n > 0) {
      float** buffer = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < channels; ++c)
          buffer[c][i] = samples[(done + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] / 32768.0f;
    }
    vorbis_analysis_wrote(&vd, static_cast<int>(n));
    done += n;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&vd, &packet)) {
        ogg_stream_packetin(&os, &packet);
        while (!eos && ogg_stream_pageout(&os, &page)) {
          write_page();
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
}
}  // namespace

std::vector<std::uint8_t> ogg_vorbis(std::span<const std::int16_t> samples, int channels, int rate, bool chained) {
  std::vector<std::uint8_t> out;
  encode_stream(out, samples, channels, rate, 1);
  if (chained) encode_stream(out, samples, channels, rate, 2);
  return out;
}

}  // namespace kivra::audio_fixtures
