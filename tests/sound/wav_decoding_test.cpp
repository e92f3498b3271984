// WAV files of every accepted encoding decode to the PCM they were made
// from; damaged headers are refused with a reason instead of being trusted.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "sound/stream_decoder.h"
#include "sound/wav_codecs.h"
#include "sound/wav_file.h"
#include "tools/audio_fixtures/audio_fixtures.h"

namespace kivra::sound {
namespace {

namespace fx = audio_fixtures;

std::vector<std::int16_t> samples_of(const WavImage& img, std::span<const std::uint8_t> file) {
  const std::uint8_t* p = img.kind == SourceKind::wav_pcm ? file.data() + img.data_offset : img.pcm.data();
  std::vector<std::int16_t> out(img.data_size / 2);
  std::memcpy(out.data(), p, out.size() * 2);
  return out;
}

struct EncodingCase {
  const char* name;
  std::function<std::vector<std::uint8_t>(const std::vector<std::int16_t>&)> write;
  SourceKind kind;
  int tolerance;  // largest sample error the encoding allows
  std::size_t frames_decoded;  // 0: as many as written
  std::size_t settle = 0;      // frames an adaptive coder needs to reach the signal
};

TEST(WavDecoding, EveryEncodingGivesItsSamples) {
  const auto source = fx::tone(2000, 2, 22050, 440.0, 12000.0);
  const EncodingCase cases[] = {
      {"pcm16", [](auto& s) { return fx::pcm_wav(s, 2, 22050, 16); }, SourceKind::wav_pcm, 0, 0},
      {"pcm24", [](auto& s) { return fx::pcm_wav(s, 2, 22050, 24); }, SourceKind::wav_converted, 0, 0},
      {"pcm32", [](auto& s) { return fx::pcm_wav(s, 2, 22050, 32); }, SourceKind::wav_converted, 0, 0},
      {"float32", [](auto& s) { return fx::float_wav(s, 2, 22050, 32); }, SourceKind::wav_converted, 1, 0},
      {"float64", [](auto& s) { return fx::float_wav(s, 2, 22050, 64); }, SourceKind::wav_converted, 1, 0},
      {"alaw", [](auto& s) { return fx::alaw_wav(s, 2, 22050); }, SourceKind::wav_converted, 260, 0},
      {"mulaw", [](auto& s) { return fx::mulaw_wav(s, 2, 22050); }, SourceKind::wav_converted, 400, 0},
      // Whole blocks: 2000 frames in blocks of 505 (IMA) / 500 (MS) frames.
      {"ima", [](auto& s) { return fx::ima_wav(s, 2, 22050, 512); }, SourceKind::wav_converted, 1200, 2020, 32},
      {"ms", [](auto& s) { return fx::ms_adpcm_wav(s, 2, 22050, 512); }, SourceKind::wav_converted, 1200, 2000, 32},
  };
  for (const EncodingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = c.write(source);
    const WavOpen w = open_wav(file);
    ASSERT_EQ(w.code, 0) << w.reason;
    EXPECT_EQ(w.image.kind, c.kind);
    EXPECT_EQ(w.image.format.channels, 2);
    EXPECT_EQ(w.image.format.rate, 22050u);
    EXPECT_EQ(w.image.format.bits, 16);
    EXPECT_EQ(w.image.format.block, 4);
    EXPECT_EQ(w.image.format.bytes_per_second, 22050u * 4);
    const auto got = samples_of(w.image, file);
    ASSERT_EQ(got.size() / 2, c.frames_decoded ? c.frames_decoded : source.size() / 2);
    int worst = 0;
    for (std::size_t i = c.settle * 2; i < source.size(); ++i) worst = std::max(worst, std::abs(got[i] - source[i]));
    EXPECT_LE(worst, c.tolerance);
    // The length follows the decoded size.
    EXPECT_EQ(w.image.length_ms, static_cast<std::int64_t>(got.size() / 2 * 1000.0 / 22050));
  }
}

TEST(WavDecoding, EightBitMonoPlaysFromTheFileBytes) {
  const std::vector<std::uint8_t> bytes = {128, 0, 255, 7, 99};
  const auto file = fx::pcm8_wav(bytes, 1, 11025);
  const WavOpen w = open_wav(file);
  ASSERT_EQ(w.code, 0) << w.reason;
  EXPECT_EQ(w.image.kind, SourceKind::wav_pcm);
  EXPECT_EQ(w.image.format.bits, 8);
  EXPECT_EQ(w.image.data_size, 5u);
  EXPECT_EQ(std::memcmp(file.data() + w.image.data_offset, bytes.data(), 5), 0);
  EXPECT_TRUE(w.image.pcm.empty());
}

TEST(WavDecoding, CompandingTablesMatchTheStandardValues) {
  // G.711 reference points.
  EXPECT_EQ(alaw_sample(0xD5), 8);
  EXPECT_EQ(alaw_sample(0x55), -8);
  EXPECT_EQ(alaw_sample(0xAA), 32256);
  EXPECT_EQ(mulaw_sample(0xFF), 0);
  EXPECT_EQ(mulaw_sample(0x80), 32124);
  EXPECT_EQ(mulaw_sample(0x00), -32124);
}

TEST(WavDecoding, AdpcmLengthComesFromTheConvertedSize) {
  // Three seconds of mono IMA at 8 kHz: 8000 * 3 frames fill 48 blocks of
  // 505 frames less 240, so the data decodes to 48 * 505 frames.
  const auto source = fx::tone(24000, 1, 8000, 300.0, 8000.0);
  const WavOpen w = open_wav(fx::ima_wav(source, 1, 8000, 256));
  ASSERT_EQ(w.code, 0) << w.reason;
  EXPECT_EQ(w.image.data_size, 48u * 505 * 2);
  EXPECT_EQ(w.image.length_ms, 48 * 505 * 1000 / 8000);
}

TEST(WavDecoding, SilentRootSoundIsTheBuiltInImage) {
  const std::vector<std::uint8_t> b = silent_wav();
  ASSERT_EQ(b.size(), 4044u);
  const WavOpen w = open_wav(b);
  ASSERT_EQ(w.code, 0) << w.reason;
  EXPECT_EQ(w.image.format.rate, 8000u);
  EXPECT_EQ(w.image.format.bits, 8);
  EXPECT_EQ(w.image.format.channels, 1);
  EXPECT_EQ(w.image.data_size, 4000u);
  EXPECT_EQ(w.image.length_ms, 500);
  for (std::size_t i = 0; i < 4000; ++i) ASSERT_EQ(b[w.image.data_offset + i], 128);
}

// A valid 16-bit stereo file with one field changed.
std::vector<std::uint8_t> patched(std::size_t at, std::vector<std::uint8_t> bytes) {
  auto f = fx::pcm_wav(fx::ramp(100, 2), 2, 8000, 16);
  std::memcpy(f.data() + at, bytes.data(), bytes.size());
  return f;
}

TEST(WavDecoding, HostileHeadersAreRefused) {
  // A 14-byte 'fmt ' chunk (the bits field missing), then a good data chunk.
  std::vector<std::uint8_t> short_fmt = {'R', 'I', 'F', 'F', 4 + 22 + 12, 0, 0, 0, 'W', 'A', 'V', 'E',
                                         'f', 'm', 't', ' ', 14, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0,
                                         0x80, 0x3E, 0, 0, 2, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 2, 3, 4};
  sound::WavFormatChunk ima;
  ima.tag = tag_ima_adpcm;
  ima.channels = 1;
  ima.bits = 4;
  ima.block = 0;
  ima.bytes_per_second = 4000;
  sound::WavFormatChunk three;
  three.channels = 3;
  const std::vector<std::uint8_t> some(64, 1);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> file;
  } cases[] = {
      {"short file", {'R', 'I', 'F', 'F'}},
      {"not WAVE", patched(8, {'A', 'V', 'I', ' '})},
      {"short fmt", short_fmt},
      {"zero rate", patched(24, {0, 0, 0, 0})},
      {"zero channels", patched(22, {0, 0})},
      {"three channels", sound::wav_image(three, some)},
      {"12-bit PCM", patched(34, {12, 0})},
      {"lying data size", patched(40, {0xFF, 0xFF, 0, 0})},
      {"lying fmt size", patched(16, {0xF0, 0xFF, 0xFF, 0x7F})},
      {"empty data", patched(40, {0, 0, 0, 0})},
      {"no data", patched(36, {'j', 'u', 'n', 'k'})},
      {"no fmt", patched(12, {'j', 'u', 'n', 'k'})},
      {"unknown tag", patched(20, {0x55, 0})},
      {"IMA with zero block", sound::wav_image(ima, some)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WavOpen w = open_wav(c.file);
    EXPECT_LT(w.code, 0);
    EXPECT_FALSE(w.reason.empty());
  }
}

TEST(WavDecoding, StreamSeeksToWholeFramesWithinTheData) {
  auto file = std::make_shared<const std::vector<std::uint8_t>>(fx::pcm_wav(fx::ramp(1000, 1), 1, 1000, 16));
  SoundOpen o = open_wav_stream(file);
  ASSERT_TRUE(o.decoder) << o.reason;
  StreamDecoder& d = *o.decoder;
  EXPECT_EQ(d.length_ms(), 1000);
  ASSERT_EQ(d.seek_ms(250), 0);
  EXPECT_EQ(d.tell(), 500);
  std::int16_t s[2];
  ASSERT_EQ(d.read(reinterpret_cast<std::uint8_t*>(s), 4), 4);
  EXPECT_EQ(s[0], 250);
  EXPECT_EQ(s[1], 251);
  // Past the data: the last frame.
  ASSERT_EQ(d.seek_ms(5000), 0);
  EXPECT_EQ(d.tell(), 1998);
}

TEST(WavDecoding, MsAdpcmStepsThatGrowWithoutEndStayInRange) {
  // One mono block: predictor 0, step 30000, both samples 0, then nibbles
  // of the largest adaptation (8) that triple the step every sample.
  std::vector<std::uint8_t> block{0, 0x30, 0x75, 0, 0, 0, 0};
  block.resize(512, 0x88);
  std::vector<std::int16_t> out;
  decode_ms_adpcm(block, 1, block.size(), standard_ms_coefficients(), out);
  ASSERT_EQ(out.size(), 2 + 2 * (block.size() - 7));
  // Each nibble is -8: the samples fall to the floor and stay there.
  EXPECT_EQ(out.back(), -32768);
}

}  // namespace
}  // namespace kivra::sound
