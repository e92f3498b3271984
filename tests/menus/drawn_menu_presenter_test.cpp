// The drawn presenter's modal loop over the headless window system: the
// popup is drawn over the picture the window showed, the player's events
// end it with a choice, the picture comes back, and a quit or a window
// change ends it with nothing (the quit handed on). The menu bar is drawn
// into the window's top rows and tracked from a press there.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/headless/headless_window.h"
#include "tests/menus/menu_items.h"
#include "tests/platform/events.h"
#include "window/drawn_menu_presenter.h"

namespace kivra::window {
namespace {

using platform::Event;
using platform::EventType;
using platform::testing::key;
using platform::testing::mouse;
using platform::testing::plain;

using testing::command;

// A popup set of Open (7) and Quit (0x10000001), the menu bar the same
// two items under one "File" item.
BuiltMenuSet popup() {
  BuiltMenuSet s;
  s.menus.resize(2);
  s.menus[0].items = {command("MENUSET", 1)};
  s.menus[0].items[0].submenu = 1;
  s.menus[1].items = {command("Open", 7), command("Quit", 0x10000001u)};
  return s;
}
BuiltMenuSet bar() {
  BuiltMenuSet s = popup();
  s.menus[0].items[0].caption = "File";
  return s;
}

std::uint32_t rgb(const platform::Surface& s, int x, int y) {
  const std::uint8_t* p = s.pixels + (static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) + static_cast<std::size_t>(x)) * 4;
  return p[0] | p[1] << 8 | p[2] << 16;
}

struct Loop {
  platform::HeadlessWindowSystem windows;
  std::unique_ptr<platform::Window> window;
  std::vector<Event> passed_on;
  std::vector<std::uint32_t> seen_at_corner;  // the pixel at the popup's corner on each turn
  int turns = 0;
  DrawnMenuPresenter presenter{DrawnMenuHost{
      [this] { return window.get(); },
      [] { return nullptr; },
      [this] {
        ++turns;
        seen_at_corner.push_back(rgb(window->current_surface(), 30, 40));
        return windows.poll_events();
      },
      [this](const Event& e) { passed_on.push_back(e); },
      [this] {
        // Nothing more will come: a test that forgot its ending event stops here.
        if (windows.pending_batches() == 0) windows.queue_events({plain(EventType::focus_lost)});
      }}};

  Loop() {
    platform::WindowOptions o;
    o.width = 160;
    o.height = 120;
    window = windows.create_window(o);
    const platform::Surface s = window->surface(160, 120);
    for (int i = 0; i < 160 * 120; ++i) std::memcpy(s.pixels + 4 * i, "\x60\x40\x20\xFF", 4);  // 0x204060
    window->present_surface();
  }
};

TEST(DrawnMenuPresenter, APopupDrawnOverThePictureAndChosenByThePlayer) {
  // The popup at (30, 40): Open's row is y 42-62, Quit's 62-82.
  struct Case {
    const char* name;
    std::vector<std::vector<Event>> turns;
    std::uint32_t choice;
  } cases[] = {
      {"a click",
       {{mouse(EventType::mouse_move, 50, 50)},
        {mouse(EventType::mouse_button_down, 50, 70, 1), mouse(EventType::mouse_button_up, 50, 70, 1)}},
       0x10000001u},
      {"keys", {{key(40)}, {key(13)}}, 7},
      {"a right-button release", {{mouse(EventType::mouse_button_up, 50, 50, 2)}}, 7},
      {"the middle button does nothing", {{mouse(EventType::mouse_button_up, 50, 50, 4)}, {key(27)}}, 0},
      {"a click outside", {{mouse(EventType::mouse_button_down, 150, 110, 1)}}, 0},
      {"Escape", {{key(27)}}, 0},
      {"the window loses the focus", {{plain(EventType::focus_lost)}, {key(13)}}, 0},
      {"the window is resized", {{key(40)}, {plain(EventType::resized), key(13)}}, 0},
  };
  const BuiltMenuSet set = popup();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loop l;
    for (const auto& batch : c.turns) l.windows.queue_events(batch);
    EXPECT_EQ(l.presenter.track(set, 1, MenuPoint{30, 40}), c.choice);
    ASSERT_FALSE(l.seen_at_corner.empty());
    EXPECT_EQ(l.seen_at_corner.front(), 0x808080u) << "the popup's frame was shown at the point";
    EXPECT_TRUE(l.passed_on.empty());
  }
  Loop l;
  l.windows.queue_events({{key(40)}});
  l.windows.queue_events({{key(13)}});
  l.presenter.track(set, 1, MenuPoint{30, 40});
  EXPECT_EQ(rgb(l.window->current_surface(), 30, 40), 0x204060u) << "the picture is shown again";
  EXPECT_EQ(rgb(l.window->current_surface(), 60, 52), 0x204060u);
}

TEST(DrawnMenuPresenter, AQuitOrCloseWhileOpenEndsWithNothingAndIsHandedOn) {
  const BuiltMenuSet set = popup();
  for (EventType type : {EventType::quit, EventType::close_request}) {
    Loop l;
    l.windows.queue_events({plain(type)});
    EXPECT_EQ(l.presenter.track(set, 1, MenuPoint{30, 40}), 0u);
    ASSERT_EQ(l.passed_on.size(), 1u);
    EXPECT_EQ(l.passed_on[0].type, type);
  }
  // One that comes in the same turn as the choice is handed on too.
  Loop l;
  l.windows.queue_events({key(13)});
  l.windows.queue_events({key(40), key(13), plain(EventType::quit)});
  EXPECT_EQ(l.presenter.track(set, 1, MenuPoint{30, 40}), 7u);
  EXPECT_EQ(l.passed_on.size(), 1u);
}

TEST(DrawnMenuPresenter, TheMenuBarInTheTopRows) {
  Loop l;
  EXPECT_EQ(l.presenter.inset(), 0);
  EXPECT_FALSE(l.presenter.track_bar(5, 5)) << "no bar yet";
  l.presenter.set_menu_bar(bar());
  EXPECT_EQ(l.presenter.inset(), 20);
  l.presenter.draw_bar(l.window->current_surface());
  EXPECT_EQ(rgb(l.window->current_surface(), 150, 5), 0xF0F0F0u);
  EXPECT_EQ(rgb(l.window->current_surface(), 150, 20), 0x204060u) << "the game picture below the bar";
  // File's menu below the bar: Open at y 22-42, Quit at 42-62.
  l.windows.queue_events({mouse(EventType::mouse_move, 10, 50), mouse(EventType::mouse_button_up, 10, 50, 1)});
  EXPECT_EQ(l.presenter.track_bar(5, 5), std::optional<std::uint32_t>(0x10000001u));
  l.windows.queue_events({key(27), key(27)});
  EXPECT_EQ(l.presenter.track_bar(5, 5), std::nullopt) << "nothing chosen: no command at all";
  EXPECT_EQ(l.presenter.track_bar(100, 5), std::nullopt) << "no item there";
  l.presenter.set_menu_bar(BuiltMenuSet{});
  EXPECT_EQ(l.presenter.inset(), 0) << "the bar removed";
}

}  // namespace
}  // namespace kivra::window
