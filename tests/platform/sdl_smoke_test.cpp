// Opens real windows on a private Xvfb server; skipped where none can start.
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/sdl/sdl_window.h"
#include "tests/platform/xvfb.h"

namespace kivra::platform {
namespace {

using testing::Xvfb;

// Event translation needs no display: SDL's dummy video driver queues
// pushed events like real ones.
class SdlEvents : public ::testing::Test {
protected:
  // SDL reads SDL_VIDEODRIVER when its video part starts, so the variable must be set before
  // open(). It stays set for the process; Xvfb::use() overwrites it for the other fixture.
  void SetUp() override {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    system = SdlWindowSystem::open();
    ASSERT_TRUE(system) << SDL_GetError();
  }
  std::unique_ptr<SdlWindowSystem> system;
};

// Where SDL has no X11 window (the dummy driver) the window command's extras
// are taken without harm: the stacking and flash are SDL's, no shape is made.
TEST_F(SdlEvents, StackingFlashDragAreaAndShapeNeedNoX11) {
  WindowOptions o;
  o.title = "extras";
  o.width = 32;
  o.height = 24;
  std::unique_ptr<Window> main = system->create_window(o);
  std::unique_ptr<Window> sub = system->create_window(o);
  ASSERT_TRUE(main && sub) << SDL_GetError();
  for (Window::Stacking s : {Window::Stacking::topmost, Window::Stacking::bottom, Window::Stacking::above_main,
                             Window::Stacking::normal})
    sub->set_stacking(s, main.get());
  main->set_stacking(Window::Stacking::above_main, main.get());  // never its own transient
  for (Window::Flash f : {Window::Flash::briefly, Window::Flash::until_focused, Window::Flash::stop}) main->flash(f, 3);
  main->set_drag_area([](int x, int) { return x < 10; });
  main->set_drag_area(nullptr);
  EXPECT_FALSE(main->set_shape(std::vector<std::uint8_t>(32 * 24, 1), 32, 24));
  EXPECT_FALSE(main->set_shape({}, 0, 0));
  EXPECT_EQ(main->display_index(), 0);
}

// Pushes 14 events as one batch, drains them with a single poll_events() and compares the result
// by index. Three of them (LANG5, the touch-made click and TAKE_FOCUS) must vanish, which leaves
// the 11 expected rows in the order they were pushed.
TEST_F(SdlEvents, AreTranslatedToEngineEvents) {
  auto key = [](Uint32 type, SDL_Scancode code, Uint8 repeat) {
    SDL_Event e{};
    e.type = type;
    // No window is opened in this test; 7 is just a mark shared by the pushed window events, by
    // which the filter after poll_events() tells them from the driver's own.
    e.key.windowID = 7;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
  };
  auto button = [](Uint32 type, Uint8 b, Uint32 which) {
    SDL_Event e{};
    e.type = type;
    e.button.windowID = 7;
    e.button.button = b;
    e.button.which = which;
    e.button.x = 11;
    e.button.y = 12;
    return e;
  };
  auto window_event = [](SDL_WindowEventID id, int d1, int d2) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = 7;
    e.window.event = id;
    e.window.data1 = d1;
    e.window.data2 = d2;
    return e;
  };
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.windowID = 7;
  // One wheel step counts as 120, so -2 must arrive as -240. The flipped copy keeps y at -2 and
  // differs only in its direction field, which must turn the result into +240.
  wheel.wheel.y = -2;
  SDL_Event flipped = wheel;
  flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  SDL_Event quit{};
  quit.type = SDL_QUIT;

