// A goto or call to a written-out label that no source defines is a warning
// naming the file and line of the use; labels defined anywhere in the
// assembly (before, after, in another file) and computed targets are not.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tools/kvasm/assembler.h"

namespace kivra::kvasm {
namespace {

std::vector<std::string> warnings_of(const std::vector<SourceFile>& sources) {
  std::vector<std::string> out;
  for (const AssembleWarning& w : assemble(sources).warnings) out.push_back(w.text());
  return out;
}

struct Case {
  const char* name;
  std::vector<SourceFile> sources;
  std::vector<std::string> expected;
};

TEST(LabelWarnings, UndefinedWrittenOutLabelsAreNamedWithFileAndLine) {
  const Case cases[] = {
      {"call to a missing label",
       {{"a.kvs", ".label SYSTEM_START\nwait\ncall NOWHERE\n"}},
       {"a.kvs:3: warning: call to undefined label 'NOWHERE'"}},
      {"goto to a missing label",
       {{"a.kvs", ".label SYSTEM_START\ngoto AWAY\n"}},
       {"a.kvs:2: warning: jump to undefined label 'AWAY'"}},
      {"quoted names, parameters and Japanese names",
       {{"a.kvs", ".label SYSTEM_START\ncall \"名前\", 1, \"x\"\n.label \"ある\"\ncall \"ある\"\n"}},
       {"a.kvs:2: warning: call to undefined label '名前'"}},
      {"the jump and call instructions", 
       {{"a.kvs", ".label SYSTEM_START\njump label=\"J\"\n#43 #0=\"K\" #1=2\n"}},
       {"a.kvs:2: warning: jump to undefined label 'J'", "a.kvs:3: warning: call to undefined label 'K'"}},
      {"names are matched exactly (letter case counts)",
       {{"a.kvs", ".label SYSTEM_START\n.label Menu\ncall menu\n"}},
       {"a.kvs:3: warning: call to undefined label 'menu'"}},
      {"every use is reported, in source order, across files",
       {{"a.kvs", ".label SYSTEM_START\ncall X\n"}, {"b.kvs", "wait\n\ngoto X\nif 1\n  call Y\nend\n"}},
       {"a.kvs:2: warning: call to undefined label 'X'", "b.kvs:3: warning: jump to undefined label 'X'",
        "b.kvs:5: warning: call to undefined label 'Y'"}},
      {"the source line, not a .line number",
       {{"a.kvs", ".label SYSTEM_START\n.line 500\ncall GONE\n"}},
       {"a.kvs:3: warning: call to undefined label 'GONE'"}},
      {"defined later, earlier or in another file", 
       {{"a.kvs", ".label SYSTEM_START\ncall LATER\ngoto OTHER\ncall SYSTEM_START\n.label LATER\nreturn\n"},
        {"b.kvs", ".label OTHER\njump label=\"LATER\"\n"}},
       {}},
      {"computed targets are the engine's business",
       {{"a.kvs", ".var t text\n.label SYSTEM_START\ncall (\"NOWHERE\")\ngoto (t)\njump label=t\ncall (t + \"x\")\n"}},
       {}},
  };
  for (const Case& c : cases) EXPECT_EQ(warnings_of(c.sources), c.expected) << c.name;
}

TEST(LabelWarnings, TheUndefinedCallIsStillAssembledAsWritten) {
  // A warning, not an error: the game is built and fails only if it gets there.
  const Game game = assemble({{"a.kvs", ".label SYSTEM_START\ncall NOWHERE\n"}});
  ASSERT_EQ(game.warnings.size(), 1u);
  EXPECT_EQ(game.bodies.at(0).instructions.size(), 1u);
}

// The real program: warnings on stderr; --werror turns them into a failed
// run that writes nothing.
class KvasmWarnings : public testing::Test {
protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kvasm-warnings-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "src");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void write(const char* name, const char* text) { std::ofstream(dir_ / "src" / name) << text; }
  e2e::ProgramResult kvasm(const std::string& extra) {
    return e2e::run_shell(e2e::built("kvasm") + " " + e2e::shell_quote((dir_ / "src").string()) + " -o " +
                          e2e::shell_quote((dir_ / "game").string()) + extra);
  }
  bool written() const { return std::filesystem::exists(dir_ / "game" / "kvbin" / "kvl.kbn"); }
  std::filesystem::path dir_;
};

TEST_F(KvasmWarnings, WarningsAreShownAndWerrorFailsTheRun) {
  write("main.kvs", ".label SYSTEM_START\nwait\ncall NOWHERE\n");
  write("more.kvs", "goto SYSTEM_START\n");
  const e2e::ProgramResult plain = kvasm("");
  EXPECT_EQ(plain.exit_code, 0) << plain.output;
  EXPECT_NE(plain.output.find("main.kvs:3: warning: call to undefined label 'NOWHERE'"), std::string::npos)
      << plain.output;
  EXPECT_TRUE(written());

  std::filesystem::remove_all(dir_ / "game");
  const e2e::ProgramResult strict = kvasm(" --werror");
  EXPECT_EQ(strict.exit_code, 1) << strict.output;
  EXPECT_NE(strict.output.find("main.kvs:3: warning: call to undefined label 'NOWHERE'"), std::string::npos)
      << strict.output;
  EXPECT_FALSE(written());
}

TEST_F(KvasmWarnings, WerrorPassesACleanAssembly) {
  write("main.kvs", ".label SYSTEM_START\ncall SUB\n.label SUB\nreturn\n");
  const e2e::ProgramResult r = kvasm(" --werror");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  EXPECT_TRUE(written());
}

TEST(KvasmUsage, NamesWerror) {
  const e2e::ProgramResult r = e2e::run_shell(e2e::built("kvasm") + " --help");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.output.find("--werror"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace kivra::kvasm
