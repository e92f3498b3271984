#include "platform/zenity_message_box.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"

namespace kivra::platform {
namespace {

using testing::TempFolder;

// The caption is CP932 and the text holds markup characters and a CRLF. The arguments must come
// out as UTF-8 with a bare line feed, and with --no-markup so that "<b>" is shown as typed.
MessageBoxRequest box(MessageButtons buttons, MessageIcon icon = MessageIcon::none, int default_button = 0) {
  MessageBoxRequest r;
  r.caption = "\x83\x47\x83\x89\x81\x5b";  // エラー
  r.text = "a <b> & c\r\nline 2";
  r.buttons = buttons;
  r.icon = icon;
  r.default_button = default_button;
  return r;
}

// The default is a position in the list, not an id: 1 selects the second entry, 1033.
MessageBoxRequest error_dialog() {
  MessageBoxRequest r = box(MessageButtons::custom, MessageIcon::error, 1);
  r.custom = {{1034, "\x8f\x49\x97\xb9(&X)"}, {1033, "\x95\xd2\x8f\x57(&E)"}};  // 終了, 編集
  return r;
}

// --switch removes zenity's stock buttons, so the --extra-button entries are the only ones and
// their order is that of the request. The "&E" marker stays in the label, because the same text
// has to be recognised in the answer.
TEST(ZenityArguments, OneButtonBoxesUseTheIconKindAndManyButtonsOnlyOurOwn) {
  EXPECT_EQ(zenity_arguments(box(MessageButtons::ok, MessageIcon::error)),
            (std::vector<std::string>{"--error", "--title=エラー", "--text=a <b> & c\nline 2", "--no-markup",
                                      "--ok-label=OK"}));
  EXPECT_EQ(zenity_arguments(box(MessageButtons::ok, MessageIcon::warning))[0], "--warning");
  EXPECT_EQ(zenity_arguments(box(MessageButtons::ok, MessageIcon::question))[0], "--info");
  EXPECT_EQ(zenity_arguments(box(MessageButtons::yes_no_cancel)),
            (std::vector<std::string>{"--question", "--title=エラー", "--text=a <b> & c\nline 2", "--no-markup",
                                      "--switch", "--extra-button=はい", "--extra-button=いいえ",
                                      "--extra-button=キャンセル"}));
  auto custom = zenity_arguments(error_dialog());
  EXPECT_EQ(custom.back(), "--extra-button=編集(&E)");
}

TEST(ZenityAnswer, LabelsExitCodesAndClosing) {
  struct Case {
    MessageBoxRequest request;
    int exit_code;
    std::string output;
    std::optional<int> answer;
  } cases[] = {
      {box(MessageButtons::ok), 0, "", answer::ok},
      {box(MessageButtons::ok), 1, "", answer::ok},  // closed: still the only button
      {box(MessageButtons::yes_no), 1, "いいえ\n", answer::no},
      {box(MessageButtons::yes_no), 1, "はい\n", answer::yes},
      {box(MessageButtons::yes_no, MessageIcon::none, 1), 1, "", answer::no},  // closed: No
      {box(MessageButtons::yes_no), 1, "", answer::no},                        // even with Yes the default
      {box(MessageButtons::ok_cancel, MessageIcon::none, 0), 1, "", answer::cancel},
      {box(MessageButtons::yes_no_cancel), 1, "", answer::cancel},             // closed: cancel
      {box(MessageButtons::ok_cancel), 1, "OK\n", answer::ok},
      {error_dialog(), 1, "編集(&E)\n", 1033},
      {error_dialog(), 1, "終了(&X)", 1034},
      {error_dialog(), 1, "", 1033},
      {box(MessageButtons::yes_no), 1, "what\n", std::nullopt},
      {box(MessageButtons::ok), 255, "", std::nullopt},  // refused an option: fall back
      {box(MessageButtons::ok), 127, "", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zenity_answer(c.request, c.exit_code, c.output), c.answer) << c.exit_code << " " << c.output;
}

TEST(ZenityMessageBoxes, RunsTheProgramWithItsArgumentsAndReadsTheAnswer) {
  TempFolder dir;
  // A stand-in that records its arguments, one per line, and answers as told.
  dir.put("fake-zenity", "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
                         "printf '%s\\n' \"$FAKE_LABEL\"\n"
                         "exit \"$FAKE_EXIT\"\n");
  // put() creates an ordinary file, which could not be run without this.
  ASSERT_EQ(::chmod((dir / "fake-zenity").c_str(), 0755), 0);
  ZenityMessageBoxes boxes(dir / "fake-zenity");
  ASSERT_TRUE(boxes.available());

  ::setenv("FAKE_LABEL", "いいえ", 1);
  ::setenv("FAKE_EXIT", "1", 1);
  MessageBoxRequest r = box(MessageButtons::yes_no);
  // A shell between us and the program would expand these characters. They have to arrive
  // unchanged as a single argument, which the recorded list below shows.
  r.text = "$(touch pwned); `x` \"q\"";
  EXPECT_EQ(boxes.try_show(r), answer::no);
  EXPECT_EQ(dir.get("args"), "--question\n--title=エラー\n--text=$(touch pwned); `x` \"q\"\n--no-markup\n--switch\n"
                             "--extra-button=はい\n--extra-button=いいえ\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));

  ::setenv("FAKE_EXIT", "255", 1);
  // The script still prints a valid label here, so this shows that the exit code overrules the
  // output.
  EXPECT_FALSE(boxes.try_show(r));
  ::unsetenv("FAKE_LABEL");
  ::unsetenv("FAKE_EXIT");

  EXPECT_FALSE(ZenityMessageBoxes(dir / "missing").available());
  EXPECT_FALSE(ZenityMessageBoxes(dir / "missing").try_show(r));
  // The script wrote this file during the calls above, so it exists and is refused only for its
  // missing execute permission.
  EXPECT_FALSE(ZenityMessageBoxes(dir / "args").available());  // not executable
}

TEST(FindProgram, SearchesPathOnlyForBareNames) {
  TempFolder dir;
  dir.put("tool", "#!/bin/sh\n");
  ASSERT_EQ(::chmod((dir / "tool").c_str(), 0755), 0);
  // PATH is copied before it is replaced, since setenv() may invalidate the pointer from getenv().
  // The search path used below starts with a missing folder and an empty entry, and the search has
  // to get past both.
  std::string old = std::getenv("PATH") ? std::getenv("PATH") : "";
  ::setenv("PATH", ("/nonexistent::" + dir.path()).c_str(), 1);
  EXPECT_EQ(find_program("tool"), dir / "tool");
  EXPECT_FALSE(find_program("no-such-tool"));
  EXPECT_EQ(find_program(dir / "tool"), dir / "tool");
  EXPECT_FALSE(find_program("./tool"));  // a name with "/" is taken as it is, not searched
  EXPECT_FALSE(find_program(""));
  ::setenv("PATH", old.c_str(), 1);
}

}  // namespace
}  // namespace kivra::platform
