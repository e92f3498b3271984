// The drawn menus without a device: captions as shown, the geometry of the
// bar, popups and submenus (kept inside the window), hit tests, sequences
// of pointer moves, presses and keys and the choice they end with, and a
// popup painted over a picture.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "base/cp932.h"
#include "base/report.h"
#include "tests/menus/menu_items.h"
#include "tests/text/fake_glyphs.h"
#include "window/menu_layout.h"
#include "window/menu_navigation.h"
#include "window/menu_paint.h"
#include "window/menu_presenter.h"
#include "window/menu_strip.h"
#include "window/menu_text.h"

namespace kivra::window {
namespace {

using testing::command;
using testing::separator;
using testing::submenu;

// A popup set as the builder makes it: the hidden top item, then
//   &Open (10) | Save<tab>Ctrl+S (11, disabled) | --- | &Recent > | E&xit (0x12345678, checked)
// with Recent holding One (21) and Two (22).
BuiltMenuSet popup_set() {
  BuiltMenuSet s;
  s.menus.resize(3);
  s.menus[0].items = {submenu("MENUSET", 1)};
  s.menus[0].items[0].id = 1;
  s.menus[1].items = {command("&Open", 10), command("Save\tCtrl+S", 11, false), separator(), submenu("&Recent", 2),
                      command("E&xit", 0x12345678u, true, true)};
  s.menus[2].items = {command("One", 21), command("Two", 22)};
  return s;
}

// A menu bar: &File > (New 1, Open 2) | &Help > (About 3) | Quit (99).
BuiltMenuSet bar_set() {
  BuiltMenuSet s;
  s.menus.resize(3);
  s.menus[0].items = {submenu("&File", 1), submenu("&Help", 2), command("Quit", 99)};
  s.menus[1].items = {command("New", 1), command("Open", 2)};
  s.menus[2].items = {command("About", 3)};
  return s;
}

// Every byte 6 pixels wide.
const MenuMeasure six = [](std::string_view t) { return static_cast<int>(t.size()) * 6; };

TEST(MenuLabel, MarkersTabsAndDoubleByteCharacters) {
  struct Case {
    std::string caption, text, shortcut;
    int underline;
    char key;
  } cases[] = {
      {"&Open", "Open", "", 0, 'O'},
      {"E&xit", "Exit", "", 1, 'X'},
      {"Save\tCtrl+S", "Save", "Ctrl+S", -1, 0},
      {"A&&B", "A&B", "", -1, 0},
      {"&1 first", "1 first", "", 0, '1'},
      {"a&", "a&", "", -1, 0},  // a marker at the end is kept as it is
      {"&a&b", "ab", "", 0, 'A'},  // only the first marker counts
      // A trail byte of 0x26 ('&') belongs to its character: \x81\x26 is no marker.
      {cp932::from_utf8_lossy("開く(&O)"), cp932::from_utf8_lossy("開く(O)"), "", 5, 'O'},
      {std::string("\x81\x26x"), std::string("\x81\x26x"), "", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    const MenuLabel l = menu_label(c.caption);
    EXPECT_EQ(l.text, c.text);
    EXPECT_EQ(l.shortcut, c.shortcut);
    EXPECT_EQ(l.underline, c.underline);
    EXPECT_EQ(l.key, c.key);
  }
}

TEST(MenuLayout, PopupRowsSizeAndPlacementInsideTheWindow) {
  const BuiltMenuSet s = popup_set();
  const MenuMetrics m;
  // Widest caption "Recent" 36 and shortcut "Ctrl+S" 36: 2 + 20 + 36 + 16 + 36 + 18 + 2.
  const PopupLayout l = layout_popup(s.menus[1], 30, 40, 320, 240, m, six);
  EXPECT_EQ(l.frame, (MenuRect{30, 40, 130, 92}));
  ASSERT_EQ(l.items.size(), 5u);
  const int tops[] = {42, 62, 82, 90, 110}, heights[] = {20, 20, 8, 20, 20};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(l.items[static_cast<std::size_t>(i)], (MenuRect{32, tops[i], 126, heights[i]}));

  struct Case {
    int x, y, width, height;
    MenuRect frame;
  } cases[] = {
      {300, 200, 320, 240, {170, 108, 130, 92}},  // near the corner: to the pointer's left and above
      {30, 40, 100, 80, {0, 0, 130, 92}},         // larger than the window: its top-left corner
      {200, 10, 320, 240, {70, 10, 130, 92}},     // only the right side flips
  };
  for (const Case& c : cases) EXPECT_EQ(layout_popup(s.menus[1], c.x, c.y, c.width, c.height, m, six).frame, c.frame);
  // Nothing shown has no rows but still its frame and a minimum width.
  EXPECT_EQ(layout_popup(BuiltMenu{}, 5, 5, 320, 240, m, six).frame, (MenuRect{5, 5, 80, 4}));
}

TEST(MenuLayout, SubmenusBesideTheirRowAndDropDownsBelowTheBar) {
  const BuiltMenuSet s = popup_set();
  const MenuMetrics m;
  const PopupLayout parent = layout_popup(s.menus[1], 30, 40, 320, 240, m, six);
  // Beside the parent, overlapping its frame, level with the row (minus the frame).
  EXPECT_EQ(layout_submenu(s.menus[2], parent, 3, 320, 240, m, six).frame, (MenuRect{158, 88, 80, 44}));
  // No room to the right: to the parent's left.
  const PopupLayout right = layout_popup(s.menus[1], 300, 40, 320, 240, m, six);
  EXPECT_EQ(layout_submenu(s.menus[2], right, 3, 320, 240, m, six).frame, (MenuRect{92, 88, 80, 44}));
  // No room below: moved up to the window's bottom.
  EXPECT_EQ(layout_submenu(s.menus[2], parent, 3, 320, 100, m, six).frame, (MenuRect{158, 56, 80, 44}));

  const BuiltMenuSet b = bar_set();
  const MenuBarLayout bar = layout_menu_bar(b.menus[0], 320, m, six);
  EXPECT_EQ(bar.bar, (MenuRect{0, 0, 320, 20}));
  ASSERT_EQ(bar.items.size(), 3u);
  EXPECT_EQ(bar.items[0], (MenuRect{0, 0, 40, 20}));
  EXPECT_EQ(bar.items[1], (MenuRect{40, 0, 40, 20}));
  EXPECT_EQ(bar.items[2], (MenuRect{80, 0, 40, 20}));
  EXPECT_EQ(layout_drop_down(b.menus[2], bar.items[1], 320, 240, m, six).frame, (MenuRect{40, 20, 80, 24}));
  EXPECT_EQ(layout_drop_down(b.menus[2], bar.items[1], 100, 240, m, six).frame, (MenuRect{20, 20, 80, 24}));

  EXPECT_EQ(hit(bar.items, 39, 19), 0);
  EXPECT_EQ(hit(bar.items, 40, 0), 1);
  EXPECT_EQ(hit(bar.items, 120, 5), -1);
  EXPECT_EQ(hit(bar.items, 10, 20), -1);
  EXPECT_EQ(hit(parent.items, 31, 50), -1) << "the frame is no row";
  EXPECT_EQ(hit(parent.items, 32, 42), 0);
  EXPECT_EQ(hit(parent.items, 157, 129), 4);
  EXPECT_EQ(hit(parent.items, 157, 130), -1) << "nor the frame below the last row";
}

// Runs "m x,y" (move), "p x,y" (press), "r x,y" (release), "k vk" (key)
// steps, space-separated, and returns the choice as text: an id, "nothing"
// (ended with no choice) or "open" (still tracking).
std::string run(MenuTracker& t, const std::string& steps) {
  std::istringstream in(steps);
  std::string step;
  while (in >> step) {
    const char what = step[0];
    const std::string rest = step.substr(1);
    const auto comma = rest.find(',');
    const int a = std::stoi(rest.substr(0, comma));
    const int b = comma == std::string::npos ? 0 : std::stoi(rest.substr(comma + 1));
    if (what == 'm') t.move(a, b);
    if (what == 'p') t.press(a, b);
    if (what == 'r') t.release(a, b);
    if (what == 'k') t.key(a);
  }
  if (!t.finished()) return "open";
  return t.choice() ? std::to_string(*t.choice()) : "nothing";
}

TEST(MenuTracker, PopupSequencesEndWithTheirChoice) {
  // The popup at (30, 40): rows centred at y 52 Open, 72 Save, 86 the
  // separator, 100 Recent, 120 Exit; Recent's submenu at x 158-238 with
  // One at y 100 and Two at 120.
  struct Case {
    const char* name;
    const char* steps;
    std::string result;
  } cases[] = {
      {"click a row", "m60,52 p60,52 r60,52", "10"},
      {"the right button's release over a row", "r60,52", "10"},
      {"a disabled row is not chosen", "m60,72 r60,72", "open"},
      {"nor a separator", "r60,86", "open"},
      {"the release at the opening corner", "r30,40", "open"},
      {"a press outside ends with nothing", "m60,52 p5,5", "nothing"},
      {"hover opens the submenu", "m60,100 m200,120 r200,120", "22"},
      {"a submenu row is no choice", "m60,100 r60,100", "open"},
      {"back to the parent keeps the submenu", "m60,100 m200,100 m60,100 r200,100", "21"},
      {"another row closes it", "m60,100 m60,52 r200,100", "open"},
      {"all 32 bits of the id", "m60,120 r60,120", std::to_string(0x12345678u)},
      {"down skips the separator", "k40 k40 k40 k39 k40 k13", "22"},
      {"up from nothing starts at the end", "k38 k13", std::to_string(0x12345678u)},
      {"up wraps round", "k40 k38 k32", std::to_string(0x12345678u)},
      {"Enter on a disabled row", "k40 k40 k13", "open"},
      {"left closes the submenu", "k40 k40 k40 k39 k37 k38 k38 k13", "10"},
      {"Escape closes one level", "k40 k40 k40 k39 k27 k13", "open"},
      {"Escape at the top ends", "k40 k27", "nothing"},
      {"Escape twice from a submenu", "m60,100 m200,100 k27 k27", "nothing"},
      {"a caption's letter chooses", "k88", std::to_string(0x12345678u)},
      {"a letter opens a submenu", "k82 k13", "21"},
      {"a letter no caption has", "k81", "open"},
      {"Alt ends the menu", "k40 k18", "nothing"},
  };
  const BuiltMenuSet s = popup_set();
  for (const Case& c : cases) {
    MenuTracker t(s, MenuMetrics{}, six, 320, 240);
    t.open_popup(1, 30, 40);
    EXPECT_EQ(run(t, c.steps), c.result) << c.name;
  }
  BuiltMenuSet none;
  none.menus.resize(2);
  MenuTracker nothing(none, MenuMetrics{}, six, 320, 240);
  nothing.open_popup(1, 30, 40);
  EXPECT_EQ(run(nothing, ""), "nothing") << "an empty popup shows nothing";
}

TEST(MenuTracker, MenuBarSequences) {
  // File at x 0-40 (its menu below: New at y 32, Open at 52), Help at 40-80
  // (About at y 32), Quit at 80-120.
  struct Case {
    const char* name;
    int x, y;
    const char* steps;
    std::string result;
  } cases[] = {
      {"press a bar item, choose from its menu", 10, 10, "m20,52 r20,52", "2"},
      {"the release on the bar item itself", 10, 10, "r10,10", "open"},
      {"moving along the bar switches menus", 10, 10, "m50,10 m60,32 r60,32", "3"},
      {"pressing the open item again ends", 10, 10, "r10,10 p10,10", "nothing"},
      {"a command on the bar", 90, 10, "r90,10", "99"},
      {"right moves to the next menu", 10, 10, "k39 k13", "3"},
      {"left from the first wraps to the last", 10, 10, "k40 k37 k13", "99"},
      {"down opens at the first row", 10, 10, "k27 k40 k13", "1"},
      {"Escape leaves the bar lit, then ends", 10, 10, "k27 k27", "nothing"},
      {"a letter on the lit bar", 10, 10, "k27 k72 k13", "3"},
      {"a press below everything", 10, 10, "p200,200", "nothing"},
  };
  const BuiltMenuSet s = bar_set();
  for (const Case& c : cases) {
    MenuTracker t(s, MenuMetrics{}, six, 320, 240);
    ASSERT_TRUE(t.open_bar(c.x, c.y)) << c.name;
    EXPECT_EQ(run(t, c.steps), c.result) << c.name;
  }
  MenuTracker t(s, MenuMetrics{}, six, 320, 240);
  EXPECT_FALSE(t.open_bar(200, 10)) << "no bar item there";
  EXPECT_FALSE(t.open_bar(10, 30));
}

// Whatever the player does, a menu ends with an enabled command of what it
// showed, or with nothing: seeded random moves, presses, releases and keys
// over both sets, in a window smaller than the menus.
TEST(MenuTracker, AnyInputEndsWithAnOfferedCommandOrNothing) {
  const BuiltMenuSet popup = popup_set(), bar = bar_set();
  const int keys[] = {13, 27, 32, 37, 38, 39, 40, 18, 72, 70, 82, 88, 65};
  std::uint32_t state = 12345;
  auto next = [&](int n) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % static_cast<std::uint32_t>(n));
  };
  int chosen = 0;
  for (int round = 0; round < 400; ++round) {
    const bool on_bar = round % 2 == 1;
    const BuiltMenuSet& set = on_bar ? bar : popup;
    const int width = 60 + next(300), height = 40 + next(220);
    MenuTracker t(set, MenuMetrics{}, six, width, height);
    if (on_bar) {
      if (!t.open_bar(next(130), next(20))) continue;
    } else {
      t.open_popup(1, next(width), next(height));
    }
    for (int step = 0; step < 40 && !t.finished(); ++step) {
      const int x = next(width + 20) - 10, y = next(height + 20) - 10;
      switch (next(4)) {
        case 0: t.move(x, y); break;
        case 1: t.press(x, y); break;
        case 2: t.release(x, y); break;
        default: t.key(keys[next(static_cast<int>(std::size(keys)))]); break;
      }
      for (const MenuTracker::Level& l : t.levels()) {
        EXPECT_GE(l.layout.frame.x, 0);
        EXPECT_GE(l.layout.frame.y, 0);
      }
    }
    if (t.finished() && t.choice()) {
      ++chosen;
      EXPECT_EQ(choice_in(set, on_bar ? 0 : 1, *t.choice()), *t.choice()) << "round " << round;
    }
  }
  EXPECT_GT(chosen, 20) << "the sequences do reach choices";
}

TEST(MenuStrip, ShowsWhileThePointerIsInTheTopRowsOfFullScreen) {
  struct Case {
    bool full_screen, has_menu, shown;
    int y;
    StripChange change;
  } cases[] = {
      {true, true, false, 0, StripChange::show},
      {true, true, false, 19, StripChange::show},
      {true, true, false, 20, StripChange::none},
      {true, false, false, 5, StripChange::none},   // no menu, nothing to show
      {false, true, false, 5, StripChange::none},   // a window has its own bar
      {true, true, true, 19, StripChange::none},
      {true, true, true, 20, StripChange::hide},
      {true, true, true, 300, StripChange::hide},
      {false, true, true, 5, StripChange::hide},    // back to a window
      {true, false, true, 5, StripChange::hide},    // the menu removed
      {true, true, false, -1, StripChange::none},   // above the window
  };
  for (const Case& c : cases)
    EXPECT_EQ(slide_strip(c.full_screen, c.has_menu, c.shown, c.y, 20), c.change)
        << c.full_screen << c.has_menu << c.shown << " y " << c.y;
}

// Every character 6 wide, drawn as a 4 x 8 block from (x + 1, y + 2).
struct BlockGlyphs final : MenuGlyphs {
  int advance(std::string_view) override { return 6; }
  void draw(graphics::PixelBuffer& p, std::string_view, int x, int y, std::uint32_t rgb) override {
    fill_menu_rect(p, {x + 1, y + 2, 4, 8}, rgb);
  }
};

std::uint32_t rgb_at(const graphics::PixelBuffer& b, int x, int y) {
  return text::testing::argb(b, x, y) & 0xFFFFFF;
}

TEST(MenuPaint, APopupOverThePicture) {
  RecordingReporter quiet;
  auto picture = graphics::PixelBuffer::allocate(200, 150, quiet);
  ASSERT_TRUE(picture);
  const std::uint32_t game = 0x204060;
  fill_menu_rect(*picture, {0, 0, 200, 150}, game);
  const BuiltMenuSet s = popup_set();
  const MenuMetrics m;
  const MenuColours c;
  BlockGlyphs glyphs;
  const MenuMeasure measure = [&](std::string_view t) { return menu_text_width(glyphs, t); };
  const PopupLayout l = layout_popup(s.menus[1], 30, 40, 200, 150, m, measure);
  ASSERT_EQ(l.frame, (MenuRect{30, 40, 130, 92}));
  paint_popup(*picture, s.menus[1], l, 3, glyphs, m, c);

  struct Probe {
    const char* what;
    int x, y;
    std::uint32_t colour;
  } probes[] = {
      {"outside the popup", 29, 60, game},
      {"outside, below", 60, 132, game},
      {"the frame", 30, 60, c.frame},
      {"the frame's bottom", 60, 131, c.frame},
      {"the face", 31, 41, c.face},
      {"Open's first letter", 32 + 20 + 1, 42 + 4 + 2, c.text},
      {"between letters", 32 + 20 + 5, 42 + 4 + 2, c.face},
      {"Open's underline", 32 + 20 + 2, 42 + 4 + 12, c.text},
      {"Save, disabled", 32 + 20 + 1, 62 + 4 + 2, c.disabled},
      {"Ctrl+S at the right", 158 - 18 - 36 + 1, 62 + 4 + 2, c.disabled},
      {"the separator line", 60, 86, c.separator},
      {"beside the separator", 60, 85, c.face},
      {"the lit row", 33, 91, c.highlight},
      {"the lit row's text", 32 + 20 + 1, 90 + 4 + 2, c.highlight_text},
      {"its submenu arrow", 158 - 9 - 2, 100, c.highlight_text},
      {"Exit's check mark", 32 + 6 + 2, 120 + 2, c.text},
      {"no check mark on Open", 32 + 6 + 2, 52 + 2, c.face},
  };
  for (const Probe& p : probes) EXPECT_EQ(rgb_at(*picture, p.x, p.y), p.colour) << p.what;
  EXPECT_EQ(text::testing::argb(*picture, 31, 41) >> 24, 255u) << "the menu is opaque";
}

TEST(MenuPaint, TheBarAndEveryOpenLevelOfATracker) {
  RecordingReporter quiet;
  auto picture = graphics::PixelBuffer::allocate(320, 240, quiet);
  ASSERT_TRUE(picture);
  const BuiltMenuSet s = bar_set();
  const MenuColours c;
  BlockGlyphs glyphs;
  MenuTracker t(s, MenuMetrics{}, six, 320, 240);
  ASSERT_TRUE(t.open_bar(50, 10));
  paint_tracker(*picture, s, t, glyphs, MenuMetrics{}, c);
  EXPECT_EQ(rgb_at(*picture, 300, 5), c.face) << "the bar spans the window";
  EXPECT_EQ(rgb_at(*picture, 41, 1), c.highlight) << "the pressed bar item";
  EXPECT_EQ(rgb_at(*picture, 1, 1), c.face);
  EXPECT_EQ(rgb_at(*picture, 40, 30), c.frame) << "Help's menu below it";
  EXPECT_EQ(rgb_at(*picture, 10, 30), 0u) << "File's menu is closed";
}

// The text pipeline's glyphs: the source's pattern at the font size,
// blended in the menu's colour, measured by the ink.
TEST(MenuPaint, GlyphsFromTheTextPipeline) {
  text::testing::PatternSource source;
  const text::FontList fonts = text::testing::three_fonts();
  TextMenuGlyphs glyphs(source, fonts, nullptr, 12);
  EXPECT_EQ(glyphs.advance("#"), 12);
  EXPECT_EQ(glyphs.advance(" "), 4) << "no ink: the gap alone";
  RecordingReporter quiet;
  auto picture = graphics::PixelBuffer::allocate(40, 30, quiet);
  ASSERT_TRUE(picture);
  fill_menu_rect(*picture, {0, 0, 40, 30}, 0xF0F0F0);
  glyphs.draw(*picture, "#", 5, 6, 0x123456);
  EXPECT_EQ(rgb_at(*picture, 5, 6), 0x123456u);
  EXPECT_EQ(rgb_at(*picture, 16, 17), 0x123456u);
  EXPECT_EQ(rgb_at(*picture, 17, 17), 0xF0F0F0u);
  EXPECT_EQ(rgb_at(*picture, 4, 6), 0xF0F0F0u);
  EXPECT_EQ(text::testing::argb(*picture, 5, 6) >> 24, 255u);
}

}  // namespace
}  // namespace kivra::window
