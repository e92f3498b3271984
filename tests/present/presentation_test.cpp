#include <gtest/gtest.h>

#include <cstring>

#include "base/report.h"
#include "graphics/layers/layer_tree.h"
#include "graphics/present/nearest_scaler.h"
#include "graphics/present/presentation.h"
#include "graphics/present/window_presenter.h"
#include "graphics/present/smooth_scaler.h"
#include "picture.h"
#include "base/trees/tree_ops.h"

namespace kivra::graphics::testing {
namespace {

using M = WindowMode;
using S = Scaler;

// The target stays 640x480 at (10, 20) and the changed rectangle starts at (5, 6), so the expected
// blit tells which of them a mode uses: scaled rows copy from (0, 0), the 1:1 rows from (5, 6).
TEST(PaintPlan, ModeSizesAndSwitchesChooseScalerOffsetsAndBlit) {
  struct Case {
    int window;
    M mode;
    int cw, ch, dw, dh;
    bool frame_scaling, smooth;
    S scaler;
    int ox, oy;
    // Runs source x, y, destination x, y, width, height. In a 1:1 row the source corner (5, 6)
    // plus the target position (10, 20) gives the destination (15, 26).
    BlitRect blit;
  } cases[] = {
      // Full screen letterboxes by (client - display) / 2 and scales by the switches.
      {0, M::full_screen, 1920, 1080, 1440, 1080, true, true, S::smooth, 240, 0, {0, 0, 240, 0, 1440, 1080}},
      {0, M::full_screen, 1920, 1080, 1440, 1080, true, false, S::nearest, 240, 0, {0, 0, 240, 0, 1440, 1080}},
      // Without frame scaling the platform would stretch: done by the nearest scaler.
      {0, M::full_screen, 1920, 1080, 1440, 1080, false, true, S::nearest, 240, 0, {0, 0, 240, 0, 1440, 1080}},
      // A smaller frame in full screen is centred.
      {0, M::full_screen, 1024, 768, 640, 480, true, true, S::smooth, 192, 144, {0, 0, 192, 144, 640, 480}},
      // A scaled window without frame scaling is smooth whatever the smooth switch.
      {0, M::scaled_window, 1000, 700, 800, 600, false, false, S::smooth, 100, 50, {0, 0, 100, 50, 800, 600}},
      {0, M::scaled_window, 1000, 700, 800, 600, true, false, S::nearest, 100, 50, {0, 0, 100, 50, 800, 600}},
      // Plain windowed: scaled only when sizes differ, placed at the target's position.
      {0, M::windowed, 640, 480, 1280, 960, true, true, S::smooth, 0, 0, {0, 0, 10, 20, 1280, 960}},
      {0, M::windowed, 640, 480, 1280, 960, true, false, S::nearest, 0, 0, {0, 0, 10, 20, 1280, 960}},
      {0, M::windowed, 640, 480, 640, 480, true, true, S::none, 0, 0, {5, 6, 15, 26, 100, 50}},
      // Other windows always blit their rectangle 1:1, whatever the mode.
      {2, M::full_screen, 1920, 1080, 1440, 1080, true, true, S::none, 0, 0, {5, 6, 15, 26, 100, 50}},
  };
  for (const Case& k : cases) {
    PaintInput in;
    in.window = k.window;
    in.mode = k.mode;
    in.client_width = k.cw;
    in.client_height = k.ch;
    in.display_width = k.dw;
    in.display_height = k.dh;
    in.switches = {k.frame_scaling, k.smooth};
    in.target_width = 640;
    in.target_height = 480;
    in.target_x = 10;
    in.target_y = 20;
    in.present_rect = Rect::of_size(5, 6, 100, 50);
    const PaintPlan p = plan_paint(in);
    // The checks below do not stop the loop, so a failure has to name its row.
    SCOPED_TRACE(::testing::Message() << "window " << k.window << " mode " << int(k.mode) << " "
                                    << k.cw << "x" << k.ch << " -> " << k.dw << "x" << k.dh);
    EXPECT_TRUE(p.paint);
    EXPECT_EQ(p.scaler, k.scaler);
    // The offsets hold only the centring. They stay 0 for a scaled plain window, whose position
    // (10, 20) goes into the blit alone.
    EXPECT_EQ(p.offset_x, k.ox);
    EXPECT_EQ(p.offset_y, k.oy);
    EXPECT_EQ(p.blit, k.blit);
  }
}

// Starts from an input that does paint and changes one condition per copy, so a refusal can only
// come from that condition. The missing display has just its width zeroed: one zero side is
// enough.
TEST(PaintPlan, NothingIsPaintedWhenQuittingEmptyOrWithoutDisplay) {
  PaintInput in;
  in.client_width = in.display_width = in.target_width = 64;
  in.client_height = in.display_height = in.target_height = 48;
  in.present_rect = Rect::of_size(0, 0, 64, 48);
  EXPECT_TRUE(plan_paint(in).paint);
  PaintInput quit = in, empty = in, no_display = in;
  quit.quitting = true;
  empty.present_rect = Rect::empty_rect();
  no_display.display_width = 0;
  for (const PaintInput& k : {quit, empty, no_display}) EXPECT_FALSE(plan_paint(k).paint);
}

// The tighter side decides. For 1280x720 and a 640x480 game the height does: 720 * 640 / 480 = 960
// wide. For 800x1000 and 800x600 the width does, giving 600 high. A client 1 wide would give a
// height of 0.75, which is raised to 1, while a client without width gives 0x0.
TEST(PaintPlan, FitKeepsTheGameAspect) {
  struct Case {
    int cw, ch, gw, gh, w, h;
  } cases[] = {{1280, 720, 640, 480, 960, 720}, {800, 1000, 800, 600, 800, 600},
               {640, 480, 640, 480, 640, 480}, {1, 1000, 640, 480, 1, 1}, {0, 10, 64, 48, 0, 0}};
  for (const Case& k : cases) {
    const FitSize s = fit_keeping_aspect(k.cw, k.ch, k.gw, k.gh);
    EXPECT_EQ(s.width, k.w) << k.cw << "x" << k.ch;
    EXPECT_EQ(s.height, k.h) << k.cw << "x" << k.ch;
  }
}

// A layer tree whose W0 (the given size) holds a coordinate-coded picture.
struct Stage {
  // Declaration order matters here: the tree is built from the forest's layers and the reporter,
  // and w0 refers into the tree, so each must exist before the next is initialised.
  trees::Forest forest = trees::make_forest();
  RecordingReporter reporter;
  LayerTree tree;
  LayerRecord& w0;
  Stage(int w, int h)
      : tree(*forest.layers, w, h, reporter), w0(*layer_of(*tree.window_set())) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Blue carries x, green y, red is fixed and alpha is opaque. One byte per coordinate keeps
        // the codes distinct for stages up to 256 pixels a side.
        std::uint8_t* p = w0.owned_pixels->pixel(x, y);
        p[0] = static_cast<std::uint8_t>(x);
        p[1] = static_cast<std::uint8_t>(y);
        p[2] = 0x40;
        p[3] = 0xFF;
      }
  }
  // The same four bytes read as one little-endian word, the form the presenter's image returns:
  // pixel (3, 2) is 0xFF400203.
  std::uint32_t frame(int x, int y) const { return 0xFF400000u | std::uint32_t(y) << 8 | std::uint32_t(x); }
};