  const SDL_Event pushed[] = {
      key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0),
      key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, 1),  // sided Shift arrives as Shift
      key(SDL_KEYUP, SDL_SCANCODE_A, 0),
      key(SDL_KEYDOWN, SDL_SCANCODE_LANG5, 0),  // unknown key: dropped
      button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0),
      button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0),
      button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),  // touch is counted once, elsewhere
      wheel,
      flipped,
      window_event(SDL_WINDOWEVENT_CLOSE, 0, 0),
      window_event(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600),
      window_event(SDL_WINDOWEVENT_MINIMIZED, 0, 0),
      window_event(SDL_WINDOWEVENT_TAKE_FOCUS, 0, 0),  // not an engine event: dropped
      quit,
  };
  // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it and a
  // negative value is an error. It takes a non-const pointer, hence the copy in e.
  for (auto e : pushed) ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();

  // Rows are filled by position and the rest defaults to zero, so a field that an event does not
  // use is checked to be 0 as well.
  struct Expected {
    EventType type;
    int key = 0, button = 0, wheel = 0, width = 0;
    bool repeat = false;
  };
  // Buttons are expected as 2 for right and 4 for middle, not as SDL's own numbers 3 and 2.
  const Expected expected[] = {
      {EventType::key_down, 13},
      {EventType::key_down, 16, 0, 0, 0, true},
      {EventType::key_up, 'A'},
      {EventType::mouse_button_down, 0, 2},
      {EventType::mouse_button_up, 0, 4},
      {EventType::mouse_wheel, 0, 0, -240},
      {EventType::mouse_wheel, 0, 0, 240},
      {EventType::close_request},
      {EventType::resized, 0, 0, 0, 800},
      {EventType::minimised},
      {EventType::quit},
  };
  std::vector<Event> got;
  // A quit event carries no window id, so it is let through by type.
  for (const auto& e : system->poll_events())
    if (e.window == 7 || e.type == EventType::quit) got.push_back(e);  // the driver may add its own
  // This must be fatal: the loop below indexes expected with positions from got, and a longer got
  // would read past the array.
  ASSERT_EQ(got.size(), std::size(expected));
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].type, expected[i].type);
    EXPECT_EQ(got[i].key, expected[i].key);
    EXPECT_EQ(got[i].button, expected[i].button);
    EXPECT_EQ(got[i].wheel, expected[i].wheel);
    EXPECT_EQ(got[i].width, expected[i].width);
    EXPECT_EQ(got[i].repeat, expected[i].repeat);
  }
  // Index 3 is the right-button press, after the three key events that survive translation.
  EXPECT_EQ(got[3].x, 11);
  EXPECT_EQ(got[3].y, 12);
}

// The tests share one X server, started before the first of them and stopped after the last. Its
// environment settings are process-wide, so a test that changes DISPLAY has to put it back.
class SdlOnXvfb : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ::alarm(120);  // a display that hangs must not hang the suite
    server = new Xvfb();
    if (server->running()) server->use();
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp() keeps the test body from running, so the bodies can rely on a live
    // display.
    if (!server->running()) GTEST_SKIP() << "Xvfb could not start";
  }
  static Xvfb* server;
};
Xvfb* SdlOnXvfb::server = nullptr;

