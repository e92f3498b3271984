#include "platform/message_box.h"

#include <sstream>

#include <gtest/gtest.h>

#include "platform/gtk/gtk_access_keys.h"
#include "platform/headless/headless_message_box.h"

namespace kivra::platform {
namespace {

TEST(MessageBox, DefaultAnswerFollowsTheButtonsAndThePosition) {
  struct Case {
    MessageButtons buttons;
    int default_button;
    int expected;
  } cases[] = {
      {MessageButtons::ok, 0, answer::ok},
      {MessageButtons::ok, 5, answer::ok},  // out of range: the first
      {MessageButtons::ok_cancel, 1, answer::cancel},
      {MessageButtons::yes_no, 1, answer::no},
      {MessageButtons::yes_no_cancel, 2, answer::cancel},
      {MessageButtons::yes_no_cancel, -1, answer::yes},
  };
  for (const auto& c : cases) {
    MessageBoxRequest r;
    r.buttons = c.buttons;
    r.default_button = c.default_button;
    EXPECT_EQ(default_answer(r), c.expected) << static_cast<int>(c.buttons) << " " << c.default_button;
  }
  MessageBoxRequest custom;
  custom.buttons = MessageButtons::custom;
  // default_button is a position in this list, while answers are the ids, so position 1 gives
  // 1033. The ids keep the order given and are not sorted.
  custom.custom = {{1034, "\x8f\x49\x97\xb9(&X)"}, {1033, "\x95\xd2\x8f\x57(&E)"}};
  custom.default_button = 1;
  EXPECT_EQ(button_ids(custom), (std::vector<int>{1034, 1033}));
  EXPECT_EQ(default_answer(custom), 1033);
}

// Escape and the close button: OK in a box with OK only, Cancel where
// there is one, No for Yes/No (which stays open where it can), whatever
// the default button is.
TEST(MessageBox, ClosingAnswersByTheKindOfBox) {
  struct Case {
    MessageButtons buttons;
    int default_button;
    int closed;
    bool closable;
  } cases[] = {
      {MessageButtons::ok, 0, answer::ok, true},
      {MessageButtons::ok_cancel, 0, answer::cancel, true},
      {MessageButtons::yes_no, 0, answer::no, false},
      {MessageButtons::yes_no, 1, answer::no, false},
      {MessageButtons::yes_no_cancel, 0, answer::cancel, true},
      {MessageButtons::yes_no_cancel, 1, answer::cancel, true},
  };
  for (const auto& c : cases) {
    MessageBoxRequest r;
    r.buttons = c.buttons;
    r.default_button = c.default_button;
    EXPECT_EQ(closed_answer(r), c.closed) << static_cast<int>(c.buttons) << " " << c.default_button;
    EXPECT_EQ(closable(r), c.closable) << static_cast<int>(c.buttons);
  }
  MessageBoxRequest custom;
  custom.buttons = MessageButtons::custom;
  custom.custom = {{1034, "a"}, {1033, "b"}};
  custom.default_button = 1;
  EXPECT_EQ(closed_answer(custom), 1033);
}

// Labels written for Windows ("&" before the access key) keep their key
// under GTK ("_"); what GTK would take as a marker stays literal text.
TEST(MessageBox, AccessKeysOfLabelsTakeGtksForm) {
  struct Case {
    const char* label;
    const char* gtk;
  } cases[] = {
      {"終了(&X)", "終了(_X)"},
      {"OK", "OK"},
      {"save_as", "save__as"},         // an underscore is text
      {"R&&D", "R&D"},                 // "&&" is one "&"
      {"&Yes &No", "_Yes &No"},        // only the first marker counts
      {"end&", "end&"},                // a marker with nothing after it
      {"&&&Go", "&_Go"},
  };
  for (const auto& c : cases) EXPECT_EQ(gtk_access_key_label(c.label), c.gtk) << c.label;
}

TEST(HeadlessMessageBoxes, PrintsInUtf8AndAnswersWithoutWaiting) {
  std::ostringstream out;
  // The stream must outlive boxes, which gets only a pointer to it.
  HeadlessMessageBoxes boxes(&out);
  MessageBoxRequest r;
  r.caption = "\x83\x47\x83\x89\x81\x5b";  // エラー
  r.text = "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xaa\x90\xb6\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81\x42";
  r.buttons = MessageButtons::yes_no;
  r.default_button = 1;

  EXPECT_EQ(boxes.show(r), answer::no);
  boxes.script_answer(answer::yes);
  EXPECT_EQ(boxes.show(r), answer::yes);
  EXPECT_EQ(boxes.show(r), answer::no);  // scripted answers are used once

  const std::string printed = out.str();
  // Text goes in as CP932 and must come out as UTF-8, the encoding of the literals searched for
  // here.
  EXPECT_NE(printed.find("エラー"), std::string::npos) << printed;
  EXPECT_NE(printed.find("ウィンドウが生成できませんでした。"), std::string::npos) << printed;
  ASSERT_EQ(boxes.shown().size(), 3u);
  EXPECT_EQ(boxes.shown()[0].caption, r.caption);  // kept as given, in CP932
}

}  // namespace
}  // namespace kivra::platform
