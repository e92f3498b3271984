#include "platform/headless/headless_window.h"

#include <gtest/gtest.h>

namespace kivra::platform {
namespace {

Event event(EventType type, std::uint32_t window = 0) {
  Event e;
  e.type = type;
  e.window = window;
  return e;
}

Event key(EventType type, int vk) {
  Event e = event(type);
  e.key = vk;
  return e;
}

TEST(HeadlessWindow, RecordsWhatWasAskedOfIt) {
  HeadlessWindowSystem system;
  auto window = system.create_window({"title", 800, 600, false, false, false});
  ASSERT_TRUE(window);
  auto* w = system.window(window->id());
  ASSERT_EQ(w, window.get());
  EXPECT_FALSE(w->visible());
  window->show();
  window->set_title("\x83\x51\x81\x5b\x83\x80");  // ゲーム, kept in CP932
  window->set_size(320, 240);
  window->minimise();
  window->raise();
  EXPECT_EQ(w->calls(), (std::vector<std::string>{"show", "title", "size 320x240", "minimise", "raise"}));
  EXPECT_EQ(w->title(), "\x83\x51\x81\x5b\x83\x80");
  EXPECT_EQ(window->size(), (Size{320, 240}));
  EXPECT_TRUE(window->visible());
  // raise came after minimise and undoes it, besides giving the focus back.
  EXPECT_FALSE(window->minimised());
  EXPECT_TRUE(window->focused());

  auto second = system.create_window({});
  EXPECT_NE(second->id(), window->id());
  EXPECT_EQ(system.open_windows(), 2u);
  // Destroying the handle takes the window off the system's count; no separate close call is
  // needed.
  second.reset();
  EXPECT_EQ(system.open_windows(), 1u);
  system.fail_window_creation(true);
  EXPECT_FALSE(system.create_window({}));
}

TEST(HeadlessWindow, AnswersItsOwnChangesWithEventsLikeADesktop) {
  HeadlessWindowSystem system;
  auto window = system.create_window({"", 640, 480, false, false, false});
  window->show();
  window->show();            // no change, no event
  window->set_size(640, 480);  // no change, no event
  window->set_size(800, 600);
  window->minimise();
  window->raise();
  window->hide();
  std::vector<EventType> types;
  std::vector<Event> events = system.poll_events();
  for (const auto& e : events) {
    types.push_back(e.type);
    EXPECT_EQ(e.window, window->id());
  }
  // show gives shown and focus_gained, minimise gives minimised and focus_lost, raise gives
  // restored and focus_gained, hide gives hidden and focus_lost. With the one real resize that
  // makes nine events.
  EXPECT_EQ(types, (std::vector<EventType>{EventType::shown, EventType::focus_gained, EventType::resized,
                                           EventType::minimised, EventType::focus_lost, EventType::restored,
                                           EventType::focus_gained, EventType::hidden, EventType::focus_lost}));
  EXPECT_EQ(events[2].width, 800);
  EXPECT_EQ(events[2].height, 600);
  // Applying the echoes leaves the window as the calls left it.
  EXPECT_FALSE(window->visible());
  EXPECT_FALSE(window->minimised());
  EXPECT_FALSE(window->focused());
  EXPECT_EQ(window->size(), (Size{800, 600}));
  EXPECT_TRUE(system.poll_events().empty());
  // Here a minimised event is still queued when the window is already raised. The poll applies it
  // and then the restored event behind it, so the window must end up focused and not minimised.
  window->show();
  window->minimise();
  window->raise();
  system.poll_events();
  EXPECT_TRUE(window->focused());
  EXPECT_FALSE(window->minimised());
}

TEST(HeadlessWindow, KeepsTheLastFrameAsPackedRows) {
  HeadlessWindowSystem system;
  auto window = system.create_window({});
  auto* w = system.window(window->id());
  // Two rows of two pixels with four bytes of padding after each row.
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE, 0xEE, 0xEE,
                                 9, 10, 11, 12, 13, 14, 15, 16, 0xEE, 0xEE, 0xEE, 0xEE};
  // The stride of 12 is 2 pixels of 4 bytes plus 4 bytes of padding, and the padding must not
  // reach the stored frame.
  window->present_bgra(pixels, 2, 2, 12);
  EXPECT_EQ(w->last_frame_size(), (Size{2, 2}));
  EXPECT_EQ(w->last_frame(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
  window->present_bgra(pixels, 2, 2, 4);  // stride too small: ignored, but counted
  // Still the 2 * 2 * 4 bytes of the first frame, since a row of two pixels needs a stride of at
  // least 8.
  EXPECT_EQ(w->last_frame().size(), 16u);
  EXPECT_EQ(w->frames_presented(), 2u);
}

TEST(HeadlessWindow, TheSurfaceIsTheKeptFrameAndStartsBlackAtEachNewSize) {
  HeadlessWindowSystem system;
  auto window = system.create_window({});
  auto* w = system.window(window->id());
  EXPECT_TRUE(window->current_surface().empty());
  Surface s = window->surface(3, 2);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(std::vector<std::uint8_t>(s.pixels, s.pixels + 24),
            (std::vector<std::uint8_t>{0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
  s.pixels[4] = 0x7F;  // drawn in place: what the window keeps and shows
  EXPECT_EQ(window->surface(3, 2).pixels, s.pixels);
  EXPECT_EQ(w->last_frame()[4], 0x7F);
  EXPECT_EQ(w->frames_presented(), 0u);
  window->present_surface();
  EXPECT_EQ(w->frames_presented(), 1u);
  EXPECT_EQ(window->current_surface().pixels, s.pixels);
  Surface bigger = window->surface(4, 2);
  EXPECT_EQ(w->last_frame_size(), (Size{4, 2}));
  EXPECT_EQ(bigger.pixels[4], 0);  // a new size starts black again
  EXPECT_TRUE(window->surface(0, 2).empty());
  EXPECT_EQ(w->last_frame_size(), (Size{4, 2}));  // no size is no picture, and keeps the last
}

TEST(HeadlessWindowSystem, ScriptedBatchesArriveOnePerPoll) {
  HeadlessWindowSystem system;
  auto window = system.create_window({});
  Event move = event(EventType::mouse_move);
  move.x = 10;
  move.y = 20;
  system.queue_events({key(EventType::key_down, 13), move});
  system.queue_events({key(EventType::key_up, 13), event(EventType::minimised)});
  system.post_event(event(EventType::activate_request));

  auto first = system.poll_events();
  // Two events come from the first batch and one from post_event, which joins the next poll
  // instead of waiting behind the second batch.
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0].type, EventType::key_down);
  EXPECT_EQ(first[0].window, window->id());  // window 0 goes to the first window
  EXPECT_EQ(first[2].type, EventType::activate_request);
  // The high bit marks a key that is held down; the key_up in the second batch clears it.
  EXPECT_EQ(system.keyboard_state()[13], 0x80);
  EXPECT_EQ(system.mouse_state().x, 10);
  EXPECT_EQ(system.mouse_state().y, 20);
  // The minimised event is queued but sits in the second batch, so it has no effect yet.
  EXPECT_FALSE(window->minimised());

  auto second = system.poll_events();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(system.keyboard_state()[13], 0);
  EXPECT_TRUE(window->minimised());  // the window follows its events

  EXPECT_TRUE(system.poll_events().empty());
  EXPECT_EQ(system.pending_batches(), 0u);
}

}  // namespace
}  // namespace kivra::platform

namespace kivra::platform {
namespace {

TEST(HeadlessWindow, FullScreenCoversTheDesktopAndGivesTheWindowedSizeBack) {
  HeadlessWindowSystem system;
  auto window = system.create_window({"t", 640, 480, false, false, true});
  window->set_full_screen(true);
  window->set_full_screen(true);
  EXPECT_TRUE(window->full_screen());
  EXPECT_EQ(window->size(), (Size{1920, 1080}));
  window->set_full_screen(false);
  EXPECT_EQ(window->size(), (Size{640, 480}));
  std::vector<int> widths;
  for (const Event& e : system.poll_events())
    if (e.type == EventType::resized) widths.push_back(e.width);
  EXPECT_EQ(widths, (std::vector<int>{1920, 640}));
}

TEST(HeadlessWindow, AModeChangeTakesOnlyAListedModeAndLeavingGivesTheDesktopsBack) {
  HeadlessWindowSystem system;
  const DisplayMode desktop{1920, 1080, 32, 60}, small{1280, 720, 32, 60};
  auto window = system.create_window({"t", 640, 480, false, false, true});
  EXPECT_EQ(window->display_modes(), std::vector<DisplayMode>{desktop}) << "only the desktop's own by default";
  EXPECT_FALSE(window->set_full_screen_mode(small)) << "not listed";
  EXPECT_FALSE(window->full_screen());
  system.set_display_modes({desktop, small});
  EXPECT_EQ(window->display_modes(), (std::vector<DisplayMode>{desktop, small}));
  system.refuse_display_modes(1);
  EXPECT_FALSE(window->set_full_screen_mode(small)) << "refused once";
  EXPECT_EQ(window->size(), (Size{640, 480}));
  EXPECT_EQ(system.current_display_mode(), desktop);
  ASSERT_TRUE(window->set_full_screen_mode(small));
  EXPECT_TRUE(window->full_screen());
  EXPECT_EQ(window->size(), (Size{1280, 720}));
  EXPECT_EQ(system.current_display_mode(), small);
  ASSERT_TRUE(window->set_full_screen_mode(desktop)) << "from one mode to another";
  EXPECT_EQ(window->size(), (Size{1920, 1080}));
  window->set_full_screen(false);
  EXPECT_EQ(system.current_display_mode(), desktop);
  EXPECT_EQ(window->size(), (Size{640, 480})) << "the windowed size from before the first change";
  std::vector<int> widths;
  for (const Event& e : system.poll_events())
    if (e.type == EventType::resized) widths.push_back(e.width);
  EXPECT_EQ(widths, (std::vector<int>{1280, 1920, 640}));
}

TEST(HeadlessWindow, TheDesktopPointerIsTheWindowsPlacePlusTheClientPosition) {
  HeadlessWindowSystem system;
  auto window = system.create_window({"t", 640, 480, false, false, true});
  window->set_position(100, 50);
  Event move;
  move.type = EventType::mouse_move;
  move.x = 7;
  move.y = 9;
  Event extra;
  extra.type = EventType::mouse_button_down;
  extra.button = 5;
  extra.x = 7;
  extra.y = 9;
  system.queue_events({move, extra});
  system.poll_events();
  EXPECT_EQ(system.desktop_mouse(), (std::array<int, 2>{107, 59}));
  EXPECT_TRUE(system.mouse_state().extra1);
}

}  // namespace
}  // namespace kivra::platform
