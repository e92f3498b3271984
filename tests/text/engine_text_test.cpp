// The text subsystem in a whole engine run: the font list the system gives,
// the face aliases of the settings, and the one warning when the Japanese
// faces are missing.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/game_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

constexpr const char* draws_text = R"(
.var count int
.var face text
.label SYSTEM_START
text_query count=1 var=count
text_query face=1 var=face
font size=24 colour=0xFFFFFF
layer_effect name="W0/" draw_text=1 text="日本語とLatin" x0=4 y0=4
quit
)";

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(EngineText, TheDefaultAliasesGiveGamesTheirGothicFace) {
  fixture::GameFolder game(draws_text);
  GameRun run(game.path(), 5);
  ASSERT_EQ(run.run(), 0) << run.output();
  if (run.output().find("warning: no") != std::string::npos) GTEST_SKIP() << run.output();
  const auto values = run.variables();
  EXPECT_GT(std::stoi(values.at(1000)), 0);
  EXPECT_EQ(values.at(1001), "\"ＭＳ ゴシック\"");  // the dump writes UTF-8
  EXPECT_NE(run.modules().text.text(), nullptr);
}

TEST(EngineText, MissingFacesGiveOneWarningAndTextStillRuns) {
  fixture::GameFolder game(draws_text);
  GameRun run(game.path(), 5, {}, {}, [](engine::EngineOptions& o) {
    o.settings.font_aliases = "ＭＳ ゴシック=No Such Family;bad pair;ＭＳ 明朝=Nor This";
  });
  ASSERT_EQ(run.run(), 0) << run.output();
  const std::string out = run.output();
  EXPECT_EQ(occurrences(out, "font alias \"bad pair\""), 1u) << out;
  EXPECT_EQ(occurrences(out, "kivra: warning: no "), 1u) << out;
  // The slots fall back to the first listed font.
  EXPECT_EQ(run.modules().text.text()->slots().slots[0].font, 0);
}

}  // namespace
}  // namespace kivra::e2e