TEST_F(SdlOnXvfb, WindowOpensShowsATitleAndPresentsBgraFrames) {
  auto system = SdlWindowSystem::open();
  ASSERT_TRUE(system) << SDL_GetError();
  DesktopMetrics desktop = system->desktop();
  EXPECT_EQ(desktop.width, 1024);
  EXPECT_EQ(desktop.height, 768);
  EXPECT_EQ(desktop.bits_per_pixel, 32);

  WindowOptions options;
  options.title = "\x83\x51\x81\x5b\x83\x80";  // ゲーム in CP932
  options.width = 320;
  options.height = 240;
  auto window = system->create_window(options);
  ASSERT_TRUE(window) << SDL_GetError();
  SDL_Window* raw = SDL_GetWindowFromID(window->id());
  ASSERT_TRUE(raw);
  EXPECT_STREQ(SDL_GetWindowTitle(raw), "ゲーム");
  EXPECT_EQ(window->size(), (Size{320, 240}));
  EXPECT_FALSE(window->visible());
  window->show();
  EXPECT_TRUE(window->visible());

  // One colour, given as B, G, R, A bytes, with a padded stride.
  const int w = 320, h = 240, stride = w * 4 + 16;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(stride * h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &frame[static_cast<std::size_t>(y * stride + x * 4)];
      p[0] = 0x10, p[1] = 0x20, p[2] = 0x30, p[3] = 0xFF;
    }
  for (int i = 0; i < 3; ++i) {
    system->poll_events();
    window->present_bgra(frame.data(), w, h, stride);
    SDL_Delay(10);
  }
  // The only renderer here draws in main memory: instead of it, the frame
  // goes straight into the window's own surface, which SDL sends to X.
  EXPECT_EQ(SDL_GetRenderer(raw), nullptr);
  window->present_bgra(frame.data(), w, h, stride);
  SDL_Surface* shown = SDL_GetWindowSurface(raw);
  ASSERT_TRUE(shown) << SDL_GetError();
  Uint32 pixel = 0;
  ASSERT_EQ(SDL_ConvertPixels(1, 1, shown->format->format,
                              static_cast<const std::uint8_t*>(shown->pixels) + 5 * shown->pitch +
                                  5 * shown->format->BytesPerPixel,
                              shown->pitch, SDL_PIXELFORMAT_ARGB8888, &pixel, 4),
            0)
      << SDL_GetError();
  EXPECT_EQ(pixel & 0xFFFFFFu, 0x302010u) << std::hex << pixel;  // red 0x30, green 0x20, blue 0x10

  auto keys = system->keyboard_state();
  for (auto k : keys) EXPECT_EQ(k, 0);
  window->set_size(400, 300);
  system->poll_events();
  EXPECT_EQ(window->size(), (Size{400, 300}));
  window.reset();
}

TEST_F(SdlOnXvfb, ListsTheDisplaysModesAndChangesOnlyToAListedOne) {
  auto system = SdlWindowSystem::open();
  ASSERT_TRUE(system) << SDL_GetError();
  const DesktopMetrics d = system->desktop();
  const DisplayMode desktop{d.width, d.height, d.bits_per_pixel, d.refresh_rate};
  auto window = system->create_window({"modes", 320, 240, false, false, true});
  ASSERT_TRUE(window) << SDL_GetError();
  const std::vector<DisplayMode> modes = window->display_modes();
  EXPECT_NE(std::find(modes.begin(), modes.end(), desktop), modes.end()) << "the desktop's own mode is listed";
  EXPECT_FALSE(window->set_full_screen_mode({1000, 10, 32, 0})) << "no display lists that";
  EXPECT_FALSE(window->full_screen());
  ASSERT_TRUE(window->set_full_screen_mode(desktop)) << SDL_GetError();
  EXPECT_TRUE(window->full_screen());
  for (int i = 0; i < 20 && window->size() != Size{d.width, d.height}; ++i) {
    system->poll_events();
    SDL_Delay(20);
  }
  EXPECT_EQ(window->size(), (Size{d.width, d.height}));
  window->set_full_screen(false);
  EXPECT_FALSE(window->full_screen());
  SDL_DisplayMode now{};
  ASSERT_EQ(SDL_GetCurrentDisplayMode(0, &now), 0);
  EXPECT_EQ(now.w, d.width) << "the desktop's mode again";
  EXPECT_EQ(now.h, d.height);
  window.reset();
}

