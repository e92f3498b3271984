// Installs this build with `cmake --install` into a temporary prefix and uses
// what landed there the way a player, a game author or a packager does: the
// programs in bin/ run from the prefix alone, and share/doc/kivra/ holds the
// README and a licence notice for every library the programs link.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/engine/temp_folder.h"

namespace kivra::install {
namespace {

using e2e::ProgramResult;
using e2e::run_shell;
using e2e::shell_quote;

// The engine and the tools users run; build-time generators stay out.
const std::vector<std::string> kPrograms = {"kivra",  "kvbundle", "kvasm",    "kvdis",  "kvpack",
                                            "kvkcg", "kvframes", "kvsounds", "kvmovie"};
const std::vector<std::string> kBuildOnly = {"catalog_codegen"};

// The name the notice file gives each linked library, by the start of its
// file name; an empty name is a library the notice need not list.
struct NoticeName {
  const char* soname_start;
  const char* notice;
};
constexpr NoticeName kNoticeNames[] = {
    {"libSDL2", "SDL2"},          {"libfreetype", "FreeType"},   {"libfontconfig", "fontconfig"},
    {"libpng", "libpng"},         {"libjpeg", "libjpeg-turbo"},  {"libwebp", "libwebp"},
    {"libz.", "zlib"},            {"libsnappy", "Snappy"},       {"libogg", "libogg"},
    {"libvorbisfile", "libvorbisfile"}, {"libvorbisenc", "libvorbisenc"}, {"libvorbis.", "libvorbis"},
    {"libtheora", "libtheora"},   {"libav", "FFmpeg"},           {"libsw", "FFmpeg"},
    {"libEGL", "libEGL"},         {"libstdc++", "libstdc++"},    {"libgcc_s", "libgcc_s"},
    // The C library itself, and the sanitizer runtimes of test builds.
    {"libc.", ""},                {"libm.", ""},                 {"libasan", ""},
    {"libubsan", ""},
};

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The dynamic section lines of an ELF file whose tag is `tag` (NEEDED, RPATH, RUNPATH).
std::vector<std::string> dynamic_entries(const std::filesystem::path& file, const std::string& tag) {
  const ProgramResult r = run_shell("readelf -d " + shell_quote(file.string()));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::vector<std::string> values;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("(" + tag + ")") == std::string::npos) continue;
    const auto open = line.find('[');
    const auto close = line.rfind(']');
    if (open != std::string::npos && close > open) values.push_back(line.substr(open + 1, close - open - 1));
  }
  return values;
}

class Installed : public ::testing::Test {
protected:
  void SetUp() override {
    const ProgramResult r = run_shell(shell_quote(KIVRA_CMAKE_COMMAND) + " --install " +
                                      shell_quote(KIVRA_BINARY_DIR) + " --prefix " + shell_quote(prefix().string()));
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }
  std::filesystem::path prefix() const { return root_.path() / "prefix"; }
  std::filesystem::path program(const std::string& name) const { return prefix() / "bin" / name; }
  std::filesystem::path doc(const std::string& name) const { return prefix() / "share/doc/kivra" / name; }
  std::string run(const std::string& name, const std::string& args) const {
    return shell_quote(program(name).string()) + " " + args;
  }

  engine::test::TempFolder root_;
};

TEST_F(Installed, BinHoldsTheEngineAndTheToolsAndEachRunsFromThePrefix) {
  for (const auto& name : kPrograms) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(std::filesystem::is_regular_file(program(name)));
    // Without arguments each tool prints its usage, and the engine does for
    // --help (with no folder it would look for a game beside itself): a
    // clean exit with a message, not a loader error (127) or a signal.
    const ProgramResult r = run_shell(run(name, name == "kivra" ? "--help" : ""));
    EXPECT_GE(r.exit_code, 0) << r.output;
    EXPECT_LE(r.exit_code, 2) << r.output;
    std::string lower = r.output;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_NE(lower.find("usage"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("error while loading shared libraries"), std::string::npos) << r.output;
  }
  for (const auto& name : kBuildOnly) EXPECT_FALSE(std::filesystem::exists(program(name))) << name;
}

TEST_F(Installed, ProgramsCarryNoSearchPathsAndFindEveryLibrary) {
  for (const auto& name : kPrograms) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(dynamic_entries(program(name), "RPATH").empty());
    EXPECT_TRUE(dynamic_entries(program(name), "RUNPATH").empty());
    const ProgramResult ldd = run_shell("ldd " + shell_quote(program(name).string()));
    EXPECT_EQ(ldd.exit_code, 0) << ldd.output;
    EXPECT_EQ(ldd.output.find("not found"), std::string::npos) << ldd.output;
    EXPECT_EQ(ldd.output.find(KIVRA_BINARY_DIR), std::string::npos) << ldd.output;
  }
}

TEST_F(Installed, DocsHoldTheReadmeAndANoticeForEveryLinkedLibrary) {
  EXPECT_EQ(read_text(doc("README.md")), read_text(std::filesystem::path(KIVRA_SOURCE_DIR) / "README.md"));
  EXPECT_EQ(read_text(doc("kvasm-format.md")),
            read_text(std::filesystem::path(KIVRA_SOURCE_DIR) / "tools/kvasm/FORMAT.md"));
  const std::string notices = read_text(doc("copyright"));
  ASSERT_FALSE(notices.empty());
  std::set<std::string> needed;
  for (const auto& name : kPrograms)
    for (const auto& soname : dynamic_entries(program(name), "NEEDED")) needed.insert(soname);
  ASSERT_FALSE(needed.empty());
  for (const auto& soname : needed) {
    const NoticeName* known = nullptr;
    for (const auto& n : kNoticeNames)
      if (soname.rfind(n.soname_start, 0) == 0) known = &n;
    ASSERT_NE(known, nullptr) << soname << " is linked: add its licence to cmake/licence-notices.txt "
                              << "and its name to this test's table";
    if (*known->notice) {
      EXPECT_NE(notices.find(known->notice), std::string::npos)
          << soname << " is linked, but the notice does not name " << known->notice;
    }
  }
}

TEST_F(Installed, TheInstalledEngineRunsAGameTheInstalledAssemblerBuilt) {
  const auto source = root_.path() / "src" / "main.kvs";
  std::filesystem::create_directories(source.parent_path());
  std::ofstream(source) << R"(.config width=128 height=96
.var answer int
.label SYSTEM_START
answer = 6 * 7
loop
  wait frames=1
end
)";
  const auto game = root_.path() / "game";
  ProgramResult r = run_shell(run("kvasm", shell_quote(source.parent_path().string()) + " -o " + shell_quote(game.string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;

  const auto dump = root_.path() / "variables.json";
  const auto shot = root_.path() / "shot.png";
  r = run_shell(run("kivra", "--headless --frames 2 --set lock_folder=" + shell_quote(root_.path().string()) +
                                 " --dump-variables=" + shell_quote(dump.string()) + " --screenshot " +
                                 shell_quote(shot.string()) + " " + shell_quote(game.string())));
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(read_text(dump).find(R"("number":1000,"type":"integer","dimensions":[],"values":[42])"),
            std::string::npos)
      << read_text(dump);
  EXPECT_EQ(read_text(shot).substr(0, 8), "\x89PNG\r\n\x1a\n");

  r = run_shell(run("kivra", "--version"));
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(KIVRA_VERSION), std::string::npos) << r.output;
}

}  // namespace
}  // namespace kivra::install
