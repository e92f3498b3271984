// Reading the clipboard: the 1024-byte cap, dropped control bytes and
// double-byte characters kept whole at the cap and at the end of the data;
// the two clipboard commands over an in-memory clipboard, including a
// write the clipboard refuses.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "platform/clipboard.h"
#include "tests/support/script_harness.h"
#include "window/clipboard_commands.h"
#include "window/clipboard_text.h"

namespace kivra::window {
namespace {

const std::string kPair = "\x82\xA0";  // あ in code page 932

TEST(ClipboardText, CapControlBytesAndPairsAtTheBoundary) {
  struct Case {
    const char* name;
    std::string in, out;
  };
  const Case cases[] = {
      {"two lines read as one", "line one\r\nline two", "line oneline two"},
      {"tabs and other control bytes go", std::string("a\tb\x01\x1F" "c ", 7), "abc "},
      {"2000 bytes give the first 1024", std::string(2000, 'q'), std::string(1024, 'q')},
      {"control bytes count toward the cap", std::string(10, '\n') + std::string(2000, 'q'), std::string(1014, 'q')},
      {"a pair ending at the cap is kept", std::string(1022, 'a') + kPair + "zz", std::string(1022, 'a') + kPair},
      {"a pair across the cap is left out", std::string(1023, 'a') + kPair + "zz", std::string(1023, 'a')},
      {"a lead byte at the end of the data is left out", "ab" + kPair + "\x82", "ab" + kPair},
      {"a lead byte before a control byte goes alone", std::string("a\x82\nb"), "ab"},
      {"pairs with trail bytes below 0x80 stay whole", "\x83\x41\x83\x5C", "\x83\x41\x83\x5C"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(filter_clipboard_text(c.in), c.out) << c.name;
}

struct ClipboardHarness : testing::ScriptHarness {
  platform::MemoryClipboard board;
  ClipboardContext ctx;
  std::vector<std::string> logs;
  ClipboardHarness() {
    ctx.clipboard = &board;
    ctx.log = [this](std::string_view l) { logs.emplace_back(l); };
    install_clipboard_commands(vm, ctx);
  }
};

TEST(ClipboardCommands, PutNeedsBothArgumentsAndWritesUtf8) {
  ClipboardHarness h;
  ASSERT_TRUE(h.start("clipboard_set text=\"ignored\"\nclipboard_set on=1\nquit\n"));
  h.frames(1);
  EXPECT_FALSE(h.board.text());
  ClipboardHarness h2;
  ASSERT_TRUE(h2.start("clipboard_set on=0 text=\"コピー 1\"\nquit\n"));
  h2.frames(1);
  EXPECT_EQ(h2.board.text(), std::optional<std::string>("コピー 1"));
  EXPECT_TRUE(h2.logs.empty());
}

TEST(ClipboardCommands, RefusedWriteIsLoggedAndEndsTheCommandWithFailure) {
  ClipboardHarness h;
  h.board.refuse_writes = true;
  ASSERT_TRUE(h.start(".var after int\nclipboard_set on=1 text=\"x\"\nafter = 1\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.i("after"), 0);
  ASSERT_EQ(h.logs.size(), 1u);
  EXPECT_NE(h.logs[0].find("could not"), std::string::npos);
}

TEST(ClipboardCommands, ReadConvertsFiltersAndFailsWithoutText) {
  struct Case {
    const char* name;
    std::optional<std::string> board;  // UTF-8
    std::string stored;                // code page 932
    bool ran_on;
  };
  const Case cases[] = {
      {"no text: -1, nothing stored", std::nullopt, "old", false},
      {"two lines", "一行目\n二行目", cp932::from_utf8_lossy("一行目二行目"), true},
      {"characters without a code page 932 form are dropped", "a\xF0\x9F\x98\x80" "b", "ab", true},
      {"converted before the cap: a pair across it is left out",
       std::string(1023, 'a') + "あ" + std::string(976, 'b'), std::string(1023, 'a'), true},
      {"a pair ending at the cap", std::string(1022, 'a') + "あ" + std::string(976, 'b'),
       std::string(1022, 'a') + kPair, true},
  };
  for (const Case& c : cases) {
    ClipboardHarness h;
    if (c.board) h.board.set_text(*c.board);
    ASSERT_TRUE(h.start(".var t text = \"old\"\n.var after int\nclipboard_get var=t\nclipboard_get on=1 var=t\n"
                        "after = 1\nquit\n"));
    h.frames(1);
    EXPECT_EQ(h.t("t"), c.stored) << c.name;
    EXPECT_EQ(h.i("after") == 1, c.ran_on) << c.name;
    EXPECT_TRUE(h.numbers().empty()) << c.name;
  }
}

}  // namespace
}  // namespace kivra::window
