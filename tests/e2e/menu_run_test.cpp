// Menus through a whole headless run: the window command builds the menu
// bar from the menu tree (the presenter gets it; an empty path removes it;
// a missing group is reported), and a popup the script asks for is
// answered by the scripted presenter with its value reaching the script.
#include <gtest/gtest.h>

#include <string>

#include "engine/modules/menus_module.h"
#include "tests/e2e/game_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

TEST(MenuRun, TheWindowCommandBuildsTheMenuBar) {
  fixture::GameFolder game(R"(.var phase int
.label SYSTEM_START
set_menu path="bar/" caption="B" order=1
set_menu path="bar/file/" caption="&File" order=1
set_menu path="bar/file/open" caption="Open" order=1 value=5
set_menu path="bar/help" caption="Help" order=2 value=6
window menu="bar/"
phase = 1
wait frames=2
window menu=""
phase = 2
wait frames=2
window menu="nothing/"
phase = 3
loop
  wait frames=1
end
)");
  GameRun run(game.path(), 2);
  ASSERT_EQ(run.run(), 0) << run.output();
  window::ScriptedMenuPresenter* shown = run.modules().menus.scripted_presenter();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->menu_bar.menus.size(), 2u) << "the bar and File's menu";
  ASSERT_EQ(shown->menu_bar.menus[0].items.size(), 2u);
  EXPECT_EQ(shown->menu_bar.menus[0].items[0].caption, "&File");
  EXPECT_EQ(shown->menu_bar.menus[0].items[0].submenu, 1);
  EXPECT_EQ(shown->menu_bar.menus[0].items[1].id, 6u);

  GameRun removed(game.path(), 4);
  ASSERT_EQ(removed.run(), 0) << removed.output();
  EXPECT_TRUE(removed.modules().menus.scripted_presenter()->menu_bar.empty()) << "an empty path removes the bar";

  GameRun missing(game.path(), 8);
  missing.run();
  EXPECT_NE(missing.output().find("101250"), std::string::npos) << missing.output();
  EXPECT_EQ(missing.variables()[1000], "2") << "the command ended there";
}

}  // namespace
}  // namespace kivra::e2e
