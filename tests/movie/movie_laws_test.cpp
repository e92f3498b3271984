// The volume curve, the file-kind probe, the frame of a layer movie at a
// time, and the movie rectangle's place in a letterboxed drawing area.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "movie/movie_laws.h"

namespace kivra::movie {
namespace {

TEST(MovieLaws, VolumeCurve) {
  struct Case {
    std::int64_t volume;
    int attenuation;
  };
  for (const Case& c : {Case{0, -10000}, Case{-5, -10000}, Case{128, -1204}, Case{256, 0}, Case{300, 0},
                        Case{64, -2408}, Case{1, -9633}, Case{std::int64_t{1} << 40, 0}})
    EXPECT_EQ(volume_attenuation(c.volume), c.attenuation) << c.volume;
  EXPECT_DOUBLE_EQ(attenuation_gain(0), 1.0);
  EXPECT_DOUBLE_EQ(attenuation_gain(-10000), 0.0);
  EXPECT_NEAR(attenuation_gain(-1204), std::pow(10.0, -0.602), 1e-9);
}

TEST(MovieLaws, FileKindFromTheFirstFiveBytes) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    int kind;
  };
  const Case cases[] = {
      {{0, 0, 1, 0xBA, 0x44}, kind_mpeg2}, {{0, 0, 1, 0xBA, 0x21}, kind_mpeg1}, {{0, 0, 1, 0xBA, 0x2F}, kind_mpeg1},
      {{0, 0, 1, 0xBA, 0x7F}, kind_mpeg2}, {{0, 0, 1, 0xBA, 0x80}, kind_other}, {{0, 0, 1, 0xBA, 0x11}, kind_other},
      {{'R', 'I', 'F', 'F', 0}, kind_other}, {{0, 0, 1, 0xBA}, kind_other},   {{}, kind_other},
  };
  for (const Case& c : cases) {
    const std::span<const std::uint8_t> view(c.bytes);
    EXPECT_EQ(file_kind(&view), c.kind) << c.bytes.size();
  }
  EXPECT_EQ(file_kind(nullptr), kind_missing);
}

TEST(MovieLaws, LayerMovieFrameAtElapsedTime) {
  struct Case {
    std::uint32_t ms, frame;
  };
  for (const Case& c : {Case{0, 0}, Case{33, 0}, Case{34, 1}, Case{500, 15}, Case{999, 29}, Case{1000, 30},
                        Case{1500, 45}, Case{143165576, 4294967}, Case{143165577, 0}})
    EXPECT_EQ(layer_movie_frame(c.ms), c.frame) << c.ms;  // 32-bit product, as it has always wrapped
}

TEST(MovieLaws, RectangleMapsIntoTheDrawingArea) {
  struct Case {
    MovieRect game;
    int gw, gh;
    DrawingArea area;
    MovieRect client;
  };
  const Case cases[] = {
      {{0, 0, 640, 480}, 640, 480, {0, 0, 640, 480}, {0, 0, 640, 480}},
      {{0, 0, 640, 480}, 640, 480, {160, 0, 960, 720}, {160, 0, 960, 720}},      // pillarboxed, 1.5x
      {{10, 20, 100, 50}, 640, 480, {160, 0, 960, 720}, {175, 30, 150, 75}},
      {{3, 3, 7, 7}, 640, 480, {0, 60, 320, 240}, {1, 61, 3, 3}},                // halved, truncated
      {{10, 20, 100, 50}, 0, 0, {5, 6, 320, 240}, {15, 26, 100, 50}},           // no game size: unscaled
  };
  for (const Case& c : cases) EXPECT_EQ(map_to_client(c.game, c.gw, c.gh, c.area), c.client) << c.game.x;
}

}  // namespace
}  // namespace kivra::movie
