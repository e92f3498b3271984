// The menu model from script text: items made, changed, read and deleted;
// the build rule of the three sets (hidden top item, submenus, omitted and
// disabled items, the menu cap, snapshots); popups shown at the pointer
// with the choice delivered as a full 32-bit command; the notification-icon
// command without an icon.
#include <gtest/gtest.h>

#include <map>

#include "base/cp932.h"
#include "base/trees/tree_ops.h"
#include "tests/support/script_harness.h"
#include "window/menu_commands.h"

namespace kivra::window {
namespace {

struct MenuHarness : testing::ScriptHarness {
  MenuTree tree;
  MenuContext ctx{tree};
  ScriptedMenuPresenter presenter;
  std::vector<std::int64_t> delivered;
  std::vector<std::string> messages;
  MenuPoint pointer{30, 40};
  std::map<std::string, std::pair<int, int>> layers{{"icon", {16, 16}}, {"big", {32, 16}}};

  MenuHarness() {
    ctx.presenter = &presenter;
    ctx.pointer = [this] { return std::optional<MenuPoint>(pointer); };
    ctx.layer_size = [this](std::string_view p) -> std::optional<std::pair<int, int>> {
      auto it = layers.find(std::string(p));
      if (it == layers.end()) return std::nullopt;
      return it->second;
    };
    ctx.deliver = [this](std::int64_t c) { delivered.push_back(c); };
    ctx.show_message = [this](std::string_view t) { messages.emplace_back(t); };
    install_menu_commands(vm, ctx);
  }
  MenuRecord* at(std::string_view path, trees::Kind kind = trees::Kind::leaf) {
    trees::Node* n = trees::find(tree.root(), path, kind);
    return n ? &menu_of(*n) : nullptr;
  }
  const BuiltMenuSet& set(MenuSetId id) { return ctx.sets[static_cast<std::size_t>(id)]; }
};

TEST(MenuItems, CreateChangeReadAndTheReportsForMissingCaptionOrKey) {
  MenuHarness h;
  ASSERT_TRUE(h.start(R"(.var n int[12]
.var c text[2]
.var x real
set_menu path="file/" caption="ファイル" order=1
set_menu path="file/open" caption="開く" order=5
set_menu path="file/open" order+=10 shown=0 enabled=0 checked=1 value=0x180000001
get_menu var=n[0] path="file/open" exists=1
get_menu var=n[1] path="file/open" shown=1
get_menu var=n[2] path="file/open" enabled=1
get_menu var=n[3] path="file/open" order=1
get_menu var=n[4] path="file/open" checked=1
get_menu var=n[5] path="file/open" value=1
get_menu var=n[6] path="file/open" shown=1 value=1 order=1
get_menu var=c[0] path="file/" caption=1
get_menu var=n[7] path="missing" value=1
get_menu var=c[1] path="missing" caption=1
get_menu var=x path="file/open" exists=1
set_menu path="file/new" caption="新規" order=0
get_menu var=n[8] path="file/new" enabled=1
get_menu var=n[9] path="file/new" order=1
get_menu var=n[10] path="file/new" value=1
quit
)"));
  h.frames(1);
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(h.i("n", 0), 1);
  EXPECT_EQ(h.i("n", 1), 0);
  EXPECT_EQ(h.i("n", 2), 0);
  EXPECT_EQ(h.i("n", 3), 15);  // 5 += 10
  EXPECT_EQ(h.i("n", 4), 1);
  EXPECT_EQ(h.i("n", 5), 0x180000001);  // all 64 bits kept
  EXPECT_EQ(h.i("n", 6), 0);            // shown wins over value and order
  EXPECT_EQ(h.t("c", 0), cp932::from_utf8_lossy("ファイル"));
  EXPECT_EQ(h.i("n", 7), 0);
  EXPECT_EQ(h.t("c", 1), "");
  EXPECT_EQ(h.r("x"), 1.0);
  EXPECT_EQ(h.i("n", 8), 256);  // a new item's defaults
  EXPECT_EQ(h.i("n", 9), 0);
  EXPECT_EQ(h.i("n", 10), 0);

  struct Case {
    const char* line;
    int report;
  };
  const Case reports[] = {{"set_menu path=\"a\" order=1", kMsgNoCaption},
                          {"set_menu path=\"a\" caption=\"A\"", kMsgNoOrderKey},
                          {"set_menu path=\"g/a\" caption=\"A\" order=1", 100230},
                          {".var t text\nset_menu path=\"a\" caption=\"A\" order=1\nget_menu var=t path=\"a\" exists=1",
                           101140}};
  for (const Case& c : reports) {
    MenuHarness r;
    ASSERT_TRUE(r.start(std::string(c.line) + "\nquit\n"));
    r.frames(1);
    EXPECT_EQ(r.numbers(), std::vector<int>{c.report}) << c.line;
  }
}

TEST(MenuItems, OrderKeyOperatorsOnNewAndExistingItemsAndCaptionsCutWhole) {
  struct Case {
    const char* first;   // the new item's key argument (base 1)
    const char* second;  // then on the existing key
    std::int64_t key;
  };
  const Case cases[] = {{"order=4", "order+=3", 7}, {"order+=4", "order-=10", 1}, {"order*=0", "order*=6", 6},
                        {"order=9", "order/=0", 9}, {"order=9", "order/=2", 4}};
  for (const Case& c : cases) {
    MenuHarness h;
    ASSERT_TRUE(h.start(std::string("set_menu path=\"a\" caption=\"A\" ") + c.first + "\nset_menu path=\"a\" " +
                        c.second + "\nquit\n"));
    h.frames(1);
    EXPECT_EQ(trees::find(h.tree.root(), "M0/a", trees::Kind::leaf)->key(), c.key) << c.first << " " << c.second;
  }
  MenuHarness h;
  ASSERT_TRUE(h.start("set_menu path=\"a\" caption=\"" + std::string(259, 'w') + "あ\" order=1\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.at("M0/a")->caption, std::string(259, 'w'));  // the pair would pass 260 bytes
}

TEST(MenuBuild, PopupSetsHaveAHiddenTopItemOverTheGroupsShownItems) {
  MenuHarness h;
  ASSERT_TRUE(h.start(R"(set_menu path="pop/" caption="P" order=1
set_menu path="pop/a" caption="A" order=1 value=11 checked=1
set_menu path="pop/sep" caption="" order=2 value=12
set_menu path="pop/hidden" caption="H" order=3 shown=0 value=13
set_menu path="pop/grey" caption="G" order=4 enabled=0 value=14
set_menu path="pop/sub/" caption="S" order=5 value=15
set_menu path="pop/sub/x" caption="X" order=1 value=16
set_menu path="pop/empty/" caption="E" order=6 value=17
set_menu path="pop/first" caption="F" order=0 value=0xFFFFFFFF
popup_menu path="pop/" show=1
quit
)"));
  h.frames(1);
  const BuiltMenuSet& s = h.set(MenuSetId::popup);
  ASSERT_EQ(s.menus.size(), 3u);
  ASSERT_EQ(s.menus[0].items.size(), 1u);
  EXPECT_EQ(s.menus[0].items[0].caption, "MENUSET");
  EXPECT_EQ(s.menus[0].items[0].id, 1u);
  EXPECT_EQ(s.popup_menu(), 1);
  const auto& items = s.menus[1].items;
  std::vector<std::string> captions;
  for (const auto& i : items) captions.push_back(i.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"F", "A", "", "G", "S", "E"}));
  EXPECT_EQ(items[0].id, 0xFFFFFFFFu);
  EXPECT_TRUE(items[1].checked);
  EXPECT_TRUE(items[2].separator);
  EXPECT_FALSE(items[2].enabled);
  EXPECT_FALSE(items[3].enabled);
  EXPECT_EQ(items[4].submenu, 2);
  ASSERT_EQ(s.menus[2].items.size(), 1u);
  EXPECT_EQ(s.menus[2].items[0].id, 16u);
  EXPECT_EQ(items[5].submenu, -1);  // a group without children is a command item
  EXPECT_EQ(items[5].id, 17u);
  EXPECT_EQ(h.ctx.pending, 1);
  EXPECT_EQ(h.ctx.pending_at.x, 30);
  EXPECT_EQ(h.ctx.pending_at.y, 40);

  // A built set is a snapshot: showing an item later changes nothing in it.
  h.at("M0/pop/hidden")->shown = 1;
  EXPECT_EQ(h.set(MenuSetId::popup).menus[1].items.size(), 6u);

  // The menu bar's root is the group itself.
  ASSERT_TRUE(build_menu_bar(h.ctx, "pop/"));
  EXPECT_EQ(h.presenter.menu_bar.menus[0].items.size(), 7u);
  EXPECT_FALSE(build_menu_bar(h.ctx, "nothing/"));
}

TEST(MenuBuild, ASetStopsAt127Menus) {
  MenuTree tree;
  trees::Node* g = &tree.base();
  RecordingReporter rep;
  for (int depth = 0; depth < 200; ++depth) {
    trees::Node* child = trees::create(*g, "g", trees::Kind::group, 1, rep);
    menu_of(*child).caption = "g";
    menu_of(*trees::create(*child, "leaf", trees::Kind::leaf, 2, rep)).caption = "l";
    g = child;
  }
  for (MenuSetId id : {MenuSetId::menu_bar, MenuSetId::popup}) {
    BuiltMenuSet s;
    build_menu_set(s, id, tree.base());
    EXPECT_EQ(s.menus.size(), kMenusPerSet - 1);
  }
}

TEST(Popup, ChoicesArriveAsFull32BitCommandsAndNothingChosenIsZero) {
  struct Case {
    const char* show;
    std::optional<std::uint32_t> choice;
    std::vector<std::int64_t> delivered;
  };
  const Case cases[] = {
      {"show=1", 0x80000001u, {0x80000001}},  // not cut to 16 bits
      {"show=1", 70000u, {70000}},
      {"show=1", std::nullopt, {0}},           // dismissed
      {"show=1", 14u, {0}},                    // a disabled item cannot be chosen
      {"show=1", 99u, {0}},                    // not in this menu
      {"show=2", 0x80000001u, {}},             // argument 1 must be 1
      {"show=1 path=\"none/\"", 0x80000001u, {}},
  };
  for (const Case& c : cases) {
    MenuHarness h;
    if (c.choice) h.presenter.script_choice(*c.choice);
    std::string show = c.show;
    if (show.find("path") == std::string::npos) show += " path=\"pop/\"";
    ASSERT_TRUE(h.start("set_menu path=\"pop/\" caption=\"P\" order=1\n"
                        "set_menu path=\"pop/a\" caption=\"A\" order=1 value=0x180000001\n"
                        "set_menu path=\"pop/b\" caption=\"B\" order=2 value=70000\n"
                        "set_menu path=\"pop/g\" caption=\"G\" order=3 value=14 enabled=0\n"
                        "popup_menu " + show + "\nquit\n"));
    h.frames(1);
    run_pending_popup(h.ctx);
    EXPECT_EQ(h.delivered, c.delivered) << c.show;
    EXPECT_EQ(h.ctx.pending, 0);
    EXPECT_EQ(h.presenter.shown.size(), c.delivered.size()) << c.show;
    if (!h.presenter.shown.empty()) {
      EXPECT_EQ(h.presenter.shown[0].at.x, 30);
      EXPECT_EQ(h.presenter.shown[0].menu, 1);
    }
  }
}

TEST(MenuItems, DeleteRemovesGroupsWithTheirItemsAndIgnoresMissingOnes) {
  MenuHarness h;
  ASSERT_TRUE(h.start(R"(set_menu path="g/" caption="G" order=1
set_menu path="g/a" caption="A" order=1
set_menu path="b" caption="B" order=2
delete_menu path="g/"
delete_menu path="missing"
delete_menu path="missing/"
set_menu path="c" caption="C" order=3
delete_menu path="/"
set_menu path="d" caption="D" order=1
quit
)"));
  h.frames(1);
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(h.at("M0/g", trees::Kind::group), nullptr);
  EXPECT_EQ(h.at("M0/b"), nullptr);  // "/" named the base: it is emptied, not removed
  EXPECT_NE(h.at("M0/d"), nullptr);
}

TEST(NotificationIcon, LayerSizeCheckTooltipAndItsMenuSet) {
  struct Case {
    const char* args;
    std::size_t messages;
    bool menu_built;
  };
  const Case cases[] = {
      {"action=1 layer=\"icon\" menu=\"tray/\"", 0, true},
      {"action=1 layer=\"big\" menu=\"tray/\"", 1, true},
      {"action=1 layer=\"nothing\" menu=\"tray/\"", 0, false},  // a missing layer ends the command
      {"action=0 menu=\"tray/\"", 0, true},
      {"action=1 tooltip=\"tip\"", 0, false},
  };
  for (const Case& c : cases) {
    MenuHarness h;
    ASSERT_TRUE(h.start(std::string("set_menu path=\"tray/\" caption=\"T\" order=1\n"
                                    "set_menu path=\"tray/q\" caption=\"Quit\" order=1 value=9\ntray_icon ") +
                        c.args + "\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.messages.size(), c.messages) << c.args;
    EXPECT_EQ(!h.set(MenuSetId::notification).empty(), c.menu_built) << c.args;
    EXPECT_TRUE(h.numbers().empty()) << c.args;
  }
  MenuHarness h;
  ASSERT_TRUE(h.start("tray_icon action=1 tooltip=\"tip\"\ntray_icon action=1\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.ctx.tooltip, "tip");  // kept for later changes
  request_popup(h.ctx, MenuSetId::notification, MenuPoint{1, 2});
  EXPECT_TRUE(run_pending_popup(h.ctx));
  EXPECT_EQ(h.delivered, std::vector<std::int64_t>{0});  // nothing built: nothing to choose
}

}  // namespace
}  // namespace kivra::window
