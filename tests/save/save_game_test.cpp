// Saving and loading a game state through the whole engine: a game saves
// its variables and a layer's image into its save folder, changes them and
// loads them back; a second game started afterwards finds the save and
// loads it too.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/modules/save_module.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

constexpr int kPicW = 12, kPicH = 7;

std::vector<std::uint8_t> coded_bgra() {
  std::vector<std::uint8_t> bgra;
  for (int y = 0; y < kPicH; ++y)
    for (int x = 0; x < kPicW; ++x)
      bgra.insert(bgra.end(), {std::uint8_t(x * 20), std::uint8_t(y * 30), 0x80, 0xFF});
  return bgra;
}

const char* kDeclarations = R"(.config width=128 height=96
.var score int class=1
.var names text[2] class=1
.var width int
.var pixel_ok int
)";

const graphics::LayerRecord* layer(GameRun& run, const char* path) {
  trees::Node* n = run.modules().graphics.layers().find(path, trees::Kind::leaf);
  return n ? graphics::layer_of(*n) : nullptr;
}

void expect_coded_picture(const graphics::LayerRecord* r) {
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->owned_pixels);
  const auto& px = *r->owned_pixels;
  ASSERT_EQ(px.width(), kPicW);
  ASSERT_EQ(px.height(), kPicH);
  const auto bgra = coded_bgra();
  for (int y = 0; y < kPicH; ++y)
    EXPECT_EQ(std::memcmp(px.row(y), bgra.data() + y * kPicW * 4, kPicW * 4), 0) << "row " << y;
}

TEST(SaveGame, AGameSavesAndLoadsItsStateAndTheNextRunFindsIt) {
  fixture::GameFolder saver(std::string(kDeclarations) + R"(
.label SYSTEM_START
set_layer name="pic" number=0 file="pic.png" order=3 x=10 y=5
score = 1234
names[0] = "first"
names[1] = "second"
save_data data=1 integers1=1
save_data data=2 texts1=1
save_data data=3 layer="pic" suffix=0
save_data file="Game01"
score = 0
names[1] = "changed"
set_layer name="pic" number=0 x=30 file="other.png"
load_data file="game01" data=1
load_data file="game01" data=2
load_data file="game01" data=3 layer="pic" suffix=0
get_layer name="pic.0" width=1 var=width
loop
  wait frames=1
end
)");
  ASSERT_TRUE(engine::write_png_bgra(saver.path() / "pic.png", coded_bgra(), kPicW, kPicH));
  ASSERT_TRUE(write_solid_png(saver.path() / "other.png", 3, 3, Rgb{1, 2, 3}));
  GameRun run(saver.path(), 5);
  EXPECT_EQ(run.run(), 0) << run.output();
  auto vars = run.variables();
  EXPECT_EQ(vars[1000], "1234");
  EXPECT_EQ(vars[1001], "\"first\",\"second\"");
  EXPECT_EQ(vars[1002], std::to_string(kPicW));
  expect_coded_picture(layer(run, "W0/pic.0"));
  EXPECT_EQ(layer(run, "W0/pic.0")->x, 0) << "a loaded layer has the default properties";
  const std::filesystem::path save = saver.path() / "save" / "game01.sd";
  ASSERT_TRUE(std::filesystem::exists(save)) << run.output();

  // A later game run (another game folder with this save copied in).
  fixture::GameFolder loader(std::string(kDeclarations) + R"(
.label SYSTEM_START
set_layer name="shown" number=1 file="dot.png" order=4 x=40
load_data file="game01" data=1
load_data file="game01" data=2
load_data file="game01" data=3 layer="shown" suffix=1
loop
  wait frames=1
end
)");
  ASSERT_TRUE(write_solid_png(loader.path() / "dot.png", 2, 2, Rgb{9, 9, 9}));
  std::filesystem::create_directories(loader.path() / "save");
  std::filesystem::copy_file(save, loader.path() / "save" / "game01.sd");
  GameRun again(loader.path(), 5);
  EXPECT_EQ(again.run(), 0) << again.output();
  vars = again.variables();
  EXPECT_EQ(vars[1000], "1234");
  EXPECT_EQ(vars[1001], "\"first\",\"second\"");
  expect_coded_picture(layer(again, "W0/shown.1"));
}

}  // namespace
}  // namespace kivra::e2e
