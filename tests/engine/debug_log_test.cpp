/*
 * Writes logs into a temporary folder and compares the bytes on disk with the return values, the
 * running byte total and the warnings raised. The fixture injects a fixed time and collects
 * warnings in a vector, so the header and the number of warnings are exactly predictable. Log text
 * is CP932 and is converted to UTF-8 before it is compared with literals.
 */
#include "engine/debug_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/cp932.h"
#include "temp_folder.h"

namespace kivra::engine {
namespace {

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// tm_year counts from 1900 and tm_mon from 0, so these fields give the 26/01/09 08:05:03 of the
// expected header.
std::tm fixed_time() {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 9;
  t.tm_hour = 8;
  t.tm_min = 5;
  t.tm_sec = 3;
  return t;
}

// Members are built in this order, and log needs the folder's path and the warnings vector.
struct DebugLogTest : ::testing::Test {
  test::TempFolder folder;
  std::vector<std::string> warnings;
  DebugLog log{folder.path(), [this](const std::string& t) { warnings.push_back(t); }, fixed_time};
};

TEST_F(DebugLogTest, FirstAppendTruncatesAndWritesTheHeaderOnce) {
  std::ofstream(folder.path() / "debuglog.txt") << "old run\n";
  const std::vector<ReportArg> a{std::int64_t{5}};
  log.append("debuglog.txt", true, "x=%d", a);
  // Truncation is asked for again, but it applies to the first append only, or "x=5" would be
  // lost.
  log.append("debuglog.txt", true, "second", {});
  std::string rule = "//" + std::string(76, '-') + "\n";
  EXPECT_EQ(cp932::to_utf8_lossy(read_all(folder.path() / "debuglog.txt")),
            rule + "//■26/01/09 time=08:05:03\n" + rule + "x=5\nsecond\n");
}

TEST_F(DebugLogTest, WithoutTruncateTheOldContentStays) {
  std::ofstream(folder.path() / "debuglog.txt") << "old run\n";
  log.append("debuglog.txt", false, "new", {});
  // rfind with position 0 is a prefix test: the header must follow the old text directly.
  EXPECT_EQ(read_all(folder.path() / "debuglog.txt").rfind("old run\n//", 0), 0u);
}

TEST_F(DebugLogTest, SizeWarningIsShownOnceAndAgainAfterTheLogIsDeleted) {
  std::string big(1024 * 1024, 'a');  // 1 MB per line
  const std::vector<ReportArg> a{big};
  // Each line is 1,048,577 bytes with its newline, so the tenth passes 10 MB and the last two must
  // not warn again.
  for (int i = 0; i < 12; ++i) log.append("debuglog.txt", false, "%s", a);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(cp932::to_utf8_lossy(warnings[0]).find("log が 10MB を超えました。"), std::string::npos);
  EXPECT_NE(cp932::to_utf8_lossy(warnings[0]).find("debuglog.txt を削除"), std::string::npos);
  // The warning is in the log too.
  EXPECT_NE(cp932::to_utf8_lossy(read_all(folder.path() / "debuglog.txt")).find("10MB"), std::string::npos);

  EXPECT_TRUE(log.remove("debuglog.txt"));
  EXPECT_EQ(log.total_bytes(), 0);
  for (int i = 0; i < 9; ++i) log.append("debuglog.txt", false, "%s", a);
  EXPECT_EQ(warnings.size(), 1u);  // 9 MB: not yet
  // The first of these three lines is the tenth since the removal.
  for (int i = 0; i < 3; ++i) log.append("debuglog.txt", false, "%s", a);
  EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(DebugLogTest, NamesLeadingOutsideTheGameFolderAreRefused) {
  for (const char* name : {"../escape.txt", "/tmp/abs.txt", "c:\\x.txt", "a\\..\\..\\x.txt", ""})
    EXPECT_EQ(log.append(name, false, "x", {}), 0u) << name;
  // Going up is allowed as long as the result stays inside: this resolves to ok.txt, and sub need
  // not exist.
  EXPECT_GT(log.append("sub\\..\\ok.txt", false, "x", {}), 0u);
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "ok.txt"));
}

TEST_F(DebugLogTest, AnUnopenableLogIsSkippedSilently) {
  // A directory under the log's name makes the open fail.
  std::filesystem::create_directories(folder.path() / "dir.txt");
  EXPECT_EQ(log.append("dir.txt", false, "x", {}), 0u);
  EXPECT_EQ(log.total_bytes(), 0);
}

}  // namespace
}  // namespace kivra::engine
