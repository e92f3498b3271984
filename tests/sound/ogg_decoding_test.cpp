// Ogg Vorbis through vorbisfile from memory: the format, the exact sample
// count, seeking, and refusal of chained and damaged files.
#include <gtest/gtest.h>

#include "sound/stream_decoder.h"
#include "tools/audio_fixtures/audio_fixtures.h"

namespace kivra::sound {
namespace {

namespace fx = audio_fixtures;

std::shared_ptr<const std::vector<std::uint8_t>> shared(std::vector<std::uint8_t> b) {
  return std::make_shared<const std::vector<std::uint8_t>>(std::move(b));
}

std::int64_t read_all(StreamDecoder& d) {
  std::vector<std::uint8_t> buf(4096);
  std::int64_t total = 0;
  for (int r; (r = d.read(buf.data(), buf.size())) > 0;) total += r;
  return total;
}

TEST(OggDecoding, StereoFileGivesSixteenBitFramesOfFourBytes) {
  const auto file = shared(fx::ogg_vorbis(fx::tone(44100, 2, 44100, 440, 8000), 2, 44100));
  SoundOpen o = open_ogg_stream(file);
  ASSERT_TRUE(o.decoder) << o.reason;
  StreamDecoder& d = *o.decoder;
  EXPECT_EQ(d.kind(), SourceKind::ogg);
  EXPECT_EQ(d.file_format(), format_ogg);
  EXPECT_EQ(d.format().block, 4);
  EXPECT_EQ(d.format().bytes_per_second, 4u * 44100);
  EXPECT_EQ(d.length_ms(), 1000);
  EXPECT_EQ(read_all(d), 44100 * 4);
}

TEST(OggDecoding, KeptOpenAndReopenedDecodersGiveTheSameSamples) {
  const auto file = shared(fx::ogg_vorbis(fx::tone(30000, 1, 22050, 300, 9000), 1, 22050));
  SoundOpen a = open_ogg_stream(file), b = open_ogg_stream(file, true);
  ASSERT_TRUE(a.decoder && b.decoder);
  ASSERT_EQ(a.decoder->seek_ms(400), 0);
  ASSERT_EQ(b.decoder->seek_ms(400), 0);
  EXPECT_EQ(a.decoder->tell(), b.decoder->tell());
  for (int fill = 0; fill < 4; ++fill) {
    std::vector<std::uint8_t> x(3000), y(3000);
    ASSERT_EQ(a.decoder->begin_fill(), 0);
    ASSERT_EQ(b.decoder->begin_fill(), 0);
    const int nx = a.decoder->read(x.data(), x.size()), ny = b.decoder->read(y.data(), y.size());
    a.decoder->end_fill();
    b.decoder->end_fill();
    ASSERT_EQ(nx, ny);
    EXPECT_EQ(x, y) << "fill " << fill;
  }
}

TEST(OggDecoding, ChainedAndDamagedFilesAreRefused) {
  const auto samples = fx::tone(8000, 1, 8000, 200, 5000);
  SoundOpen chained = open_ogg_stream(shared(fx::ogg_vorbis(samples, 1, 8000, true)));
  EXPECT_EQ(chained.code, ogg_chained);
  EXPECT_FALSE(chained.decoder);
  std::vector<std::uint8_t> cut = fx::ogg_vorbis(samples, 1, 8000);
  cut.resize(60);
  for (auto bytes : {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>(500, 'x'), cut}) {
    SoundOpen o = open_ogg_stream(shared(bytes));
    EXPECT_LT(o.code, 0);
    EXPECT_FALSE(o.reason.empty());
  }
}

}  // namespace
}  // namespace kivra::sound
