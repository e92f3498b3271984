// The engine-drawn input box over a headless window: typed text, the
// limits, the keys that do nothing (Escape, closing), confirming with a
// click on OK or Enter, the box drawn over the game picture and the picture
// put back when it closes.
#include <gtest/gtest.h>

#include <memory>

#include "base/cp932.h"
#include "engine/drawn_input_box.h"
#include "platform/headless/headless_window.h"
#include "tests/text/fake_glyphs.h"

namespace kivra::engine {
namespace {

using platform::Event;
using platform::EventType;

Event text_event(EventType type, const std::string& utf8) {
  Event e;
  e.type = type;
  e.text = utf8;
  return e;
}
Event key(int vk) {
  Event e;
  e.type = EventType::key_down;
  e.key = vk;
  return e;
}
Event click(int x, int y) {
  Event e;
  e.type = EventType::mouse_button_down;
  e.button = 1;
  e.x = x, e.y = y;
  return e;
}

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

TEST_F(BoxFixture, EnterConfirmsOnlyWhenNothingIsBeingComposed) {
  InputBoxSession box(*window, text, {.caption = "c", .prompt = "p", .initial = "", .max_chars = 0});
  EXPECT_FALSE(box.turn({text_event(EventType::text_editing, "にほん"), key(0x0D)}, true));
  EXPECT_FALSE(box.turn({text_event(EventType::text_editing, ""), text_event(EventType::text_input, "日本")}, true));
  EXPECT_TRUE(box.turn({key(0x0D)}, true));
  EXPECT_EQ(box.answer(), "日本");
}

TEST(DrawnInputBox, AWindowWithoutAPictureCannotHoldTheBox) {
  platform::HeadlessWindowSystem windows;
  auto window = windows.create_window({.title = "t", .width = 64, .height = 48});
  text::TextSystem text{text::testing::three_fonts(), std::make_unique<text::testing::PatternSource>()};
  InputBoxSession box(*window, text, {});
  EXPECT_FALSE(box.ready());
}

}  // namespace
}  // namespace kivra::engine