// Without a renderer of its own, a present sends only the area it is told
// changed, a present of no area shows the kept picture again, and a new
// window surface (after a resize) is given the whole picture.
TEST_F(SdlOnXvfb, OnlyTheChangedAreaGoesToTheWindowSurface) {
  auto system = SdlWindowSystem::open();
  ASSERT_TRUE(system) << SDL_GetError();
  WindowOptions options;
  options.width = 64;
  options.height = 48;
  options.visible = true;
  auto window = system->create_window(options);
  ASSERT_TRUE(window) << SDL_GetError();
  SDL_Window* raw = SDL_GetWindowFromID(window->id());
  auto fill = [&](int w, int h, std::uint32_t argb) {
    const Surface s = window->surface(w, h);
    for (int i = 0; i < w * h; ++i) std::memcpy(s.pixels + i * 4, &argb, 4);
  };
  auto shown_at = [&](int x, int y) {
    SDL_Surface* shown = SDL_GetWindowSurface(raw);
    Uint32 pixel = 0;
    if (!shown || x >= shown->w || y >= shown->h) return pixel;
    SDL_ConvertPixels(1, 1, shown->format->format,
                      static_cast<const std::uint8_t*>(shown->pixels) + y * shown->pitch +
                          x * shown->format->BytesPerPixel,
                      shown->pitch, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    return pixel & 0xFFFFFFu;
  };
  fill(64, 48, 0xFF112233u);
  window->present_surface();
  EXPECT_EQ(shown_at(0, 0), 0x112233u);
  fill(64, 48, 0xFF445566u);
  window->present_surface_area(10, 10, 4, 4);
  EXPECT_EQ(shown_at(11, 11), 0x445566u);
  EXPECT_EQ(shown_at(0, 0), 0x112233u);  // not told: not sent
  window->present_surface_area(0, 0, 0, 0);
  EXPECT_EQ(shown_at(0, 0), 0x112233u);
  window->set_size(80, 60);
  system->poll_events();
  ASSERT_EQ(window->size(), (Size{80, 60}));
  fill(80, 60, 0xFF778899u);
  window->present_surface_area(0, 0, 1, 1);
  EXPECT_EQ(shown_at(70, 50), 0x778899u);  // the new surface took all of it
  window.reset();
}

// A picture cursor becomes SDL's current cursor; a picture that is no
// picture is refused and the cursor stays; a system cursor replaces it.
TEST_F(SdlOnXvfb, APictureBecomesTheCursor) {
  auto system = SdlWindowSystem::open();
  ASSERT_TRUE(system) << SDL_GetError();
  WindowOptions options;
  options.visible = true;
  auto window = system->create_window(options);
  ASSERT_TRUE(window) << SDL_GetError();
  CursorImage image;
  image.width = 8;
  image.height = 6;
  image.hot_x = 7;
  image.hot_y = 5;
  image.bgra.assign(8 * 6 * 4, 0xFF);
  ASSERT_TRUE(system->set_cursor_image(image)) << SDL_GetError();
  SDL_Cursor* made = SDL_GetCursor();
  EXPECT_NE(made, SDL_GetDefaultCursor());
  CursorImage short_of_pixels = image;
  short_of_pixels.bgra.resize(10);
  EXPECT_FALSE(system->set_cursor_image(short_of_pixels));
  EXPECT_FALSE(system->set_cursor_image(CursorImage{}));
  EXPECT_EQ(SDL_GetCursor(), made);
  system->set_cursor_shape(11);
  EXPECT_NE(SDL_GetCursor(), made);
  window.reset();
}

TEST_F(SdlOnXvfb, FactoryPicksSdlWithADisplayAndHeadlessWithout) {
  ::unsetenv("KIVRA_PLATFORM");
  PlatformOptions options;
  {
    auto p = make_platform(options);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->backend_name, "sdl");
    EXPECT_TRUE(p->capabilities.real_window);
    EXPECT_TRUE(p->capabilities.native_message_boxes);
  }
  options.backend = Backend::headless;
  EXPECT_EQ(make_platform(options)->backend_name, "headless");
  options.backend = Backend::automatic;
  std::string display = std::getenv("DISPLAY");
  ::unsetenv("DISPLAY");
  EXPECT_EQ(make_platform(options)->backend_name, "headless");
  ::setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
}  // namespace kivra::platform
