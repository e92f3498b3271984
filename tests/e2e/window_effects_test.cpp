// A whole headless run of the window command's stacking, flash, drag area,
// shape and maximise box: what reaches the headless windows, the drag area
// followed through full screen's drawing offset and scale, and a sub-window
// the player resized or a window on another display read back by the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/modules/windows_module.h"
#include "platform/headless/headless_window.h"
#include "tests/e2e/game_run.h"
#include "tests/e2e/pictures.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

using platform::HeadlessWindow;

std::string write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

// F goes full screen (the desktop's 1920 x 1080 fits the 160 x 120 picture
// as 1440 x 1080 at offset 240).
const char* const kGame = R"(.config width=160 height=120 title="main"
.var sub_width int
.var sub_height int
.var monitor int
.label SYSTEM_START
set_layer name="bar" number=0 file="bar.png" order=1 x=10 y=5
set_layer name="mask" number=0 file="mask.png" order=2 x=30 y=40
window stacking=1 flash_flags=3 flash_count=2 drag_area="bar.0" shape="mask.0" maximise_box=1
window window=1 title="sub" visible=1 stacking=3 flash_flags=12
loop
  if key_frames[70] == 1
    window full_screen=1
  end
  window_info window=1 var=sub_width width=1
  window_info window=1 var=sub_height height=1
  window_info window=1 var=monitor monitor=1
  wait frames=1
end
)";

TEST(WindowEffects, TheWindowCommandsStackingFlashDragAreaAndShapeReachTheWindows) {
  fixture::GameFolder game(kGame);
  ASSERT_TRUE(write_solid_png(game.path() / "bar.png", 40, 10, Rgb{200, 30, 30}));
  ASSERT_TRUE(write_solid_png(game.path() / "mask.png", 20, 10, Rgb{10, 10, 10}));
  const std::string script = write_file(game.path() / "input.txt", "5 key_down f\n6 key_up f\n");
  GameRun run(game.path(), 8, {}, {}, [&](engine::EngineOptions& o) { o.input_script = script; });
  std::vector<bool> drags_windowed, drags_full;
  // The windows end with the run: what they recorded is kept frame by frame.
  std::vector<std::string> main_calls, sub_calls;
  std::vector<std::uint8_t> shape, windowed_shape;
  platform::Size shape_size, windowed_shape_size;
  std::uint32_t main_id = 0;
  auto& present = run.engine->frame_stage(FrameStageId::present);
  present = [&, inner = present] {
    const int r = inner();
    auto& main = dynamic_cast<HeadlessWindow&>(*run.engine->main_window());
    const std::uint64_t frame = run.engine->frame_counter;
    if (platform::Window* sub = run.engine->window(1)) sub_calls = dynamic_cast<HeadlessWindow&>(*sub).calls();
    main_calls = main.calls();
    shape = main.shape();
    shape_size = main.shape_size();
    main_id = main.id();
    if (frame == 2) {
      // The player drags the sub-window's frame; the main window goes to the second display.
      platform::Event e;
      e.type = platform::EventType::resized;
      e.window = run.engine->window(1)->id();
      e.width = 300;
      e.height = 200;
      dynamic_cast<platform::HeadlessWindowSystem&>(*run.platform->windows).post_event(e);
      main.set_display_index(1);
    }
    // Inside the bar, left of it, below it; then the same picture points in full screen.
    if (frame == 3) {
      drags_windowed = {main.drags_at(12, 7), main.drags_at(9, 7), main.drags_at(12, 15)};
      windowed_shape = main.shape();
      windowed_shape_size = main.shape_size();
    }
    if (frame == 7)
      drags_full = {main.drags_at(240 + 12 * 9, 7 * 9), main.drags_at(240 + 9 * 9, 7 * 9), main.drags_at(12, 7)};
    return r;
  };
  ASSERT_EQ(run.run(), 0) << run.output();

  auto has = [](const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  };
  EXPECT_TRUE(has(main_calls, "stacking topmost"));
  EXPECT_TRUE(has(main_calls, "flash briefly 2"));
  EXPECT_TRUE(has(main_calls, "resizable")) << "the maximise box needs a frame that may change size";
  EXPECT_TRUE(has(main_calls, "maximise box"));
  EXPECT_FALSE(has(sub_calls, "maximise box")) << "a box never asked for stays as made";
  EXPECT_TRUE(has(main_calls, "drag area"));
  EXPECT_EQ(drags_windowed, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(drags_full, (std::vector<bool>{true, false, false})) << "mapped through the offset and the scale of 9";
  // The shape covers the client area where the mask layer's pixels are,
  // made again for full screen's size, offset and scale.
  ASSERT_EQ(windowed_shape_size, (platform::Size{160, 120}));
  EXPECT_EQ(std::count(windowed_shape.begin(), windowed_shape.end(), 1), 20 * 10);
  EXPECT_EQ(windowed_shape[static_cast<std::size_t>(40 * 160 + 30)], 1);
  EXPECT_EQ(windowed_shape[static_cast<std::size_t>(39 * 160 + 30)], 0);
  ASSERT_EQ(shape_size, (platform::Size{1920, 1080}));
  EXPECT_EQ(std::count(shape.begin(), shape.end(), 1), 20 * 9 * 10 * 9);
  EXPECT_EQ(shape[static_cast<std::size_t>(40 * 9 * 1920 + 240 + 30 * 9)], 1);
  EXPECT_EQ(shape[static_cast<std::size_t>(40 * 9 * 1920 + 240 + 30 * 9 - 1)], 0);

  EXPECT_TRUE(has(sub_calls, "stacking above " + std::to_string(main_id)));
  EXPECT_TRUE(has(sub_calls, "flash until focused"));
  auto v = run.variables();
  EXPECT_EQ(v[1000], "300") << "the player's size is the record's";
  EXPECT_EQ(v[1001], "200");
  EXPECT_EQ(v[1002], "1") << "the display the main window is on";
  EXPECT_EQ(run.modules().windows.records()[1].width, 300);
}

}  // namespace
}  // namespace kivra::e2e
