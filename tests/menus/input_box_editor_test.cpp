// The engine-drawn input box's editing: typing from UTF-8 with characters
// code page 932 lacks dropped, the character and byte limits (a pair that
// does not fit is not split), Backspace, Delete and the caret keys over
// double-byte characters, the input method's pending text holding the
// keys, and Enter as the only way out.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "window/input_box_editor.h"

namespace kivra::window {
namespace {

std::string sj(const char* utf8) { return cp932::from_utf8_lossy(utf8); }

struct Step {
  enum { type, compose, key } what;
  std::string text;
  BoxKey k = BoxKey::none;
  bool confirms = false;  // key(): the answer expected
};
Step typed(std::string t) { return {Step::type, std::move(t)}; }
Step composed(std::string t) { return {Step::compose, std::move(t)}; }
Step pressed(BoxKey k, bool confirms = false) { return {Step::key, "", k, confirms}; }

TEST(InputBoxEditor, TypingLimitsKeysAndComposition) {
  struct Case {
    const char* name;
    std::string initial;  // code page 932
    int max_chars;
    std::vector<Step> steps;
    std::string text;     // code page 932
    std::size_t caret;
  };
  const std::string x4094(4094, 'x');
  const Case cases[] = {
      {"typed at the end of the initial text", sj("なな"), 0, {typed("し")}, sj("ななし"), 6},
      {"characters without a code page 932 form are dropped", "", 0, {typed("a\xF0\x9F\x98\x80" "bé")}, "ab", 2},
      {"control characters are not typed", "", 0, {typed("a\tb\nc")}, "abc", 3},
      {"the character limit counts characters", "", 3, {typed("あいうえ")}, sj("あいう"), 6},
      {"the limit cuts the initial text too", sj("あいうえ"), 2, {}, sj("あい"), 4},
      {"a full box takes nothing more", "ab", 2, {typed("c"), pressed(BoxKey::backspace), typed("yz")}, "ay", 2},
      {"the byte limit keeps a pair whole and typing stops there", x4094, 0, {typed("あb")}, x4094, 4094},
      {"one byte still fits", x4094, 0, {typed("bあ")}, x4094 + "b", 4095},
      {"4095 bytes and no more", std::string(5000, 'x'), 0, {typed("y")}, std::string(4095, 'x'), 4095},
      {"backspace removes a whole double-byte character", sj("aあ"), 0, {pressed(BoxKey::backspace)}, "a", 1},
      {"backspace at the start does nothing", "ab", 0,
       {pressed(BoxKey::home), pressed(BoxKey::backspace)}, "ab", 0},
      {"left steps over a pair, typing inserts at the caret", sj("aあ"), 0,
       {pressed(BoxKey::left), typed("b")}, sj("abあ"), 2},
      {"a trail byte like a backslash is not a boundary", "\x95\x5C" "a", 0,  // 表a
       {pressed(BoxKey::left), pressed(BoxKey::left), pressed(BoxKey::right), pressed(BoxKey::erase_forward)},
       "\x95\x5C", 2},
      {"delete at the end does nothing", "ab", 0, {pressed(BoxKey::erase_forward)}, "ab", 2},
      {"home, end", "abc", 0, {pressed(BoxKey::home), typed("0"), pressed(BoxKey::end), typed("9")}, "0abc9", 5},
      {"while composing, keys belong to the input method", "ab", 0,
       {composed("に"), pressed(BoxKey::backspace), pressed(BoxKey::confirm, false), composed(""),
        typed("日本")},
       sj("ab日本"), 6},
      {"enter confirms, escape is nothing", "a", 0,
       {pressed(BoxKey::none), pressed(BoxKey::confirm, true)}, "a", 1},
  };
  for (const Case& c : cases) {
    InputBoxEditor e(c.initial, c.max_chars);
    for (const Step& s : c.steps) {
      switch (s.what) {
        case Step::type: e.type(s.text); break;
        case Step::compose: e.compose(s.text); break;
        case Step::key: EXPECT_EQ(e.key(s.k), s.confirms) << c.name; break;
      }
    }
    EXPECT_EQ(e.text(), c.text) << c.name;
    EXPECT_EQ(e.caret(), c.caret) << c.name;
    EXPECT_EQ(static_cast<std::size_t>(e.characters()), cp932::char_count(e.text())) << c.name;
  }
}

TEST(InputBoxEditor, CompositionIsShownInCodePage932AndKeysMapFromVirtualKeys) {
  InputBoxEditor e("", 0);
  e.compose("かな\xF0\x9F\x98\x80");
  EXPECT_EQ(e.composition(), sj("かな"));
  EXPECT_TRUE(e.text().empty());
  const std::pair<int, BoxKey> keys[] = {{0x08, BoxKey::backspace}, {0x2E, BoxKey::erase_forward},
                                         {0x25, BoxKey::left},      {0x27, BoxKey::right},
                                         {0x24, BoxKey::home},      {0x23, BoxKey::end},
                                         {0x0D, BoxKey::confirm},   {0x1B, BoxKey::none},
                                         {0x41, BoxKey::none}};
  for (auto [vk, k] : keys) EXPECT_EQ(box_key(vk), k) << vk;
}

}  // namespace
}  // namespace kivra::window
