// The window event rules: close modes, blocked minimise and maximise, the
// resize refit, titles and dropped files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "base/cp932.h"
#include "window/window_records.h"

namespace kivra::window {
namespace {

using vm::system::SystemInfo;

TEST(WindowRules, CloseModes) {
  struct Case {
    CloseMode mode;
    bool answer_yes;
    bool quit, close_window, asked;
    std::uint8_t close_event;
  };
  const Case cases[] = {
      {CloseMode::notify, true, false, false, false, 1},
      {CloseMode::ask, true, true, false, true, 0},
      {CloseMode::ask, false, false, false, true, 0},  // No keeps the game running
      {CloseMode::quit, false, true, false, false, 0},
      {CloseMode::close_window, false, false, true, false, 0},
  };
  for (const Case& c : cases) {
    WindowRecord w;
    w.close_mode = c.mode;
    SystemInfo info;
    bool asked = false;
    const Reaction r = on_close(w, info, [&] {
      asked = true;
      return c.answer_yes;
    });
    const int mode = static_cast<int>(c.mode);
    EXPECT_EQ(r.quit, c.quit) << mode;
    EXPECT_EQ(r.close_window, c.close_window) << mode;
    EXPECT_EQ(asked, c.asked) << mode;
    EXPECT_EQ(info.close_event, c.close_event) << mode;
  }
}

TEST(WindowRules, MinimiseAndMaximiseOnlyWhenAllowed) {
  SystemInfo info;
  WindowRecord w;
  w.number = 0;
  w.minimise_allowed = false;
  EXPECT_TRUE(on_minimised(w, info).restore);
  EXPECT_EQ(info.minimise_event, 0);
  w.minimise_allowed = true;
  EXPECT_FALSE(on_minimised(w, info).restore);
  EXPECT_EQ(info.minimise_event, 1);
  w.maximise_allowed = false;
  EXPECT_TRUE(on_maximised(w, info).restore);
  EXPECT_FALSE(w.maximised);
  w.maximise_allowed = true;
  EXPECT_FALSE(on_maximised(w, info).restore);
  EXPECT_TRUE(w.maximised);
  EXPECT_EQ(info.maximise_event, 1);
}

TEST(WindowRules, ResizingWindowedRefitsOnlyWhenTheAspectIsLost) {
  WindowRecord w = make_window_records(800, 600)[0];
  const Extent game{800, 600}, desktop{1920, 1080};
  EXPECT_EQ(on_resized(w, {1000, 600}, game, desktop).resize_to, (Extent{1000, 750}));
  EXPECT_EQ(w.width, 1000);
  EXPECT_EQ(w.height, 750);
  EXPECT_FALSE(on_resized(w, {1200, 900}, game, desktop).resize_to);
  w.full_screen = true;
  EXPECT_FALSE(on_resized(w, {1920, 1080}, game, desktop).resize_to);
}

TEST(WindowRules, TitlesAreCutWholeAndNeverEmpty) {
  EXPECT_EQ(window_title(""), " ");
  EXPECT_EQ(window_title("abc"), "abc");
  // 259 single bytes and a double-byte character: the character does not fit.
  const std::string two = cp932::from_utf8_lossy("あ");
  EXPECT_EQ(window_title(std::string(259, 'a') + two), std::string(259, 'a'));
  EXPECT_EQ(window_title(std::string(258, 'a') + two).size(), 260u);
}

TEST(WindowRules, DroppedFilesReachTheScriptsByName) {
  const auto folder = std::filesystem::temp_directory_path() / ("kivra_drop_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "saves");
  std::ofstream(folder / "a.txt") << "x";
  SystemInfo info;
  info.dropped_files = {"old"};
  const std::string too_long = (folder / std::string(530, 'b')).string();
  take_dropped_files({(folder / "a.txt").string(), (folder / "saves").string(), too_long}, info,
                     [](const std::string& p) { return std::filesystem::is_directory(p); });
  ASSERT_EQ(info.dropped_file_count, 2u);
  std::string base = folder.string();
  for (char& c : base)
    if (c == '/') c = '\\';
  EXPECT_EQ(info.dropped_files[0], base + "\\a.txt");
  EXPECT_EQ(info.dropped_files[1], base + "\\saves\\");  // a folder ends in "\"
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace kivra::window
