/*
 * Exercises the path of an error report: a number is looked up in the message table, its text is
 * filled with arguments, a script position may be put in front, and the result goes to a log and a
 * dialog. The fixture joins a real table and reporter to a dialog that only records, and shares a
 * quit flag with them. Order matters in several tests, because a fatal report changes what later
 * ones may show, and reports from another thread wait until show_pending is called.
 */
#include "engine/engine_reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "base/cp932.h"
#include "engine/stream_report_log.h"

namespace kivra::engine {
namespace {

// Literals here are UTF-8 while the engine's texts are CP932; sj converts on the way in and u8 on
// the way out, so comparisons read as plain text.
std::string sj(const char* utf8) { return cp932::from_utf8_lossy(utf8); }
std::string u8(const std::string& cp932) { return cp932::to_utf8_lossy(cp932); }

// Returns at once and keeps a copy of each report, so tests can check the number, text and order
// of what a player would have seen.
struct DialogSpy : ErrorDialog {
  void show(const ErrorReport& r) override { shown.push_back(r); }
  std::vector<ErrorReport> shown;
};

// The reporter is built from the table and the flag, so both are declared before it. The dialog is
// declared after it and is attached in the constructor body, when all members exist.
struct Fixture : ::testing::Test {
  Fixture() : reporter(table, quit) { reporter.set_dialog(&dialog); }
  MessageTable table;
  std::atomic<bool> quit{false};
  EngineReporter reporter;
  DialogSpy dialog;
};

using ReporterTest = Fixture;

// Three outcomes of a lookup: 104060 has a built-in text, so the loaded one is ignored; 108010 has
// only the game's; 101300 has neither and falls back to the internal error.
TEST_F(ReporterTest, BuiltInTextsWinOverTheGamesAndUnknownNumbersGiveTheInternalError) {
  table.load({{104060, sj("ゲームの文")}, {108010, sj("変数[%s]がありません")}});
  EXPECT_EQ(u8(table.text(104060)), "[%s]ファイルが\n存在しません。");
  EXPECT_EQ(u8(table.text(108010)), "変数[%s]がありません");
  EXPECT_EQ(u8(table.text(101300)),
            "[内部エラー]\n\nエラー文字列の指定ミスです。\nシステム開発者までお問い合わせください。");
  EXPECT_NE(u8(table.text(100000)).find("zlib"), std::string::npos);
}

TEST_F(ReporterTest, TakesAtMost256GameTextsAndKeepsTheFirstOfADuplicate) {
  std::vector<std::pair<int, std::string>> entries{{200000, "first"}, {200000, "second"}};
  // The limit counts entries read, not texts kept: the two for 200000 and t0 to t253 make 256, so
  // 300253 is the last number accepted.
  for (int i = 0; i < 300; ++i) entries.emplace_back(300000 + i, "t" + std::to_string(i));
  table.load(entries);
  EXPECT_EQ(table.game_entry_count(), 255u);  // 256 entries read, one a duplicate
  EXPECT_EQ(table.text(200000), "first");
  EXPECT_EQ(table.text(300253), "t253");
  EXPECT_EQ(table.text(300254), table.text(999999));  // the 257th entry was not read
}

TEST_F(ReporterTest, PositionPrefixIsAddedAfterFormattingSoPercentInAFileNameIsInert) {
  table.load({{108010, "value %d"}});
  // The file name holds placeholders of its own. Were the prefix joined to the template before
  // formatting, its %s would take the 7 meant for the message.
  reporter.set_position_source([] { return std::optional<ScriptPosition>({"scr\\%s%d.txt", 12}); });
  reporter.error(108010, true, {std::int64_t{7}});
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(u8(dialog.shown[0].text),
            "[対象ファイル]\nscr\\%s%d.txt\n\n[場所]\n12 行目\n\n[内容]\n\nvalue 7");
  ASSERT_TRUE(reporter.last_position());
  EXPECT_EQ(reporter.last_position()->line, 12);
}

TEST_F(ReporterTest, UnknownNumberStillGetsThePrefix) {
  reporter.set_position_source([] { return std::optional<ScriptPosition>({"a.txt", 3}); });
  reporter.simple(101300, true);
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(u8(dialog.shown[0].text).rfind("[対象ファイル]\na.txt\n\n[場所]\n3 行目\n\n[内容]\n\n[内部エラー]", 0), 0u);
}

TEST_F(ReporterTest, PlainReportsAndNoTaskHaveNoPrefix) {
  reporter.set_position_source([] { return std::optional<ScriptPosition>({"a.txt", 3}); });
  // The plain call must ignore the position source, although it offers a line. The next source
  // returns no position, which also gives no prefix.
  reporter.error_plain(104060, true, {std::string("x.png")});
  reporter.set_position_source([] { return std::optional<ScriptPosition>(); });
  reporter.simple(104110, false);
  // Access through at throws if no dialog came, which fails the test instead of reading past the
  // end.
  EXPECT_EQ(u8(dialog.shown.at(0).text), "[x.png]ファイルが\n存在しません。");
  EXPECT_FALSE(dialog.shown[0].where);
  EXPECT_FALSE(reporter.last_position());
}

// Of four reports two reach the dialog: once a fatal one has been shown, even the later warning
// 105210 is kept back. The count still rises for each report, and a non-fatal report never clears
// quit.
TEST_F(ReporterTest, QuitIsTheOrOfFatalFlagsAndTheDialogIsUsedUpOnlyByAFatalReport) {
  reporter.simple(110010, false);  // a sound warning: shown, engine goes on
  EXPECT_FALSE(quit);
  EXPECT_FALSE(reporter.dialog_shown());
  reporter.simple(104110, true);  // fatal: shown, uses the dialog up
  EXPECT_TRUE(quit);
  reporter.simple(105210, false);  // after a fatal report: quit stays set
  reporter.simple(104111, true);   // a second fatal report shows nothing
  EXPECT_TRUE(quit);
  ASSERT_EQ(dialog.shown.size(), 2u);
  EXPECT_EQ(dialog.shown[0].number, 110010);
  EXPECT_EQ(dialog.shown[1].number, 104110);
  EXPECT_EQ(reporter.report_count(), 4u);
}

// The position source supplies the file name in CP932, yet the searches use UTF-8 literals, so the
// log must convert names and texts before writing.
TEST_F(ReporterTest, LogGetsEveryReportWithNumberFileAndLine) {
  std::ostringstream out;
  StreamReportLog log(out);
  reporter.set_log(&log);
  reporter.set_position_source([] { return std::optional<ScriptPosition>({sj("台本.txt"), 40}); });
  reporter.simple(104110, true);
  reporter.simple(104111, true);  // no dialog, still logged
  std::string s = out.str();
  EXPECT_NE(s.find("kivra: error 104110 in 台本.txt line 40:"), std::string::npos) << s;
  EXPECT_NE(s.find("kivra: error 104111 in 台本.txt line 40:"), std::string::npos) << s;
  EXPECT_NE(s.find("  フォルダの数が多すぎます。"), std::string::npos) << s;
  EXPECT_EQ(dialog.shown.size(), 1u);
}

}  // namespace
}  // namespace kivra::engine

namespace kivra::engine {
namespace {

TEST_F(ReporterTest, BackgroundThreadReportsWaitForTheInterfaceThread) {
  // Joining first means the report is complete before the checks. It is counted at once, but its
  // dialog is held for the thread that calls show_pending.
  std::thread([this] { reporter.simple_plain(110010, false); }).join();
  EXPECT_TRUE(dialog.shown.empty());
  EXPECT_EQ(reporter.report_count(), 1u);
  reporter.show_pending();
  ASSERT_EQ(dialog.shown.size(), 1u);
  EXPECT_EQ(dialog.shown[0].number, 110010);
  // The first call emptied the queue, so a second must not show the report again.
  reporter.show_pending();
  EXPECT_EQ(dialog.shown.size(), 1u);
}

}  // namespace
}  // namespace kivra::engine
