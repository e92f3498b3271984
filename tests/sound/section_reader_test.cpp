// Sections of a ramp-valued file (sample = frame number at 1000 frames a
// second, so a sample tells its time in ms): end points, loops from the
// loop point, silence for a negative start, and no stall when the loop
// point lies at or after the end point.
#include <gtest/gtest.h>

#include <cstring>

#include "sound/section_reader.h"
#include "tools/audio_fixtures/audio_fixtures.h"

namespace kivra::sound {
namespace {

namespace fx = audio_fixtures;

SectionReader ramp_reader(std::size_t frames = 3000, bool ogg = false) {
  auto samples = fx::ramp(frames, 1);
  auto file = std::make_shared<const std::vector<std::uint8_t>>(ogg ? fx::ogg_vorbis(samples, 1, 1000)
                                                                    : fx::pcm_wav(samples, 1, 1000, 16));
  SoundOpen o = ogg ? open_ogg_stream(file) : open_wav_stream(file);
  EXPECT_TRUE(o.decoder) << o.reason;
  SectionReader r(std::move(o.decoder));
  r.end_point_ms = r.decoder().length_ms();
  return r;
}

std::vector<std::int16_t> fill(SectionReader& r, std::size_t frames, int* rc = nullptr) {
  std::vector<std::int16_t> s(frames);
  const int result = r.fill({reinterpret_cast<std::uint8_t*>(s.data()), frames * 2});
  if (rc) *rc = result;
  return s;
}

TEST(SectionReader, EndPointStopsTheLastPassInSilence) {
  SectionReader r = ramp_reader();
  r.end_point_ms = 1200;
  r.remaining_loops = 1;
  ASSERT_EQ(r.seek(1000), 0);
  const auto s = fill(r, 500);
  EXPECT_EQ(s[0], 1000);
  EXPECT_EQ(s[199], 1199);
  EXPECT_EQ(s[200], 0);
  EXPECT_EQ(s[499], 0);
  EXPECT_TRUE(r.finished());
  EXPECT_EQ(fill(r, 10), std::vector<std::int16_t>(10, 0));
}

TEST(SectionReader, EndlessLoopsRepeatFromTheLoopPoint) {
  SectionReader r = ramp_reader();
  r.end_point_ms = 2000;
  r.loop_point_ms = 1500;
  ASSERT_EQ(r.seek(1900), 0);
  const auto s = fill(r, 1200);
  EXPECT_EQ(s[0], 1900);
  EXPECT_EQ(s[99], 1999);
  EXPECT_EQ(s[100], 1500);  // the second pass starts at 1.5 s
  EXPECT_EQ(s[599], 1999);
  EXPECT_EQ(s[600], 1500);
  EXPECT_FALSE(r.finished());
}

TEST(SectionReader, PlayCountLimitsThePasses) {
  SectionReader r = ramp_reader();
  r.end_point_ms = 300;
  r.loop_point_ms = 100;
  r.remaining_loops = 2;
  ASSERT_EQ(r.seek(0), 0);
  const auto s = fill(r, 800);
  EXPECT_EQ(s[299], 299);
  EXPECT_EQ(s[300], 100);  // pass two from the loop point
  EXPECT_EQ(s[499], 299);
  EXPECT_EQ(s[500], 0);  // then silence
  EXPECT_EQ(s[799], 0);
  EXPECT_TRUE(r.finished());
}

TEST(SectionReader, NegativeStartPlaysSilenceFirst) {
  SectionReader r = ramp_reader();
  r.remaining_loops = 1;
  ASSERT_EQ(r.seek(-250), 0);
  const auto s = fill(r, 300);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(s[static_cast<std::size_t>(i)], 0);
  EXPECT_EQ(s[250], 0);  // frame 0 of the ramp
  EXPECT_EQ(s[251], 1);
  EXPECT_EQ(s[299], 49);
}

TEST(SectionReader, LoopAtOrAfterTheEndNeverStalls) {
  struct Case {
    std::int64_t end, loop;
  } cases[] = {{1000, 1000}, {1000, 2500}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "end " << c.end << " loop " << c.loop);
    SectionReader r = ramp_reader();
    r.end_point_ms = c.end;
    r.loop_point_ms = c.loop;
    ASSERT_EQ(r.seek(900), 0);
    int rc = 1;
    for (int k = 0; k < 5; ++k) fill(r, 500, &rc);  // endless loops: each fill returns
    EXPECT_EQ(rc, 0);
  }
}

TEST(SectionReader, OggSectionsFollowTheSameRules) {
  SectionReader r = ramp_reader(3000, true);
  r.end_point_ms = 2000;
  r.loop_point_ms = 1500;
  ASSERT_EQ(r.seek(1900), 0);
  const auto s = fill(r, 1200);
  // Lossy samples; the section boundaries show as the jump of the ramp.
  EXPECT_NEAR(s[50], 1950, 60);
  EXPECT_NEAR(s[150], 1550, 60);
  EXPECT_NEAR(s[650], 1550, 60);
}

}  // namespace
}  // namespace kivra::sound