TEST(Presentation, HiddenInactiveOrMissingTargetsPaintBlack) {
  Stage st(8, 6);
  MemoryPresenter screen(8, 6);
  Presentation p(st.tree, nullptr);
  p.attach(0, &screen);
  // A normal frame comes first, so that the black checked below must have replaced real pixels and
  // is not just the presenter's initial state.
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(screen.image().pixel(3, 2), st.frame(3, 2));
  st.w0.visible = false;
  for (int frame = 0; frame < 2; ++frame) {  // black in every frame
    EXPECT_FALSE(p.present_window(0));
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(screen.image().pixel(x, y), 0xFF000000u);
  }
  EXPECT_EQ(screen.blacks(), 2);
  st.w0.visible = true;
  // The layer is visible again, so the third black frame can only come from the inactive window.
  p.set_active(0, false);
  EXPECT_FALSE(p.present_window(0));
  EXPECT_EQ(screen.blacks(), 3);
  // Window 1 has a presenter but no display target.
  MemoryPresenter other(4, 4);
  p.attach(1, &other);
  EXPECT_FALSE(p.present_window(1));
  EXPECT_EQ(other.blacks(), 1);
}

TEST(Presentation, WindowedFrameIsBlittedWholeOnceThenOnlyWhereRecomposed) {
  Stage st(8, 6);
  MemoryPresenter screen(8, 6);
  Presentation p(st.tree, nullptr);
  p.attach(0, &screen);
  st.w0.modified = false;
  EXPECT_FALSE(p.present_window(0));  // never painted and not modified: nothing
  st.w0.modified = true;
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(p.current_mode(), WindowMode::windowed);
  EXPECT_EQ(p.last_blit().rect, (BlitRect{0, 0, 0, 0, 8, 6}));
  EXPECT_EQ(p.last_blit().bytes, 8u * 6 * 4);
  EXPECT_EQ(st.w0.present_rect, Rect::of_size(0, 0, 8, 6));
  st.w0.modified = false;  // the frame's reset clears it: a still picture is not painted or shown again
  EXPECT_FALSE(p.present_window(0));
  EXPECT_FALSE(p.present_window(0));
  EXPECT_EQ(screen.shows(), 1);
  // A recomposed rectangle is all that is copied.
  st.w0.modified = true;
  st.w0.present_rect = Rect::of_size(2, 1, 3, 2);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(p.last_blit().rect, (BlitRect{2, 1, 2, 1, 3, 2}));
  EXPECT_EQ(p.last_blit().bytes, 3u * 2 * 4);
  EXPECT_EQ(screen.shows(), 2);
  // A new client size, or a repaint asked for, paints the whole picture again.
  st.w0.modified = false;
  p.repaint(0);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(p.last_blit().rect, (BlitRect{0, 0, 0, 0, 8, 6}));
  screen.set_client_size(16, 12);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(p.current_mode(), WindowMode::scaled_window);
  EXPECT_FALSE(p.present_window(0));
  EXPECT_EQ(screen.shows(), 4);
}

