// The engine as a whole game run wires it: every start-up step, shutdown
// step and frame stage is done by the module that owns it or accounted for;
// the script machine's services reach the player; the pixel-routine tier
// follows the settings and gives the same picture on every tier.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/cp932.h"
#include "engine/startup_table.h"
#include "graphics/compositor/row_routines.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tools/fixture/game_folder.h"
#include "tools/kbn/config_writers.h"
#include "engine/screenshot.h"

namespace kivra::e2e {
namespace {

// The subsystems whose modules are not listed yet; their steps are skipped.
const std::set<std::string> kNotBuiltYet = {};

TEST(Wiring, EveryStepIsBoundByItsOwnerOrAccountedFor) {
  fixture::GameFolder game(".label SYSTEM_START\nquit\n");
  GameRun run(game.path(), 1);
  const engine::Engine& e = *run.engine;
  EXPECT_TRUE(e.binding_problems().empty()) << e.binding_problems().front();
  std::set<std::string> waiting;
  for (const auto& s : engine::startup_table()) {
    switch (e.startup_status(s.id)) {
      case engine::StepStatus::bound:
        EXPECT_STREQ(e.startup_binder(s.id), s.owner) << s.name;
        break;
      case engine::StepStatus::nothing_here:
        EXPECT_NE(std::string(s.nothing_here), "") << s.name;
        break;
      case engine::StepStatus::not_built:
        EXPECT_TRUE(kNotBuiltYet.count(s.owner)) << s.name << " (" << s.owner << ") is bound by nobody";
        waiting.insert(s.owner);
        break;
    }
  }
  // A subsystem that lands binds its steps and leaves this list.
  EXPECT_EQ(waiting, std::set<std::string>{});
  for (const auto& s : engine::frame_stage_table()) {
    if (!kNotBuiltYet.count(s.owner) && s.id != FrameStageId::update_layers) {
      EXPECT_TRUE(run.engine->frame_stage(s.id)) << s.name;
    }
  }
  ASSERT_EQ(run.run(), 0) << run.output();
}

std::string kivra_headless(const fixture::GameFolder& game, const std::string& extra = "") {
  return built("kivra") + " --headless --fake-clock --frames 5 " + extra + " " +
         shell_quote(game.path().string());
}

TEST(Wiring, TheVariableUtilityBoxesReachThePlayer) {
  struct Case {
    const char* call;
    const char* box;
  };
  const Case cases[] = {
      {"source=m resize=1", "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"},
      {"source=m insert=0", "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {"source=m remove=0", "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {"source=a resize=0", "変更後の配列サイズが不正です。"},
  };
  for (const Case& c : cases) {
    fixture::GameFolder game(std::string(".var m int[2,2] = 3\n.var a int[4]\n.label SYSTEM_START\nvar_util ") + c.call +
                             "\nquit\n");
    const ProgramResult r = run_shell(kivra_headless(game));
    EXPECT_EQ(r.exit_code, 0) << c.call << "\n" << r.output;
    EXPECT_NE(r.output.find(std::string("[message box] \n") + c.box), std::string::npos) << c.call << "\n" << r.output;
  }
}

TEST(Wiring, ThePixelRoutineTierFollowsTheSwitchesTheProcessorAndTheForcingSetting) {
  using graphics::RowTier;
  const graphics::ProcessorFeatures none{}, sse{true, false, false}, sse2{true, true, false}, avx2{true, true, true};
  struct Case {
    bool allow_sse, allow_sse2;
    graphics::ProcessorFeatures cpu;
    std::optional<RowTier> forced;
    RowTier want;
  };
  const Case cases[] = {
      {true, true, avx2, {}, RowTier::avx2},
      {true, true, sse2, {}, RowTier::sse2},
      {false, true, avx2, {}, RowTier::avx2},     // the SSE2 switch alone allows SIMD
      {true, false, avx2, {}, RowTier::avx2},     // so does the SSE switch
      {false, false, avx2, {}, RowTier::scalar},  // both off: the plain routines
      {true, true, none, {}, RowTier::scalar},
      {true, true, sse, {}, RowTier::scalar},     // our SIMD routines need SSE2
      {true, true, avx2, RowTier::scalar, RowTier::scalar},
      {false, false, avx2, RowTier::sse2, RowTier::sse2},  // forcing outranks the switches
      {true, true, sse2, RowTier::avx2, RowTier::sse2},    // not there: the best below it
      {true, true, none, RowTier::avx2, RowTier::scalar},
  };
  for (const Case& c : cases)
    EXPECT_EQ(graphics::choose_row_tier(c.allow_sse, c.allow_sse2, c.cpu, c.forced), c.want)
        << c.allow_sse << c.allow_sse2 << " forced " << (c.forced ? graphics::row_tier_name(*c.forced) : "-");

  // The engine reads the switches from kvcfg.dat and the setting.
  struct Run {
    bool sse, sse2;
    const char* forced;
    RowTier want;
  };
  const graphics::ProcessorFeatures here = graphics::processor_features();
  for (const Run& r : {Run{false, false, "", RowTier::scalar}, Run{true, true, "scalar", RowTier::scalar},
                       Run{true, true, "", graphics::choose_row_tier(true, true, here)}}) {
    fixture::GameFolder game(".label SYSTEM_START\nquit\n");
    auto fields = kbn::default_user_settings();
    fields[2] = r.sse ? 1 : 0;
    fields[3] = r.sse2 ? 1 : 0;
    game.write("kvcfg.dat", kbn::write_settings_fields(fields));
    GameRun run(game.path(), 1, {}, {}, [&](engine::EngineOptions& o) { o.settings.pixel_routines = r.forced; });
    ASSERT_EQ(run.run(), 0) << run.output();
    EXPECT_EQ(run.modules().graphics.tier(), r.want) << r.sse << r.sse2 << r.forced;
  }
}

TEST(Wiring, EveryTierGivesTheSameScreenshot) {
  fixture::GameFolder game(R"(.config width=160 height=96
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="a" number=0 file="a.png" order=2 x=5 y=3 opacity=200
set_layer name="b" number=0 file="b.png" order=3 x=-7 y=20 opacity=77 blend=1
set_layer name="c" number=0 file="a.png" order=4 x=40 y=9 opacity=256 blend=5
set_layer name="d" number=0 file="b.png" order=5 x=33 y=33 opacity=129 blend=9
loop
  wait frames=1
end
)");
  auto gradient = [](int w, int h, int seed) {
    std::vector<std::uint8_t> bgra;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        bgra.insert(bgra.end(), {std::uint8_t(x * 7 + seed), std::uint8_t(y * 5 + 3 * seed), std::uint8_t(x * y + seed),
                                 0xFF});
    return bgra;
  };
  ASSERT_TRUE(engine::write_png_bgra(game.path() / "bg.png", gradient(160, 96, 1), 160, 96));
  ASSERT_TRUE(engine::write_png_bgra(game.path() / "a.png", gradient(51, 37, 90), 51, 37));
  ASSERT_TRUE(engine::write_png_bgra(game.path() / "b.png", gradient(77, 29, 200), 77, 29));
  std::vector<Picture> shots;
  for (const char* tier : {"scalar", "sse2", "avx2"}) {
    const auto shot = game.path() / (std::string(tier) + ".png");
    GameRun run(game.path(), 5, shot.string(), {}, [&](engine::EngineOptions& o) { o.settings.pixel_routines = tier; });
    ASSERT_EQ(run.run(), 0) << tier << "\n" << run.output();
    shots.push_back(read_png(shot));
    ASSERT_EQ(shots.back().width, 160) << tier;
  }
  // The layers were drawn over the background (layer a covers 10, 10).
  const Rgb bg_at_10_10{10 * 10 + 1, 10 * 5 + 3, 10 * 7 + 1};
  EXPECT_FALSE(shots[0].pixels[10 * 160 + 10] == bg_at_10_10);
  EXPECT_TRUE(shots[0].pixels == shots[1].pixels) << "sse2 differs from scalar";
  EXPECT_TRUE(shots[0].pixels == shots[2].pixels) << "avx2 differs from scalar";
}

}  // namespace
}  // namespace kivra::e2e
