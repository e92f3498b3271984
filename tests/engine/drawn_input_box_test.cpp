// The engine-drawn input box over a headless window: typed text, the
// limits, the keys that do nothing (Escape, closing), confirming with a
// click on OK or Enter, the box drawn over the game picture and the picture
// put back when it closes.
#include <gtest/gtest.h>

#include <memory>

#include "base/cp932.h"
#include "engine/drawn_input_box.h"
#include "platform/headless/headless_window.h"
#include "tests/platform/events.h"
#include "tests/text/fake_glyphs.h"

namespace kivra::engine {
namespace {

using platform::Event;
using platform::EventType;

using platform::testing::key;
using platform::testing::text_event;
Event click(int x, int y) { return platform::testing::mouse(EventType::mouse_button_down, x, y, 1); }

struct BoxFixture : ::testing::Test {
  platform::HeadlessWindowSystem windows;
  std::unique_ptr<platform::Window> window;
  text::TextSystem text{text::testing::three_fonts(), std::make_unique<text::testing::PatternSource>()};
  std::vector<std::uint8_t> picture;

  void SetUp() override {
    window = windows.create_window({.title = "t", .width = 240, .height = 180});
    platform::Surface s = window->surface(240, 180);
    for (int i = 0; i < 240 * 180; ++i) {
      s.pixels[4 * i] = 30, s.pixels[4 * i + 1] = 20, s.pixels[4 * i + 2] = 10, s.pixels[4 * i + 3] = 255;
    }
    window->present_surface();
    picture.assign(s.pixels, s.pixels + 240 * 180 * 4);
  }
  const std::uint8_t* at(int x, int y) const { return window->current_surface().pixels + (y * 240 + x) * 4; }
  bool game_picture_at(int x, int y) const { return std::equal(at(x, y), at(x, y) + 4, picture.data() + (y * 240 + x) * 4); }
};

TEST_F(BoxFixture, TypesWithinTheLimitIgnoresEscapeAndClosingAndConfirmsOnOk) {
  platform::TextInputRequest r{.caption = "名前", .prompt = "名前を入れてください", .initial = "なな", .max_chars = 4};
  InputBoxSession box(*window, text, r);
  ASSERT_TRUE(box.ready());
  const InputBoxLayout& l = box.layout();
  EXPECT_FALSE(box.turn({text_event(EventType::text_input, "しabc")}, true));
  EXPECT_EQ(box.editor().text(), cp932::from_utf8_lossy("ななしa"));

  // Drawn over the game picture, which still shows around it.
  EXPECT_TRUE(game_picture_at(2, 2));
  EXPECT_FALSE(game_picture_at(l.box.x + 1, l.box.y + l.box.height / 2));
  EXPECT_FALSE(game_picture_at(l.field.x + 2, l.field.y + 2));
  // The field shows the text: ink (the pattern's block) at its first character.
  const int pad = l.font / 2;
  const std::uint8_t* ink = at(l.field.x + pad + 2, l.field.y + pad / 2 + 2);
  EXPECT_LT(ink[0] + ink[1] + ink[2], 3 * 64) << "text drawn in the field";

  Event close;
  close.type = EventType::close_request;
  EXPECT_FALSE(box.turn({key(0x1B), close, click(1, 1)}, false));
  EXPECT_FALSE(box.turn({key(0x08)}, false));
  EXPECT_EQ(box.editor().text(), cp932::from_utf8_lossy("ななし"));
  EXPECT_TRUE(box.turn({click(l.ok.x + l.ok.width / 2, l.ok.y + l.ok.height / 2), text_event(EventType::text_input, "x")},
                       true));
  EXPECT_EQ(box.answer(), "ななし");  // nothing is taken after the box is confirmed
  box.finish();
  for (int y = 0; y < 180; y += 7)
    for (int x = 0; x < 240; x += 5) ASSERT_TRUE(game_picture_at(x, y)) << x << "," << y;
}

TEST_F(BoxFixture, ControlVPastesTheClipboardAsOneLineAndVAloneDoesNot) {
  InputBoxSession box(*window, text, {.caption = "c", .prompt = "p", .initial = "", .max_chars = 8});
  bool control = false;
  std::optional<std::string> board = "一行\r\n二行目です";
  box.clipboard_text = [&] { return board; };
  box.control_held = [&] { return control; };
  EXPECT_FALSE(box.turn({key('V')}, true));  // V alone types through text input, not here
  EXPECT_EQ(box.editor().text(), "");
  control = true;
  EXPECT_FALSE(box.turn({key('V')}, true));
  EXPECT_EQ(box.editor().text(), cp932::from_utf8_lossy("一行二行目です"));
  board.reset();
  EXPECT_FALSE(box.turn({key(0x08), key('V')}, true));  // an empty clipboard adds nothing
  EXPECT_EQ(box.editor().text(), cp932::from_utf8_lossy("一行二行目で"));
}

TEST_F(BoxFixture, EnterConfirmsOnlyWhenNothingIsBeingComposed) {
  InputBoxSession box(*window, text, {.caption = "c", .prompt = "p", .initial = "", .max_chars = 0});
  EXPECT_FALSE(box.turn({text_event(EventType::text_editing, "にほん"), key(0x0D)}, true));
  EXPECT_FALSE(box.turn({text_event(EventType::text_editing, ""), text_event(EventType::text_input, "日本")}, true));
  EXPECT_TRUE(box.turn({key(0x0D)}, true));
  EXPECT_EQ(box.answer(), "日本");
}

// The prompt wraps at the box's inner width and at line breaks, as many
// lines as the window has room for; the box, its field and its button
// lie inside the window at any size.
TEST(InputBoxLayout, PromptLinesWrapAndTheBoxFitsTheWindow) {
  text::TextSystem text{text::testing::three_fonts(), std::make_unique<text::testing::PatternSource>()};
  InputBoxPainter painter(text);
  const std::string a = cp932::from_utf8_lossy("あ");
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += a;
  struct Case {
    const char* name;
    int width, height;
    std::string prompt;
    std::vector<std::size_t> line_characters;  // per line; empty: only check the fit
  };
  const Case cases[] = {
      {"one short line", 240, 180, "Name?", {5}},
      {"line breaks, with or without CR", 240, 180, "a\r\nb\nc", {1, 1, 1}},
      {"wrapped at the box's width (21 ten-pixel characters)", 240, 180, sixty, {21, 21, 18}},
      {"an empty prompt still has its line", 240, 180, "", {0}},
      {"a small window: smaller font, fewer lines", 64, 64, sixty, {}},
      {"a large window", 1280, 960, sixty, {}},
  };
  for (const Case& c : cases) {
    const InputBoxLayout l = painter.layout(c.width, c.height, c.prompt);
    if (!c.line_characters.empty()) {
      ASSERT_EQ(l.prompt_lines.size(), c.line_characters.size()) << c.name;
      for (std::size_t i = 0; i < l.prompt_lines.size(); ++i)
        EXPECT_EQ(cp932::char_count(l.prompt_lines[i]), c.line_characters[i]) << c.name << " line " << i;
    }
    auto inside = [&](const BoxRect& r, const BoxRect& in) {
      return r.x >= in.x && r.y >= in.y && r.x + r.width <= in.x + in.width && r.y + r.height <= in.y + in.height;
    };
    const BoxRect window{0, 0, c.width, c.height};
    EXPECT_TRUE(inside(l.box, window)) << c.name;
    EXPECT_TRUE(inside(l.field, l.box)) << c.name;
    EXPECT_TRUE(inside(l.ok, l.box)) << c.name;
    EXPECT_LE(l.field.y + l.field.height, l.ok.y) << c.name;
    EXPECT_GE(l.prompt_lines.size(), 1u) << c.name;
  }
}

TEST(DrawnInputBox, BeforeTheFirstFrameTheBoxIsDrawnOverBlack) {
  platform::HeadlessWindowSystem windows;
  auto window = windows.create_window({.title = "t", .width = 64, .height = 48});
  text::TextSystem text{text::testing::three_fonts(), std::make_unique<text::testing::PatternSource>()};
  InputBoxSession box(*window, text, {});
  ASSERT_TRUE(box.ready());
  EXPECT_FALSE(box.turn({}, true));
  EXPECT_EQ(window->current_surface().width, 64);
  const std::uint8_t* corner = window->current_surface().pixels;
  EXPECT_EQ(corner[0] + corner[1] + corner[2], 0);
  box.finish();
  const platform::Surface s = window->current_surface();
  for (int i = 0; i < 64 * 48 * 4; i += 4) ASSERT_EQ(s.pixels[i] + s.pixels[i + 1] + s.pixels[i + 2], 0) << i / 4;
}

}  // namespace
}  // namespace kivra::engine
