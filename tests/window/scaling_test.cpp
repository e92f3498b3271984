// The main window's geometry: scaling rules, the full-screen mode choice,
// and the aspect kept while resizing.
#include <gtest/gtest.h>

#include "window/scaling.h"

namespace kivra::window {
namespace {

TEST(Scaling, RulesPutTheGameIntoTheTarget) {
  struct Case {
    ScalingRule rule;
    Extent game, target, desktop;
    DrawingSize expected;
  };
  const Extent hd{1920, 1080};
  const Case cases[] = {
      {ScalingRule::fit, {800, 600}, hd, hd, {1440, 1080, 240, 0, false}},
      {ScalingRule::fit, {1280, 480}, hd, hd, {1920, 720, 0, 180, false}},
      {ScalingRule::cover, {800, 600}, hd, hd, {1920, 1440, 0, -180, false}},
      {ScalingRule::stretch, {800, 600}, hd, hd, {1920, 1080, 0, 0, false}},
      {ScalingRule::unscaled, {800, 600}, hd, hd, {800, 600, 560, 240, false}},
      // Larger than the desktop: the desktop size, except when covering.
      {ScalingRule::unscaled, {2560, 1440}, hd, hd, {1920, 1080, 0, 0, false}},
      {ScalingRule::cover, {800, 600}, {4000, 3000}, hd, {4000, 3000, 0, 0, false}},
      {ScalingRule::cover, {100, 10}, {9000, 100}, hd, {9000, 900, 0, -400, true}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(drawing_size(c.rule, c.game, c.target, c.desktop), c.expected)
        << static_cast<int>(c.rule) << " " << c.game.width << "x" << c.game.height;
}

TEST(Scaling, SettingIndexPicksTheRule) {
  EXPECT_EQ(scaling_rule_from_setting(0), ScalingRule::fit);
  EXPECT_EQ(scaling_rule_from_setting(1), ScalingRule::cover);
  EXPECT_EQ(scaling_rule_from_setting(2), ScalingRule::stretch);
  EXPECT_EQ(scaling_rule_from_setting(3), ScalingRule::unscaled);
}

TEST(Scaling, FullScreenModeIsTheSmallestOfTheDesktopsAspect) {
  const DisplayMode desktop{1920, 1080, 32, 60};
  struct Case {
    const char* what;
    std::vector<DisplayMode> modes;
    Extent game;
    DisplayMode expected;
  };
  const Case cases[] = {
      {"smallest 16:9 holding the game",
       {{1920, 1080, 32, 60}, {1600, 900, 32, 60}, {1280, 720, 32, 60}, {800, 600, 32, 60}, {1024, 576, 16, 60}},
       {800, 600}, {1280, 720, 32, 60}},
      {"1366x768 is not of the aspect (1778 against 1777)", {{1366, 768, 32, 60}, {1920, 1080, 32, 60}}, {800, 600},
       {1920, 1080, 32, 60}},
      {"a wrong colour depth is passed over", {{1280, 720, 16, 60}}, {800, 600}, desktop},
      {"no candidate: the desktop", {}, {800, 600}, desktop},
      {"the desktop's refresh among equal sizes", {{1280, 720, 32, 75}, {1280, 720, 32, 60}}, {800, 600},
       {1280, 720, 32, 60}},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_display_mode(c.modes, desktop, c.game), c.expected) << c.what;
}

TEST(Scaling, FullScreenPlanChangesOnlyToAListedMode) {
  const DisplayMode desktop{1920, 1080, 32, 60};
  const std::vector<DisplayMode> listed{{1920, 1080, 32, 60}, {1280, 720, 32, 75}, {1280, 720, 32, 60}, {800, 600, 32, 60}};
  struct Case {
    const char* what;
    bool change;
    std::vector<DisplayMode> modes;
    Extent game;
    FullScreenPlan expected;
  };
  const Case cases[] = {
      {"keeping the desktop's mode draws into the desktop", false, listed, {800, 600}, {std::nullopt, {1920, 1080}, false}},
      {"a change takes the smallest fitting mode at the desktop's refresh", true, listed, {800, 600},
       {DisplayMode{1280, 720, 32, 60}, {1280, 720}, false}},
      {"a game larger than any smaller mode changes to the desktop's own", true, listed, {1600, 900},
       {DisplayMode{1920, 1080, 32, 60}, {1920, 1080}, false}},
      {"another refresh rate is taken when it is all there is", true, {{1920, 1080, 32, 60}, {1280, 720, 32, 75}},
       {800, 600}, {DisplayMode{1280, 720, 32, 75}, {1280, 720}, false}},
      {"no listed mode at all: refused at the desktop's size", true, {}, {800, 600}, {std::nullopt, {1920, 1080}, true}},
      {"the desktop's size listed only at another depth: refused", true, {{1920, 1080, 16, 60}}, {800, 600},
       {std::nullopt, {1920, 1080}, true}},
  };
  for (const Case& c : cases) EXPECT_EQ(plan_full_screen(c.change, c.modes, desktop, c.game), c.expected) << c.what;
}

TEST(Scaling, ResizingKeepsTheAspect) {
  const Extent game{800, 600}, desktop{1920, 1080};
  struct Case {
    const char* what;
    Extent before, dragged, expected;
  };
  const Case cases[] = {
      {"the right edge sets the height", {800, 600}, {1000, 600}, {1000, 750}},
      {"the bottom edge sets the width", {800, 600}, {800, 900}, {1200, 900}},
      {"a corner follows the larger change", {800, 600}, {900, 900}, {1200, 900}},
      {"never larger than fits the desktop", {800, 600}, {3000, 600}, {1440, 1080}},
      {"never smaller than a quarter", {800, 600}, {10, 600}, {200, 150}},
      {"the right size stays", {800, 600}, {1024, 768}, {1024, 768}},
  };
  for (const Case& c : cases) EXPECT_EQ(keep_aspect(c.before, c.dragged, game, desktop), c.expected) << c.what;
  const ClientLimits l = client_limits(game, desktop);
  EXPECT_EQ(l.largest, (Extent{1440, 1080}));
  EXPECT_EQ(l.smallest, (Extent{200, 150}));
}

}  // namespace
}  // namespace kivra::window