// A 20 wide client would need a height of 15 for an 8x6 game, but only 12 is there, so the height
// decides: 12 * 8 / 6 = 16 wide, with (20 - 16) / 2 = 2 columns of border on each side.
TEST(Presentation, AnotherClientSizeScalesKeepingAspectAndCentres) {
  Stage st(8, 6);
  MemoryPresenter screen(20, 12);  // display 16 x 12 at (2, 0)
  Presentation p(st.tree, nullptr);
  p.attach(0, &screen);
  // Both passes use the same Presentation, so the smooth switch has to take effect from one frame
  // to the next.
  for (bool smooth : {true, false}) {
    p.switches().smooth = smooth;
    ASSERT_TRUE(p.present_window(0));
    EXPECT_EQ(p.current_mode(), WindowMode::scaled_window);
    EXPECT_EQ(p.last_blit().rect, (BlitRect{0, 0, 2, 0, 16, 12}));
    // The expected picture is made by calling the scaler directly on the same source. The nearest
    // scaler takes the last source column and row, 7 and 5, not the size.
    Picture frame(8, 6, [&](int x, int y) { return st.frame(x, y); });
    Picture expected(16, 12);
    if (smooth) ASSERT_TRUE(smooth_scale_whole(expected.out(), frame.view()));
    else ASSERT_TRUE(nearest_scale(expected.out(), frame.view(), 0, 0, 7, 5));
    for (int y = 0; y < 12; ++y) {
      EXPECT_EQ(screen.image().pixel(0, y), 0xFF000000u);  // border stays black
      EXPECT_EQ(screen.image().pixel(19, y), 0xFF000000u);
      for (int x = 0; x < 16; ++x)
        ASSERT_EQ(screen.image().pixel(x + 2, y), expected.at(x, y)) << smooth << " " << x << "," << y;
    }
  }
  // The window is resized back to the game's size: plain 1:1 again.
  screen.set_client_size(8, 6);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(p.last_blit().rect, (BlitRect{0, 0, 0, 0, 8, 6}));
  EXPECT_EQ(screen.image().pixel(7, 5), st.frame(7, 5));
}

