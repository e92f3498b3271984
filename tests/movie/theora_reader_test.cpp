// The Theora reader on movies our encoder makes: every frame decodes to its
// own barcode, cropped to the picture region and the right way up, in any
// order of asking; damaged and unsupported files give a message.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "movie/theora_reader.h"
#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::movie {
namespace {

namespace fx = movie_fixtures;

const std::vector<std::uint8_t>& standard_movie() {
  static const std::vector<std::uint8_t> bytes = fx::make_theora_movie({});
  return bytes;
}

int barcode(const TheoraReader& r) {
  return fx::read_barcode(r.pixels().data(), std::size_t(r.width()) * 4, r.width(), r.height());
}

TEST(TheoraReader, EveryFrameDecodesToItsBarcodeCroppedToThePicture) {
  std::string error;
  auto r = TheoraReader::open(standard_movie(), error);
  ASSERT_NE(r, nullptr) << error;
  EXPECT_EQ(r->width(), 66);
  EXPECT_EQ(r->height(), 50);
  EXPECT_EQ(r->frame_count(), 45);
  EXPECT_DOUBLE_EQ(r->frames_per_second(), 30.0);
  for (int f = 0; f < 45; ++f) {
    ASSERT_TRUE(r->decode(f)) << f;
    EXPECT_EQ(barcode(*r), f);
  }
  // The red frame area outside the picture region never shows: the edge
  // columns and rows are grey.
  const auto& p = r->pixels();
  for (int y : {0, 49})
    for (int x : {0, 65}) {
      const std::uint8_t* px = &p[(std::size_t(y) * 66 + std::size_t(x)) * 4];
      EXPECT_LT(std::abs(int(px[2]) - int(px[1])), 48) << x << "," << y;
      EXPECT_EQ(px[3], 255);
    }
}

TEST(TheoraReader, AnyOrderOfFramesGivesThoseFramesAndRepeatsGiveNoNewPicture) {
  std::string error;
  auto r = TheoraReader::open(standard_movie(), error);
  ASSERT_NE(r, nullptr) << error;
  // Forward within a group, across keyframes, far ahead, backwards, back to 0.
  for (int f : {0, 3, 7, 8, 9, 30, 31, 44, 12, 5, 0, 17, 16}) {
    ASSERT_TRUE(r->decode(f)) << f;
    EXPECT_EQ(barcode(*r), f);
    EXPECT_EQ(r->shown(), f);
    EXPECT_FALSE(r->decode(f)) << "asked again for " << f;
  }
  EXPECT_FALSE(r->decode(45));
  EXPECT_FALSE(r->decode(-1));
  EXPECT_EQ(r->shown(), 16);
}

TEST(TheoraReader, DamagedOrForeignFilesAreRefusedWithAMessage) {
  const std::vector<std::uint8_t>& good = standard_movie();
  std::vector<std::uint8_t> flipped = good;
  for (std::size_t i = 200; i < flipped.size(); i += 37) flipped[i] ^= 0x5A;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool opens;
  };
  const Case cases[] = {
      {"empty", {}, false},
      {"garbage", std::vector<std::uint8_t>(4000, 0xA5), false},
      {"a PNG signature", {0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false},
      {"the first page only", std::vector<std::uint8_t>(good.begin(), good.begin() + 58), false},
      {"cut in the middle", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), true},
      {"bytes flipped all over", flipped, true},
  };
  for (const Case& c : cases) {
    std::string error;
    auto r = TheoraReader::open(c.bytes, error);
    if (!c.opens) {
      EXPECT_EQ(r, nullptr) << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
      continue;
    }
    if (!r) continue;  // a damaged header may be refused too
    EXPECT_LE(r->frame_count(), 45) << c.what;
    for (int f = 0; f < r->frame_count(); f += 3) r->decode(f);  // whatever comes out, no crash
  }
}

TEST(TheoraReader, PictureSizesBeyondTheLimitAreRefusedBeforeDecoding) {
  fx::TheoraMovie wide;
  wide.width = max_movie_side + 16;
  wide.height = 16;
  wide.pic_x = wide.pic_y = 0;
  wide.frames = 0;  // headers only
  std::string error;
  EXPECT_EQ(TheoraReader::open(fx::make_theora_movie(wide), error), nullptr);
  EXPECT_NE(error.find("8208x16"), std::string::npos) << error;
}

}  // namespace
}  // namespace kivra::movie
