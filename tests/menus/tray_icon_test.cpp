// The notification icon over a headless notification area: what the
// desktop is asked to show (tooltip, the layer's picture or the program's
// icon, the menu from set 2 as built last), the player's choice delivered
// as the last menu command with all 32 bits, a menu closed without a
// choice giving 0, a left click bringing the game forward, and removal.
#include <gtest/gtest.h>

#include "base/trees/tree_ops.h"
#include "tests/support/script_harness.h"
#include "window/tray_notification_icon.h"

namespace kivra::window {
namespace {

struct TrayHarness : testing::ScriptHarness {
  MenuTree tree;
  MenuContext ctx{tree};
  platform::HeadlessTrayIcon tray;
  TrayNotificationIcon icon{tray, ctx};
  std::vector<std::int64_t> delivered;
  int forward = 0;
  std::vector<std::string> asked;

  TrayHarness() {
    ctx.layer_size = [](std::string_view p) -> std::optional<std::pair<int, int>> {
      if (p == "icon") return std::pair{16, 16};
      if (p == "big") return std::pair{32, 32};
      return std::nullopt;
    };
    ctx.deliver = [this](std::int64_t c) { delivered.push_back(c); };
    ctx.show_message = [](std::string_view) {};
    ctx.icon = &icon;
    icon.layer_pixels = [this](std::string_view p) {
      asked.emplace_back(p);
      return std::vector<std::uint8_t>(16 * 16 * 4, 7);
    };
    icon.bring_forward = [this] { ++forward; };
    install_menu_commands(vm, ctx);
  }
};

const char* kMenu = R"(set_menu path="tray/" caption="T" order=1
set_menu path="tray/open" caption="開く" order=1 value=0x700000005
set_menu path="tray/-" caption="" order=2
set_menu path="tray/more/" caption="その他" order=3 checked=1
set_menu path="tray/more/x" caption="X" order=1 value=6 enabled=0
set_menu path="tray/gone" caption="隠す" order=4 shown=0
)";

TEST(TrayIcon, ShowsTooltipPictureAndTheBuiltMenuAndDeliversTheChoice) {
  TrayHarness h;
  ASSERT_TRUE(h.start(std::string(kMenu) + "tray_icon action=1 tooltip=\"ゲーム\" layer=\"icon\" menu=\"tray/\"\nquit\n"));
  h.frames(1);
  EXPECT_TRUE(h.numbers().empty());
  ASSERT_TRUE(h.tray.shown);
  EXPECT_EQ(h.tray.tooltip, "ゲーム");
  EXPECT_EQ(h.asked, std::vector<std::string>{"icon"});
  EXPECT_EQ(h.tray.pixels.size(), 16u * 16 * 4);

  h.tray.right_click(5);
  h.icon.poll();
  EXPECT_EQ(h.delivered, std::vector<std::int64_t>{5});  // the low 32 bits of the value
  const auto& m = h.tray.menu;
  ASSERT_EQ(m.size(), 3u);  // the hidden item is left out
  EXPECT_EQ(m[0].label, "開く");
  EXPECT_EQ(m[0].id, 5u);
  EXPECT_TRUE(m[1].separator);
  EXPECT_FALSE(m[1].enabled);
  EXPECT_EQ(m[2].label, "その他");
  EXPECT_TRUE(m[2].checked);
  ASSERT_EQ(m[2].children.size(), 1u);
  EXPECT_FALSE(m[2].children[0].enabled);

  h.tray.right_click(0);  // closed without a choice
  h.tray.left_click();
  h.icon.poll();
  EXPECT_EQ(h.delivered, (std::vector<std::int64_t>{5, 0}));
  EXPECT_EQ(h.forward, 1);
}

TEST(TrayIcon, AWrongSizedLayerShowsTheProgramIconAndOtherActionsRemoveIt) {
  TrayHarness h;
  ASSERT_TRUE(h.start("tray_icon action=1 tooltip=\"t\" layer=\"big\"\n"
                      "tray_icon action=1\n"
                      "tray_icon action=0\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.tray.shows, 2);
  EXPECT_TRUE(h.asked.empty());
  EXPECT_TRUE(h.tray.pixels.empty());  // the program's icon
  EXPECT_EQ(h.tray.tooltip, "t");      // kept for the later change
  EXPECT_FALSE(h.tray.shown);
  h.tray.right_click(3);
  h.icon.poll();
  EXPECT_TRUE(h.delivered.empty());
}

TEST(TrayIcon, TheIconGoesWhenTheGameEnds) {
  MenuTree tree;
  MenuContext ctx{tree};
  platform::HeadlessTrayIcon tray;
  {
    TrayNotificationIcon icon{tray, ctx};
    icon.show("t", "");
    EXPECT_TRUE(tray.shown);
  }
  EXPECT_FALSE(tray.shown);
  tray.shown = true;  // a click after the end finds no menu to ask for
  tray.right_click(1);
  EXPECT_TRUE(tray.menu.empty());
  EXPECT_TRUE(tray.poll().empty());
}

TEST(TrayIcon, TheMenuIsTheSetAsBuiltLastAndNoMenuOffersNothing) {
  TrayHarness h;
  ASSERT_TRUE(h.start(std::string(kMenu) + "tray_icon action=1\n"
                      "set_menu path=\"tray/open\" caption=\"later\"\nquit\n"));
  h.frames(1);
  h.tray.right_click(5);  // no menu set built yet
  h.icon.poll();
  EXPECT_TRUE(h.tray.menu.empty());
  EXPECT_TRUE(h.delivered.empty());
  TrayHarness h2;
  ASSERT_TRUE(h2.start(std::string(kMenu) + "tray_icon action=1 menu=\"tray/\"\n"
                       "set_menu path=\"tray/open\" caption=\"later\"\nquit\n"));
  h2.frames(1);
  h2.tray.right_click(0);
  ASSERT_FALSE(h2.tray.menu.empty());
  EXPECT_EQ(h2.tray.menu[0].label, "開く");  // built before the change
}

}  // namespace
}  // namespace kivra::window