TEST(Presentation, AFrameScalerTakesWindowZerosScaledPaintsUntilItFails) {
  Stage st(8, 6);
  MemoryPresenter screen(16, 12);  // display 16 x 12: scaled
  Presentation p(st.tree, nullptr);
  p.attach(0, &screen);
  p.switches().smooth = false;  // the nearest scaler unless the frame scaler takes over
  constexpr std::uint32_t kMarked = 0xFF123456u;
  int scaled = 0, failures = 0;
  bool fail = false;
  p.set_frame_scaler(
      [&](ImageView frame, MutableImageView out) {
        ++scaled;
        EXPECT_EQ(frame.width, 8);
        EXPECT_EQ(out.width, 16);
        if (fail) return false;
        for (int y = 0; y < out.height; ++y)
          for (int x = 0; x < out.width; ++x) std::memcpy(out.row(y) + x * 4, &kMarked, 4);
        return true;
      },
      [&] { ++failures; });
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(screen.image().pixel(5, 7), kMarked);
  // A 1:1 paint needs no scaler.
  screen.set_client_size(8, 6);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(scaled, 1);
  EXPECT_EQ(screen.image().pixel(3, 2), st.frame(3, 2));
  // The first failure is told once; that paint and later ones are the CPU's smooth scaler's.
  fail = true;
  screen.set_client_size(16, 12);
  Picture frame(8, 6, [&](int x, int y) { return st.frame(x, y); });
  Picture expected(16, 12);
  ASSERT_TRUE(smooth_scale_whole(expected.out(), frame.view()));
  for (int paint = 0; paint < 2; ++paint) {
    p.repaint(0);
    ASSERT_TRUE(p.present_window(0));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(screen.image().pixel(x, y), expected.at(x, y)) << x << "," << y;
  }
  EXPECT_EQ(scaled, 2);
  EXPECT_EQ(failures, 1);
  EXPECT_FALSE(p.has_frame_scaler());
  EXPECT_TRUE(p.switches().smooth);
}

TEST(Presentation, TheOverlayIsLaidOverEveryPresentOfWindowZero) {
  Stage st(8, 6);
  MemoryPresenter screen(8, 6);
  Presentation p(st.tree, nullptr);
  p.attach(0, &screen);
  constexpr std::uint32_t kMovie = 0xFF00FF00u;
  int drawn = 0;
  p.set_overlay([&](MutableImageView client) {
    ++drawn;
    EXPECT_EQ(client.width, 8);
    std::memcpy(client.row(1) + 2 * 4, &kMovie, 4);  // one movie pixel at (2, 1)
    return true;
  });
  struct Step {
    bool modified;
    Rect recomposed;  // empty: whole
  };
  // Painted whole, painted where recomposed (over the movie's pixel too), not painted at all.
  const Step steps[] = {{true, Rect::empty_rect()}, {true, Rect::of_size(0, 0, 8, 3)}, {false, Rect::empty_rect()}};
  int k = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(k);
    st.w0.modified = step.modified;
    st.w0.present_rect = step.recomposed;
    p.present_window(0);
    EXPECT_EQ(drawn, ++k);
    EXPECT_EQ(screen.shows(), k) << "shown whole with the overlay";
    EXPECT_EQ(screen.image().pixel(2, 1), kMovie);
    EXPECT_EQ(screen.image().pixel(3, 1), st.frame(3, 1));
  }
  // A hidden target is black beneath the overlay, shown once.
  st.w0.visible = false;
  EXPECT_FALSE(p.present_window(0));
  EXPECT_EQ(screen.shows(), k + 1);
  EXPECT_EQ(screen.image().pixel(2, 1), kMovie);
  EXPECT_EQ(screen.image().pixel(3, 1), 0xFF000000u);
  st.w0.visible = true;
  st.w0.modified = true;
  // Without an overlay the picture under it comes back on the next repaint.
  p.set_overlay({});
  p.repaint(0);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(screen.image().pixel(2, 1), st.frame(2, 1));
}

}  // namespace
}  // namespace kivra::graphics::testing

