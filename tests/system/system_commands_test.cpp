// The system utility command, the file query and the registry reader from
// script text, over a temporary game folder.
#include <gtest/gtest.h>

#include "base/cp932.h"
#include "tests/system/system_harness.h"

namespace kivra::system::test {
namespace {

TEST(SystemUtility, QueriesAndSwitches) {
  struct Case {
    const char* call;
    std::int64_t expected;
  } cases[] = {
      {"system function=1 result=r", 502},
      {"system function=29 result=r", 1},   // packaged
      {"system function=38 result=r", 0},   // not root
      {"system function=20021 result=r", 0},
      {"system function=34 text1=\"nowhere/yet\" result=r", 123456789012},
      {"system function=56 result=r", 2},   // the user value read at start-up
      {"system function=99999 result=r", -5},  // unknown: nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    SystemHarness h;
    h.ctx.user_value = 2;
    h.run(std::string(".var r int\nr = -5\n") + c.call);
    EXPECT_EQ(h.i("r"), c.expected);
    EXPECT_TRUE(h.numbers().empty());
  }
  SystemHarness h;
  h.run("system function=27\nsystem function=80\nsystem function=20011\nsystem function=81");
  EXPECT_TRUE(h.ctx.switches.draw_during_movie);
  EXPECT_FALSE(h.ctx.switches.direct3d_presentation);
  EXPECT_TRUE(h.ctx.switches.pause_on_drag);
  // Functions 100 and 110 hide and show the main window.
  std::vector<bool> shown;
  SystemHarness w;
  w.ctx.set_main_window_visible = [&](bool v) { shown.push_back(v); };
  w.run("system function=100\nsystem function=110");
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
}

TEST(SystemUtility, MessagesTheLogAndTheUserValue) {
  SystemHarness h;
  h.ctx.user_value = 1;
  h.run(".var r int[3]\n"
        "system function=2 text1=\"%s%d\"\nsystem function=30\n"
        "system function=52 text1=\"line\"\nsystem function=51\n"
        "system function=57 number1=2\nsystem function=56 result=r[0]\n"
        "system function=57 number1=263\nsystem function=56 result=r[1]");
  // The text is shown as it is, never read as a format.
  EXPECT_EQ(h.messages, (std::vector<std::string>{"= %s%d", "COM:30 Deleted."}));
  EXPECT_EQ(h.appended, std::vector<std::string>{"line"});
  EXPECT_EQ(h.removed_logs, 1);
  // 263's low byte is 7: asked to be stored, refused by the file's rule.
  EXPECT_EQ(h.stored_values, (std::vector<int>{2, 7}));
  EXPECT_EQ(h.i("r", 0), 2);
  EXPECT_EQ(h.i("r", 1), 7);
}

TEST(SystemUtility, FolderListingFiltersSortsAndMarksFolders) {
  struct Case {
    const char* call;
    std::vector<std::string> names;
  } cases[] = {
      {"system function=21 text1=\"pics\" text2=\"png\"", {"A.PNG", "b.png"}},
      {"system function=21 text1=\"PICS\" text2=\"png\" number1=1", {"A.PNG", "b.png", "sub/"}},
      {"system function=21 text1=\"pics/\"", {"A.PNG", "b.png", "c.png.bak", "d.jpg"}},
      {"system function=21 text1=\"missing\"", {}},
      {"system function=32 text1=\"pics\"\nsystem function=21 text1=\"sub\"", {"x.png"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    SystemHarness h;
    for (const char* f : {"pics/b.png", "pics/A.PNG", "pics/c.png.bak", "pics/d.jpg", "pics/sub/x.png"})
      h.write(f, "x");
    h.file_names = {"old"};
    h.run(c.call);
    EXPECT_EQ(h.file_names, c.names);
    EXPECT_TRUE(h.messages.empty());
  }
}

TEST(SystemUtility, ListingOf9000FilesKeeps8192AndSaysSoOnce) {
  SystemHarness h;
  fs::create_directories(h.game / "many");
  for (int k = 0; k < 9000; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "f%05d.txt", k);
    std::ofstream(h.game / "many" / name).put('x');
  }
  h.run("system function=21 text1=\"many\"");
  ASSERT_EQ(h.file_names.size(), kMaxListedNames);
  EXPECT_EQ(h.file_names.front(), "f00000.txt");
  EXPECT_EQ(h.file_names.back(), "f08191.txt");
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_NE(cp932::to_utf8_lossy(h.messages[0]).find("8192"), std::string::npos);
}

TEST(SystemUtility, PackListingAndAPackThatCannotBeRead) {
  SystemHarness h;
  h.game_files = {{"bgm\\b.ogg", {}}, {"bgm\\a.ogg", {}}, {"cg\\x.png", {}}};
  h.run(".var r int\nr = 1\nsystem function=24 text1=\"bgm/\"");
  EXPECT_EQ(h.file_names, (std::vector<std::string>{"bgm\\a.ogg", "bgm\\b.ogg"}));
  SystemHarness broken;
  broken.file_names = {"kept"};
  // -1 ends the task's turn: the line after it does not run this frame.
  ASSERT_TRUE(broken.start(".var r int\nsystem function=24 text1=\"broken\"\nr = 9\nquit\n"));
  broken.frames(1);
  EXPECT_EQ(broken.file_names, std::vector<std::string>{"kept"});
  EXPECT_EQ(broken.i("r"), 0);
}

TEST(SystemUtility, FilesAreWrittenInsideTheGameFoldersOnly) {
  SystemHarness h;
  h.game_files["cg\\pic.png"] = {1, 2, 3};
  h.write("out/.keep", "");
  h.run("system function=15 text1=\"out/note.txt\" text2=\"abc\"\n"
        "system function=12 text1=\"CG/Pic.png\" text2=\"out/copy.png\"\n"
        "system function=12 text1=\"cg/none.png\" text2=\"out/none.png\"\n"
        "system function=15 text1=\"../escape.txt\" text2=\"no\"\n"
        "system function=12 text1=\"cg/pic.png\" text2=\"/tmp/kivra-system-escape.png\"");
  EXPECT_EQ(h.read(h.game / "out" / "note.txt"), "abc\r\n");
  EXPECT_EQ(h.read(h.game / "out" / "copy.png"), std::string("\x01\x02\x03", 3));
  EXPECT_FALSE(fs::exists(h.game / "out" / "none.png"));
  EXPECT_FALSE(fs::exists(h.tmp.path() / "escape.txt"));
  EXPECT_FALSE(fs::exists("/tmp/kivra-system-escape.png"));
  EXPECT_EQ(h.logs.size(), 2u);  // the two refusals
}

TEST(SystemUtility, TheCurrentFolderIsLogicalAndOnlyExistingFoldersAreTaken) {
  SystemHarness h;
  h.write("save/.keep", "");
  const fs::path before = fs::current_path();
  h.run("system function=32 text1=\"save\"\nsystem function=15 text1=\"a.txt\" text2=\"1\"\n"
        "system function=32 text1=\"nothere\"\nsystem function=15 text1=\"b.txt\" text2=\"2\"");
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_TRUE(fs::exists(h.game / "save" / "a.txt"));
  EXPECT_TRUE(fs::exists(h.game / "save" / "b.txt"));
  EXPECT_EQ(h.ctx.current_folder, "save");
}

TEST(SystemUtility, TextLengthsThroughCheckedReferences) {
  SystemHarness h;
  h.assemble(".var t text[4]\n.var n int[4]\n.var small int[2]\n.var real real[4]\n.var r int[4]\n"
             ".var ra int[4]\n"
             "t[0] = \"ab\"\nt[1] = \"cde\"\nt[3] = \"zz\"\n"
             "system function=23 number1=ra[0] number2=ra[1] result=r[0]\n"
             "system function=23 number1=ra[0] number2=ra[2] result=r[1]\n"
             "system function=23 number1=ra[0] number2=ra[3] result=r[2]\n"
             "system function=23 number1=ra[1] number2=ra[1] result=r[3]\nquit\n");
  ASSERT_TRUE(h.start());
  auto& ra = h.mutable_var("ra").integers;
  ra[0] = h.ref("t");
  ra[1] = h.ref("n");
  ra[2] = h.ref("small", 1);                // room for one element only
  ra[3] = h.ref("real");                    // the wrong type: nothing written
  h.frames(2);
  EXPECT_EQ(h.var("n").integers, (std::vector<std::int64_t>{2, 3, 0, 0}));
  EXPECT_EQ(h.var("small").integers, (std::vector<std::int64_t>{0, 2}));
  EXPECT_EQ(h.var("r").integers, (std::vector<std::int64_t>{2, 1, 0, 0}));
  EXPECT_TRUE(h.numbers().empty());
}

TEST(SystemUtility, TokeniserStoresTokensKindsAndTheCommentState) {
  SystemHarness h;
  h.assemble(".var tok text[3]\n.var kind int[3]\n.var state int\n.var r int[2]\n.var ra int[3]\n"
             "system function=22 text1=\"a=1 /* x\" number1=ra[0] number2=ra[1] number3=ra[2] result=r[0]\n"
             "system function=22 text1=\"y */ b\" number1=ra[0] number2=ra[1] number3=ra[2] result=r[1]\nquit\n");
  ASSERT_TRUE(h.start());
  auto& ra = h.mutable_var("ra").integers;
  ra[0] = h.ref("tok");
  ra[1] = h.ref("kind");
  ra[2] = h.ref("state");
  h.frames(2);
  EXPECT_EQ(h.i("r", 0), 3);  // five tokens, room for three
  EXPECT_EQ(h.i("r", 1), 3);
  EXPECT_EQ(h.var("tok").texts, (std::vector<std::string>{"y */", " ", "b"}));
  EXPECT_EQ(h.var("kind").integers, (std::vector<std::int64_t>{8, 5, 2}));
  EXPECT_EQ(h.i("state"), 0);
}

TEST(SystemUtility, TimerHoldShiftsRunningBasesOnceAndOnlyWhenHeld) {
  SystemHarness h;
  ASSERT_TRUE(h.start(".label SYSTEM_START\nsystem function=20014\nsystem function=20013\nwait frames=1\n"
                      "system function=20013\nwait frames=1\nsystem function=20014\nquit\n"));
  h.vm.timers().time_bases = {100, 200, 300, 400};
  h.vm.timers().time_base_runs = {1, 1, 0, 1};
  h.frames(1);  // 20014 alone changes nothing; the hold begins at 1000
  EXPECT_EQ(h.vm.timers().time_bases, (std::array<std::uint32_t, 4>{100, 200, 300, 400}));
  h.clock = 1300;
  h.frames(1);  // a second 20013 keeps the first start
  // A pause of 100 ms inside the hold already moved base 1.
  h.vm.timers().time_bases[1] += 100;
  h.clock = 1500;
  h.frames(1);
  EXPECT_EQ(h.vm.timers().time_bases, (std::array<std::uint32_t, 4>{600, 700, 300, 900}));
}

TEST(SystemUtility, EditBoxStateAndDialogsWithoutAService) {
  SystemHarness h;
  h.run(".var t text[4]\n.var r int\nr = 5\n"
        "system function=10105 result=t[0]\n"
        "system function=10102 text1=\"hello\"\nsystem function=10104 text1=\"world\"\n"
        "system function=10105 result=t[1]\nsystem function=10103\nsystem function=10105 result=t[2]\n"
        "t[3] = \"keep\"\nsystem function=26 text1=\"shot\" result=t[3]\n"
        "system function=10201 text1=\"x\" result=r\nsystem function=21031 result=t[0]");
  EXPECT_EQ(h.var("t").texts, (std::vector<std::string>{"", "world", "", "keep"}));
  EXPECT_EQ(h.i("r"), 0);
  EXPECT_EQ(std::count(h.logs.begin(), h.logs.end(), "dialogs are not available here"), 2);
}

TEST(SystemUtility, DialogAnswersComeFromTheService) {
  SystemHarness h;
  std::vector<DialogRequest> asked;
  h.ctx.dialog = [&](const DialogRequest& r) -> std::optional<std::string> {
    asked.push_back(r);
    if (r.kind == DialogRequest::Kind::edit_text) return std::string("edited");
    if (r.kind == DialogRequest::Kind::folder) return std::nullopt;
    return std::string("C:\\shot.png");
  };
  h.run(".var t text[3]\n.var r int\n"
        "system function=26 text1=\"shot\" result=t[0]\n"
        "system function=21000 text1=\"a/b\" text2=\"Pick\" result=t[1]\n"
        "system function=10201 text1=\"x\" result=r\nsystem function=10205 result=t[2]");
  EXPECT_EQ(h.var("t").texts, (std::vector<std::string>{"C:\\shot.png", "", "edited"}));
  EXPECT_EQ(h.i("r"), 1);
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].pattern, "*.png");
  EXPECT_EQ(asked[1].initial, "a\\b");
  EXPECT_EQ(asked[1].title, "Pick");
}

struct FakeProcess final : platform::Process {
  std::vector<std::pair<std::string, std::vector<std::string>>> started;
  std::string program_path() override { return {}; }
  void set_program_path(std::string) override {}
  std::optional<int> start(const std::string& p, const std::vector<std::string>& a, const std::string&) override {
    started.emplace_back(p, a);
    return 42;
  }
  int wait(int, const std::function<bool()>&) override { return 0; }
  bool restart(const std::vector<std::string>&) override { return false; }
  platform::SpecialFolders special_folders() override { return {}; }
  unsigned processor_count() override { return 1; }
  platform::MemoryFigures memory() override { return {}; }
};

TEST(SystemUtility, OpensUrlsAndDocumentsWithOneArgumentAndRefusesTheRest) {
  struct Case {
    const char* text;
    bool opens;
  } cases[] = {
      {"https://example.org/a?b=1&c=2", true},
      {"HTTP://example.org", true},
      {"mailto:someone@example.org", true},
      {"manual.html", true},
      {"-x", false},
      {"--help", false},
      {"missing.html", false},
      {"javascript:alert(1)", false},
      {"file:///etc/passwd", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SystemHarness h;
    h.write("manual.html", "<p>");
    FakeProcess p;
    h.ctx.process = &p;
    h.run(std::string("system function=120 text1=\"") + c.text + "\"");
    ASSERT_EQ(p.started.size(), c.opens ? 1u : 0u);
    if (!c.opens) continue;
    EXPECT_EQ(p.started[0].first, "xdg-open");
    ASSERT_EQ(p.started[0].second.size(), 1u);
    if (std::string(c.text) == "manual.html")
      EXPECT_EQ(p.started[0].second[0], (h.game / "manual.html").string());
    else
      EXPECT_EQ(p.started[0].second[0], c.text);
  }
}

TEST(FileQuery, ExistenceSizeAndProgram) {
  struct Case {
    const char* call;
    const char* expected;  // the value of r as text
  } cases[] = {
      {"file_query folder=\"Data\" exists=1 var=r", "1"},
      {"file_query folder=\"data/file.bin\" exists=1 var=r", "0"},  // a file at a folder path
      {"file_query folder=\"nope\" exists=1 var=r", "0"},
      {"file_query image=\"a\" exists=1 var=r", "1"},                // a finds a.png
      {"file_query file=\"a\" exists=1 var=r", "0"},                 // no fallback for any kind
      {"file_query file=\"a.png\" exists=1 var=r", "1"},
      {"file_query file=\"DATA/FILE.BIN\" size=1 var=r", "5"},
      {"file_query file=\"a.png\" size=1 var=r", "0"},               // only in a pack
      {"file_query folder=\"data\" size=1 var=r", "0"},
      {"file_query file=\"data/file.bin\" program=1 var=r", "0"},
      {"file_query file=\"data/file.bin\" folder=\"data\" exists=1 size=1 var=r", "1"},  // first selector wins
      {"file_query folder=\"data\" file=\"nothing.bin\" exists=1 var=r", "0"},  // the last name wins
      {"file_query exists=1 var=r", "-3"},
      {"file_query folder=\"data\" var=r", "-3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    SystemHarness h;
    h.write("data/file.bin", "12345");
    h.game_files["a.png"] = {};
    h.game_files["data\\file.bin"] = {};
    h.run(std::string(".var r int\nr = -3\n") + c.call);
    EXPECT_EQ(std::to_string(h.i("r")), c.expected);
  }
  SystemHarness h;
  h.write("data/file.bin", "12345");
  h.run(".var t text\n.var x real\nt = \"q\"\nfile_query folder=\"data\" exists=1 var=x\n"
        "file_query folder=\"data\" program=1 var=t\nfile_query folder=\"data\" exists=1 var=t");
  EXPECT_EQ(h.r("x"), 1.0);
  EXPECT_EQ(h.t("t"), "");
  EXPECT_EQ(h.numbers(), std::vector<int>{101140});  // a text destination for existence
}

TEST(RegistryReader, ReadsTextsAndZeroesOnFailure) {
  const std::string long_value(1500, 'v');
  const std::string seed = "[HKEY_CURRENT_USER\\Software\\X]\nPath=C:\\Games\\X\n@=default\nlong=" + long_value + "\n";
  struct Case {
    const char* call;
    const char* text;
    std::int64_t number;
  } cases[] = {
      {"registry_read key=\"HKEY_CURRENT_USER/Software/X\" value=\"path\" var=t", "C:\\Games\\X", 7},
      {"registry_read key=\"HKEY_CURRENT_USER/software/x\" var=t", "default", 7},
      {"registry_read key=\"HKCU/Software/X\" value=\"Path\" var=t", "old", 7},          // not a root: nothing
      {"registry_read key=\"hkey_current_user/Software/X\" value=\"Path\" var=t", "old", 7},
      {"registry_read key=\"HKEY_CURRENT_USER/Software/X\" value=\"none\" var=t", "", 7},
      {"registry_read value=\"Path\" var=t", "", 7},
      {"registry_read key=\"HKEY_CURRENT_USER/Software/X\" value=\"Path\" var=n", "old", 7},  // unchanged
      {"registry_read key=\"HKEY_CURRENT_USER/Software/Y\" value=\"Path\" var=n", "old", 0},  // zeroed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    SystemHarness h(seed);
    h.run(std::string(".var t text\n.var n int\nt = \"old\"\nn = 7\n") + c.call);
    EXPECT_EQ(h.t("t"), c.text);
    EXPECT_EQ(h.i("n"), c.number);
    EXPECT_TRUE(h.numbers().empty());
  }
  SystemHarness h(seed);
  h.run(".var t text\nregistry_read key=\"HKEY_CURRENT_USER/Software/X\" value=\"long\" var=t");
  EXPECT_EQ(h.t("t"), long_value.substr(0, kRegistryValueBytes));
}

TEST(RegistryReader, CleanUpDeletesOnlyInsideTheStore) {
  SystemHarness h(
      "[HKEY_CURRENT_USER\\Software\\X]\nPath=p\n[HKEY_LOCAL_MACHINE\\Software\\M]\nv=1\nw=2\n"
      "[HKEY_LOCAL_MACHINE\\Software\\M\\Sub]\ns=3\n");
  h.run(".var t text[4]\n"
        "system function=33 text1=\"Software/X\" text2=\"Path\"\n"
        "system function=36 text1=\"Software/M\" text2=\"v\"\n"
        "system function=37 text1=\"Software/M\"\n"  // refused: it has a sub-key
        "system function=37 text1=\"Software/M/Sub\"\n"
        "registry_read key=\"HKEY_CURRENT_USER/Software/X\" value=\"Path\" var=t[0]\n"
        "registry_read key=\"HKEY_LOCAL_MACHINE/Software/M\" value=\"v\" var=t[1]\n"
        "registry_read key=\"HKEY_LOCAL_MACHINE/Software/M\" value=\"w\" var=t[2]\n"
        "registry_read key=\"HKEY_LOCAL_MACHINE/Software/M/Sub\" value=\"s\" var=t[3]");
  EXPECT_EQ(h.var("t").texts, (std::vector<std::string>{"", "", "2", ""}));
  EXPECT_FALSE(h.registry.key_exists("HKEY_CURRENT_USER\\Software\\X"));
  EXPECT_TRUE(h.registry.key_exists("HKEY_LOCAL_MACHINE\\Software\\M"));
  EXPECT_EQ(h.overlay_saves.size(), 4u);  // value, key, value, sub-key
}

}  // namespace
}  // namespace kivra::system::test
