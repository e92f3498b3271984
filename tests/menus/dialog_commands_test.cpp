// The message and input command from script text: which buttons, default
// button and icon a box gets and which number each pressed button stores;
// the input dialog's answer cut and filtered into a code page 932 text; the
// hooks around a modal box; a command that only decodes.
#include <gtest/gtest.h>

#include <sstream>

#include "base/cp932.h"
#include "platform/headless/headless_dialogs.h"
#include "platform/headless/headless_message_box.h"
#include "tests/support/script_harness.h"
#include "window/dialog_commands.h"

namespace kivra::window {
namespace {

using platform::MessageButtons;
using platform::MessageIcon;
namespace answer = platform::answer;

struct DialogHarness : testing::ScriptHarness {
  std::ostringstream out;
  platform::HeadlessMessageBoxes boxes{&out};
  platform::HeadlessDialogs dialogs{&out};
  DialogContext ctx;
  std::vector<std::string> hooks;

  explicit DialogHarness(bool with_dialogs = true) {
    ctx.boxes = &boxes;
    ctx.dialogs = with_dialogs ? &dialogs : nullptr;
    ctx.show_cursor = [this] { hooks.push_back("cursor"); };
    ctx.modal_closed = [this] { hooks.push_back("closed"); };
    install_dialog_commands(vm, ctx);
  }
};

TEST(MessageBoxCommand, ButtonsDefaultsIconsAndResultsFollowTheTable) {
  struct Case {
    const char* args;
    int pressed;  // 0: nobody presses, the default button answers
    MessageButtons buttons;
    int default_index;
    MessageIcon icon;
    int result;
  };
  const Case cases[] = {
      {"", answer::ok, MessageButtons::ok, 0, MessageIcon::none, 1},
      {"ok_cancel=0", answer::cancel, MessageButtons::ok_cancel, 0, MessageIcon::none, 2},  // presence counts
      {"ok_cancel=1", answer::ok, MessageButtons::ok_cancel, 0, MessageIcon::none, 1},
      {"yes_no=1", answer::yes, MessageButtons::yes_no, 0, MessageIcon::none, 1},
      {"yes_no=1", answer::no, MessageButtons::yes_no, 0, MessageIcon::none, 2},
      {"yes_no_cancel=1", answer::cancel, MessageButtons::yes_no_cancel, 0, MessageIcon::none, 3},
      {"ok_cancel=1 yes_no_cancel=1", answer::cancel, MessageButtons::yes_no_cancel, 0, MessageIcon::none, 3},
      {"ok_cancel=1 yes_no=1", answer::no, MessageButtons::yes_no, 0, MessageIcon::none, 2},
      {"yes_no=1 yes_no_cancel=1", answer::no, MessageButtons::yes_no_cancel, 0, MessageIcon::none, 2},
      {"yes_no=1 default_button=2", 0, MessageButtons::yes_no, 1, MessageIcon::none, 2},
      {"yes_no_cancel=1 default_button=3", 0, MessageButtons::yes_no_cancel, 2, MessageIcon::none, 3},
      {"ok_cancel=1 default_button=3", 0, MessageButtons::ok_cancel, 0, MessageIcon::none, 1},
      {"default_button=0", 0, MessageButtons::ok, 0, MessageIcon::none, 1},
      {"icon=1", 0, MessageButtons::ok, 0, MessageIcon::information, 1},
      {"icon=2", 0, MessageButtons::ok, 0, MessageIcon::question, 1},
      {"icon=3", 0, MessageButtons::ok, 0, MessageIcon::warning, 1},
      {"icon=4", 0, MessageButtons::ok, 0, MessageIcon::error, 1},
      {"icon=5", 0, MessageButtons::ok, 0, MessageIcon::none, 1},
  };
  for (const Case& c : cases) {
    DialogHarness h;
    if (c.pressed) h.boxes.script_answer(c.pressed);
    ASSERT_TRUE(h.start(std::string(".var r int\nmessage_box caption=\"title\" text=\"body\" result_var=r ") +
                        c.args + "\nquit\n"))
        << c.args;
    h.frames(1);
    ASSERT_EQ(h.boxes.shown().size(), 1u) << c.args;
    const platform::MessageBoxRequest r = h.boxes.shown()[0];
    EXPECT_EQ(r.buttons, c.buttons) << c.args;
    EXPECT_EQ(r.default_button, c.default_index) << c.args;
    EXPECT_EQ(r.icon, c.icon) << c.args;
    EXPECT_EQ(r.caption, "title");
    EXPECT_EQ(r.text, "body");
    EXPECT_EQ(h.i("r"), c.result) << c.args;
    EXPECT_EQ(h.hooks, (std::vector<std::string>{"cursor", "closed"})) << c.args;
  }
}

TEST(MessageBoxCommand, ResultStoresFollowTheVariableAndTextGoesThroughAsItIs) {
  DialogHarness h;
  h.boxes.script_answer(answer::no);
  h.boxes.script_answer(answer::ok);
  ASSERT_TRUE(h.start(R"(.var x real
.var t text = "keep"
message_box text="<b>$(rm -rf ~)</b> %s" yes_no=1 result_var=x
message_box result_var=t
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.r("x"), 2.0);
  EXPECT_EQ(h.t("t"), "keep");
  EXPECT_EQ(h.numbers(), std::vector<int>{101140});
  ASSERT_EQ(h.boxes.shown().size(), 2u);
  EXPECT_EQ(h.boxes.shown()[0].text, "<b>$(rm -rf ~)</b> %s");
}

TEST(MessageBoxCommand, QuietArgumentOnlyDecodes) {
  DialogHarness h;
  ASSERT_TRUE(h.start(".var r int = 7\n.var t text\nmessage_box input=1 text_var=t result_var=r quiet=0\n"
                      "message_box result_var=r quiet=1\nquit\n"));
  h.frames(1);
  EXPECT_TRUE(h.boxes.shown().empty());
  EXPECT_TRUE(h.dialogs.inputs().empty());
  EXPECT_TRUE(h.hooks.empty());
  EXPECT_EQ(h.i("r"), 7);
}

TEST(InputDialog, AnswerIsStoredCutToTheLimitsAndFilteredToCodePage932) {
  struct Case {
    const char* args;
    std::string answer;  // UTF-8, as the desktop gives it
    std::string stored;  // code page 932
  };
  const std::string aa = cp932::from_utf8_lossy("あ");
  const Case cases[] = {
      {"", "名前", cp932::from_utf8_lossy("名前")},
      {"max_chars=3", "abcdef", "abc"},
      {"max_chars=2", "あいう", cp932::from_utf8_lossy("あい")},  // characters, not bytes
      {"max_chars=0", "abcdef", "abcdef"},
      {"", "a\xF0\x9F\x98\x80" "b\xC3\xA9" "c", "abc"},  // no code page 932 form: dropped
      {"", std::string(5000, 'x'), std::string(4095, 'x')},
      {"", std::string(4094, 'x') + "あ", std::string(4094, 'x')},  // the pair does not fit
      {"", std::string(4093, 'x') + "あ", std::string(4093, 'x') + aa},
  };
  for (const Case& c : cases) {
    DialogHarness h;
    h.dialogs.script_answer(c.answer);
    ASSERT_TRUE(h.start(std::string(".var r int\n.var t text\nmessage_box input=1 caption=\"c\" text=\"名前は？\" "
                                    "initial=\"ななし\" text_var=t result_var=r ") +
                        c.args + "\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.i("r"), 1) << c.args;
    EXPECT_EQ(h.t("t"), c.stored) << c.args;
    ASSERT_EQ(h.dialogs.inputs().size(), 1u);
    EXPECT_EQ(h.dialogs.inputs()[0].prompt, "名前は？");  // shown in UTF-8
    EXPECT_EQ(h.dialogs.inputs()[0].initial, "ななし");
    EXPECT_TRUE(h.boxes.shown().empty());
  }
}

TEST(InputDialog, WithoutAnAnswerTheInitialTextIsConfirmedAndWithoutDialogsTheCommandFails) {
  {
    DialogHarness h;
    ASSERT_TRUE(h.start(".var t text\nmessage_box input=1 initial=\"ななし\" text_var=t\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.t("t"), cp932::from_utf8_lossy("ななし"));
  }
  {
    DialogHarness h(false);
    ASSERT_TRUE(h.start(".var r int\n.var t text = \"old\"\n.var after int\n"
                        "message_box input=1 initial=\"x\" text_var=t result_var=r\nafter = 1\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.t("t"), "old");
    EXPECT_EQ(h.i("r"), 0);
    EXPECT_EQ(h.i("after"), 0);  // -1: the turn ended at the command
    EXPECT_TRUE(h.numbers().empty());
  }
}

TEST(InputDialog, TheDrawnBoxTakesOverWhenTheDesktopHasNoInputDialog) {
  DialogHarness h(false);
  platform::NoDialogs none;
  platform::HeadlessDialogs drawn{&h.out};
  h.ctx.dialogs = &none;
  h.ctx.drawn_input = &drawn;
  drawn.script_answer("drawn");
  ASSERT_TRUE(h.start(".var r int\n.var t text\nmessage_box input=1 max_chars=3 text_var=t result_var=r\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.t("t"), "dra");
  EXPECT_EQ(h.i("r"), 1);
  ASSERT_EQ(drawn.inputs().size(), 1u);
  EXPECT_EQ(drawn.inputs()[0].max_chars, 3);
  EXPECT_EQ(drawn.inputs()[0].max_cp932_bytes, 4095u);  // what a script text holds
  EXPECT_EQ(h.hooks, (std::vector<std::string>{"cursor", "closed"}));
}

}  // namespace
}  // namespace kivra::window