#include "platform/headless/headless_window.h"

namespace kivra::graphics::testing {
namespace {

TEST(WindowPresenter, HandsTheClientPictureToTheWindow) {
  platform::HeadlessWindowSystem system;
  platform::WindowOptions options;
  options.width = 12;
  options.height = 6;
  auto window = system.create_window(options);
  auto& headless = static_cast<platform::HeadlessWindow&>(*window);
  Stage st(6, 3);
  WindowPresenter presenter(*window);
  Presentation p(st.tree, nullptr);
  p.attach(0, &presenter);
  p.switches().smooth = false;
  ASSERT_TRUE(p.present_window(0));
  ASSERT_EQ(headless.last_frame_size(), (platform::Size{12, 6}));
  // The picture is the window's own surface: painted in place, never copied.
  EXPECT_EQ(presenter.image().bytes().data(), headless.last_frame().data());
  EXPECT_EQ(presenter.image().bytes().size(), headless.last_frame().size());
  EXPECT_EQ(headless.frames_presented(), 1u);
  EXPECT_EQ(presenter.image().pixel(11, 5), st.frame(5, 2));  // nearest x2
  // A still frame is not shown again; a 1:1 window shows only the recomposed rows.
  st.w0.modified = false;
  EXPECT_FALSE(p.present_window(0));
  EXPECT_EQ(headless.frames_presented(), 1u);
  headless.set_size(6, 3);
  (void)system.poll_events();
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(headless.last_present_area(), (std::array<int, 4>{0, 0, 6, 3}));
  st.w0.modified = true;
  st.w0.present_rect = Rect::of_size(1, 2, 4, 1);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(headless.last_present_area(), (std::array<int, 4>{1, 2, 4, 1}));
  EXPECT_EQ(headless.frames_presented(), 3u);
}

// A menu bar's rows at the top: the picture is drawn 1:1 below them and the
// rows stay as their owner drew them; a changed area is shown where it lies.
TEST(WindowPresenter, ATopInsetIsLeftAboveThePicture) {
  platform::HeadlessWindowSystem system;
  platform::WindowOptions options;
  options.width = 6;
  options.height = 5;
  auto window = system.create_window(options);
  auto& headless = static_cast<platform::HeadlessWindow&>(*window);
  const platform::Surface s = window->surface(6, 5);
  std::memset(s.pixels, 0x77, 6 * 2 * 4);  // the bar's two rows
  Stage st(6, 3);
  WindowPresenter presenter(*window);
  presenter.set_top_inset(2);
  EXPECT_EQ(presenter.client_height(), 3);
  Presentation p(st.tree, nullptr);
  p.attach(0, &presenter);
  EXPECT_EQ(p.current_mode(), WindowMode::windowed) << "the client below the bar is the game's size";
  ASSERT_TRUE(p.present_window(0));
  const platform::Surface shown = window->current_surface();
  auto at = [&](int x, int y) {
    const std::uint8_t* q = shown.pixels + (static_cast<std::size_t>(y) * 6 + static_cast<std::size_t>(x)) * 4;
    return std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[3]) << 24;
  };
  EXPECT_EQ(at(5, 1), 0x77777777u) << "the bar is not painted over";
  EXPECT_EQ(at(0, 2), st.frame(0, 0));
  EXPECT_EQ(at(5, 4), st.frame(5, 2));
  st.w0.present_rect = Rect::of_size(1, 2, 4, 1);
  ASSERT_TRUE(p.present_window(0));
  EXPECT_EQ(headless.last_present_area(), (std::array<int, 4>{1, 4, 4, 1}));
  presenter.set_top_inset(9);
  EXPECT_EQ(presenter.client_height(), 0) << "an inset taller than the window leaves no picture";
}

}  // namespace
}  // namespace kivra::graphics::testing
