// GPU drawing in a whole run: with the user settings asking for it, a
// texture layer is drawn by the GPU over the CPU picture, moves without
// leaving a trace, reaches the screenshot, and scripts read the renderer's
// system values; scripts switch the scaling of the window's picture to the
// GPU's screen filter and back. Without a GL context the run falls back
// with its message.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string_view>
#include <vector>

#include "engine/modules/game_modules.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/program_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"
#include "tools/kbn/config_writers.h"

namespace kivra::e2e {
namespace {

constexpr int kW = 128, kH = 96, kDotW = 8, kDotH = 6;
constexpr Rgb kBackground{0x20, 0x40, 0x60};
constexpr Rgb kDot{200, 100, 50};
constexpr Rgb kPlain{10, 220, 90};

struct GpuGame {
  GpuGame()
      : game(R"(.config width=128 height=96 title="gpu"
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="dot" number=0 file="dot.png" order=2 x=10 y=5 as_texture=1
set_layer name="plain" number=0 file="plain.png" order=3 x=60 y=60
wait frames=1
set_layer name="dot" number=0 x=30 y=20
set_layer name="plain" number=0 x=90 y=70
loop
  wait frames=1
end
)") {
    EXPECT_TRUE(write_solid_png(game.path() / "bg.png", kW, kH, kBackground));
    EXPECT_TRUE(write_solid_png(game.path() / "dot.png", kDotW, kDotH, kDot));
    EXPECT_TRUE(write_solid_png(game.path() / "plain.png", kDotW, kDotH, kPlain));
    auto fields = kbn::default_user_settings();
    fields[kbn::kUserDrawingMode] = 0;  // GPU drawing with every effect
    game.write("kvcfg.dat", kbn::write_settings_fields(fields));
  }
  fixture::GameFolder game;
};

TEST(GpuDrawing, TextureLayersAreDrawnOverTheCpuPictureAndReachTheScreenshot) {
  GpuGame g;
  struct Case {
    std::uint64_t frames;
    int x, y, plain_x, plain_y;
  };
  // Both layers move after the first frame; neither may leave a trace.
  for (const Case& c : {Case{1, 10, 5, 60, 60}, Case{3, 30, 20, 90, 70}}) {
    const auto shot = g.game.path() / ("gpu" + std::to_string(c.frames) + ".png");
    GameRun run(g.game.path(), c.frames, shot.string());
    ASSERT_EQ(run.run(), 0) << run.output();
    auto* info = run.modules().scripts.system_info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->directx_version, 9);
    EXPECT_FALSE(info->gpu_drawing) << "released at shut-down";
    if (run.output().find("GPU drawing through") == std::string::npos) {
      EXPECT_NE(run.output().find("GPU drawing is off"), std::string::npos) << run.output();
      GTEST_SKIP() << "no GL context here; the run fell back to CPU drawing:\n" << run.output();
    }
    const Picture file = read_png(shot);
    ASSERT_EQ(file.width, kW);
    ASSERT_EQ(file.height, kH);
    int wrong = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool dot = x >= c.x && y >= c.y && x < c.x + kDotW && y < c.y + kDotH;
        const bool plain = x >= c.plain_x && y >= c.plain_y && x < c.plain_x + kDotW && y < c.plain_y + kDotH;
        const Rgb want = dot ? kDot : plain ? kPlain : kBackground;
        if (file.at(x, y) != want && wrong++ < 3)
          ADD_FAILURE() << "frame " << c.frames << " pixel " << x << "," << y << " is " << file.at(x, y)
                        << ", expected " << want;
      }
  }
}

TEST(GpuDrawing, CpuDrawingLeavesTheRendererOff) {
  GpuGame g;
  auto fields = kbn::default_user_settings();
  fields[kbn::kUserDrawingMode] = 3;
  g.game.write("kvcfg.dat", kbn::write_settings_fields(fields));
  GameRun run(g.game.path(), 2);
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_FALSE(run.modules().gpu.renderer());
  EXPECT_FALSE(run.modules().scripts.system_info()->gpu_drawing);
  EXPECT_EQ(run.modules().scripts.system_info()->directx_version, 9);
}

double psnr(const Picture& a, const Picture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    for (int d : {a.pixels[i].r - b.pixels[i].r, a.pixels[i].g - b.pixels[i].g, a.pixels[i].b - b.pixels[i].b})
      sum += double(d) * d;
  const double mse = sum / (double(a.pixels.size()) * 3);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

TEST(GpuDrawing, ScriptsSwitchTheWindowsScalingToTheGpuScreenFilterAndBack) {
  // The window is made twice the game's size, so every frame is scaled:
  // by the CPU's smooth scaler, or by the GPU while scripts ask for it.
  struct Case {
    const char* name;
    const char* switches;
    bool gpu_at_end;
  };
  const Case cases[] = {
      {"cpu", "", false},
      {"gpu", "system function=80\n", true},
      {"back", "system function=80\nwait frames=2\nsystem function=81\n", false},
  };
  std::map<std::string, Picture> shots;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::GameFolder game(std::string(R"(.config width=128 height=96 title="gpu present"
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
window window=0 width=256
)") + c.switches + "loop\n  wait frames=1\nend\n");
    // Ramps with one panel, as games show: the two scalers round differently on them.
    std::vector<std::uint8_t> bgra;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const bool block = x >= 32 && x < 96 && y >= 24 && y < 72;
        bgra.insert(bgra.end(), {std::uint8_t(block ? 220 : x * 2), std::uint8_t(block ? 30 : y * 2),
                                 std::uint8_t(x + y), 0xFF});
      }
    ASSERT_TRUE(engine::write_png_bgra(game.path() / "bg.png", bgra, kW, kH));
    auto fields = kbn::default_user_settings();
    fields[kbn::kUserDrawingMode] = 0;
    game.write("kvcfg.dat", kbn::write_settings_fields(fields));
    const auto shot = game.path() / "shot.png";
    const ProgramResult r = run_shell(built("kivra") + " --headless --fake-clock --frames 8 --screenshot " +
                                      shell_quote(shot.string()) + " " + shell_quote(game.path().string()));
    ASSERT_EQ(r.exit_code, 0) << r.output;
    if (r.output.find("GPU drawing through") == std::string::npos)
      GTEST_SKIP() << "no GL context here; the run fell back to CPU drawing:\n" << r.output;
    const bool switched_on = r.output.find("scaled by the GPU screen filter") != std::string::npos;
    const bool switched_back = r.output.find("scaled by the CPU scaler") != std::string::npos;
    EXPECT_EQ(switched_on, std::string_view(c.switches).size() > 0) << r.output;
    EXPECT_EQ(switched_back, std::string_view(c.name) == "back") << r.output;
    EXPECT_EQ(r.output.find("GPU presentation failed"), std::string::npos) << r.output;
    shots[c.name] = read_png(shot);
    ASSERT_EQ(shots[c.name].width, 2 * kW);
    ASSERT_EQ(shots[c.name].height, 2 * kH);
  }
  const Picture& cpu = shots["cpu"];
  EXPECT_GE(psnr(shots["gpu"], cpu), 38.0);
  EXPECT_FALSE(shots["gpu"].pixels == cpu.pixels) << "the GPU's filter rounds otherwise than the CPU's";
  EXPECT_TRUE(shots["back"].pixels == cpu.pixels) << "switched back, the CPU scales again";
}

}  // namespace
}  // namespace kivra::e2e
