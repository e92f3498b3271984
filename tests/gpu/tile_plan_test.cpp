// The tile planner: column and row sides, the limits, the 512 first column,
// the overflow messages, and the used part of each tile.
#include "graphics/gpu/tile_plan.h"

#include <gtest/gtest.h>

namespace kivra::graphics::gpu {
namespace {

struct PlanCase {
  const char* what;
  int w, h;
  TileLimits limits;
  std::vector<int> columns, rows;
};

TEST(TilePlan, SidesFollowTheRules) {
  const PlanCase cases[] = {
      {"600 wide: one 1024 column", 600, 100, {}, {1024}, {128}},
      {"600 wide under a 512 device: 512 + 128", 600, 100, {512}, {512, 128}, {128}},
      {"300 wide: one 512 column", 300, 20, {}, {512}, {32}},
      {"tiny: 512 column, rows no smaller than 16", 1, 1, {}, {512}, {16}},
      {"exact power of two", 1024, 1024, {}, {1024}, {1024}},
      {"narrow image under a 256 limit: the limit wins over 512", 100, 300, {8192, 256}, {256}, {256, 64}},
      {"layer limit not a power of two rounds down", 1280, 720, {8192, 0, 1000}, {512, 512, 256}, {512, 256}},
      {"wide picture", 1920, 1080, {}, {2048}, {2048}},
      {"beyond 8192", 8192 + 20, 16, {16384}, {8192, 32}, {16}},
  };
  for (const PlanCase& c : cases) {
    TilePlan p = plan_tiles(c.w, c.h, c.limits);
    ASSERT_TRUE(p.ok) << c.what << ": " << p.error;
    EXPECT_EQ(p.columns, c.columns) << c.what;
    EXPECT_EQ(p.rows, c.rows) << c.what;
    EXPECT_EQ(p.tiles.size(), c.columns.size() * c.rows.size()) << c.what;
  }
}

TEST(TilePlan, TilesKnowTheirUsedPart) {
  TilePlan p = plan_tiles(600, 300, {512});
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.tiles.size(), 2u);  // 512 + 128 columns, one 512 row
  EXPECT_EQ(p.tiles[0].x, 0);
  EXPECT_EQ(p.tiles[0].used_width, 512);
  EXPECT_EQ(p.tiles[0].used_height, 300);
  EXPECT_EQ(p.tiles[1].x, 512);
  EXPECT_EQ(p.tiles[1].width, 128);
  EXPECT_EQ(p.tiles[1].used_width, 88);
  // Every image pixel lies in exactly one tile's used part.
  long covered = 0;
  for (const Tile& t : p.tiles) covered += long{t.used_width} * t.used_height;
  EXPECT_EQ(covered, 600L * 300);
}

TEST(TilePlan, TooManyTilesFailWithTheirMessage) {
  // A 16-pixel limit: 32 columns hold 512, rows likewise.
  TilePlan ok = plan_tiles(512, 512, {16});
  EXPECT_TRUE(ok.ok);
  EXPECT_EQ(ok.columns.size(), 32u);
  // 600 > 512 wide needs 33 columns of 16 (the 512 rule: not below 512 wide).
  TilePlan wide = plan_tiles(600, 16, {16});
  EXPECT_FALSE(wide.ok);
  EXPECT_EQ(wide.error, "TXNUM Overflow Error.");
  TilePlan tall = plan_tiles(16, 530, {16});
  EXPECT_FALSE(tall.ok);
  EXPECT_EQ(tall.error, "TYNUM Overflow Error. SX = 16, SY = 530, mRest = 18");
  EXPECT_TRUE(tall.tiles.empty());
}

}  // namespace
}  // namespace kivra::graphics::gpu
