#include "platform/process.h"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "tests/platform/temp_folder.h"

namespace kivra::platform {
namespace {

using testing::TempFolder;

// Looks every 10 ms, up to 500 times, so about 5 s before giving up. It sees only that the file
// exists, not that its contents are complete.
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(UserDirs, DocumentsLineIsReadAndExpanded) {
  struct Case {
    std::string text;
    std::optional<std::string> documents;
  } cases[] = {
      {"XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", "/home/p/Docs"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"$HOME/文書\"\n", "/home/p/文書"},
      {"XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/srv/docs"},
      {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", std::nullopt},  // disabled
      {"XDG_DOCUMENTS_DIR=$HOME/unquoted\n", std::nullopt},
      {"XDG_DOCUMENTS_DIR=\"relative\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(documents_from_user_dirs(c.text, "/home/p"), c.documents) << c.text;
}

// At file scope because lookup receives nothing but a name. The pointers it returns last only
// until the map is assigned again.
std::map<std::string, std::string> fake_env;
const char* lookup(const char* name) {
  auto it = fake_env.find(name);
  return it == fake_env.end() ? nullptr : it->second.c_str();
}

TEST(SpecialFolders, FollowXdgRulesWithHomeFallbacks) {
  fake_env = {{"HOME", "/home/p/"}};
  SpecialFolders f = special_folders_from(lookup, "");
  EXPECT_EQ(f.home, "/home/p");
  EXPECT_EQ(f.data_home, "/home/p/.local/share");
  EXPECT_EQ(f.config_home, "/home/p/.config");
  EXPECT_EQ(f.documents, "/home/p/Documents");
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the name open.
  EXPECT_EQ(f.runtime_dir.rfind("/tmp/kivra-", 0), 0u);

  fake_env = {{"HOME", "/home/p"}, {"XDG_DATA_HOME", "/d"}, {"XDG_CONFIG_HOME", "relative/ignored"},
              {"XDG_RUNTIME_DIR", "/run/user/7"}};
  f = special_folders_from(lookup, "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  EXPECT_EQ(f.data_home, "/d");
  // A relative XDG_CONFIG_HOME is ignored, and the default under HOME applies.
  EXPECT_EQ(f.config_home, "/home/p/.config");
  EXPECT_EQ(f.documents, "/home/p/Docs");
  EXPECT_EQ(f.runtime_dir, "/run/user/7");
}

TEST(PosixProcess, StartsProgramsWithArgumentsTakenLiterally) {
  TempFolder dir;
  dir.put("in.txt", "payload");
  PosixProcess process;
  // Spaces, quotes and shell syntax reach the program as they are.
  const std::string target = "out $(touch pwned); \"x\".txt";
  auto pid = process.start("cp", {"in.txt", target}, dir.path());
  ASSERT_TRUE(pid);
  ASSERT_TRUE(wait_for_file(dir / target));
  // cp creates the file before filling it, so its appearance doesn't yet mean the payload is in.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(dir.get(target), "payload");
  // A shell would have run the touch and made pwned, so both the start folder and the tests' own
  // are checked.
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  EXPECT_FALSE(std::filesystem::exists("pwned"));

  EXPECT_FALSE(process.start("/nonexistent/program", {}));
  EXPECT_FALSE(process.start("", {}));
}

TEST(PosixProcess, RunAndWaitGivesTheExitStatusOfAProgramRunInItsFolder) {
  TempFolder dir;
  dir.put("in.txt", "x");
  PosixProcess process;
  struct Case {
    std::vector<std::string> argv;
    int status;
  };
  for (const Case& c : {Case{{"sh", "-c", "test -f in.txt"}, 0},  // runs in the folder given
                        Case{{"sh", "-c", "exit 7"}, 7},
                        Case{{"sh", "-c", "kill -9 $$"}, -1},      // ended by a signal
                        Case{{"/nonexistent/program"}, -1},
                        Case{{}, -1}})
    EXPECT_EQ(run_and_wait(process, c.argv, dir.path()), c.status) << (c.argv.empty() ? "" : c.argv.back());
  // A wait may end early: the caller's check between polls says stop.
  auto pid = process.start("sleep", {"5"});
  ASSERT_TRUE(pid);
  int polls = 0;
  EXPECT_EQ(process.wait(*pid, [&] { return ++polls < 3; }), -1);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(process.wait(12345678), -1);  // no child of ours
}

TEST(PosixProcess, RestartStartsTheProgramPathAgain) {
  TempFolder dir;
  dir.put("in.txt", "again");
  PosixProcess process;
  // Before any override the path is the running test binary's, so this needs platform_tests
  // somewhere in that path.
  EXPECT_NE(process.program_path().find("platform_tests"), std::string::npos) << process.program_path();
  process.set_program_path("/bin/cp");
  EXPECT_EQ(process.program_path(), "/bin/cp");
  ASSERT_TRUE(process.restart({dir / "in.txt", dir / "copy.txt"}));
  ASSERT_TRUE(wait_for_file(dir / "copy.txt"));
}

TEST(PosixProcess, MachineFigures) {
  PosixProcess process;
  EXPECT_GE(process.processor_count(), 1u);
  MemoryFigures m = process.memory();
  EXPECT_GT(m.total_physical, 0u);
  EXPECT_LE(m.available_physical, m.total_physical);
}

}  // namespace
}  // namespace kivra::platform
