// The demo as `make demo` builds it with our tools (scripts/run-demo):
// loose files, the shipped pack (beside the game folder's settings or in its
// pac subfolder) and the one-file program run the same game
// and give the same variables and the same picture.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/engine/temp_folder.h"

namespace kivra::e2e {
namespace {

std::string read_text(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The value list of one variable in a --dump-variables file.
std::string values_of(const std::string& dump, int number) {
  const std::string key = "{\"number\":" + std::to_string(number) + ",";
  const auto at = dump.find(key);
  if (at == std::string::npos) return {};
  const auto from = dump.find("\"values\":[", at);
  const auto to = dump.find("]}", from);
  return from == std::string::npos || to == std::string::npos ? std::string() : dump.substr(from + 10, to - from - 10);
}

TEST(Demo, LooseFilesPackAndOneFileProgramRunTheSameGame) {
  engine::test::TempFolder work;
  const auto dir = work.path();
  ProgramResult prepared = run_shell("KIVRA_BUILD=" + shell_quote(KIVRA_BINARY_DIR) + " " +
                                     source_file("scripts/run-demo") + " --prepare " + shell_quote(dir.string()));
  ASSERT_EQ(prepared.exit_code, 0) << prepared.output;

  // The shipped pack in a `pac` subfolder (any letter case) is found too.
  std::filesystem::create_directories(dir / "pac" / "Pac");
  std::filesystem::copy_file(dir / "game" / "demo.kpf", dir / "pac" / "Pac" / "DEMO.KPF");
  std::filesystem::copy_file(dir / "game" / "kvcfg.dat", dir / "pac" / "kvcfg.dat");

  struct Form {
    const char* name;
    std::string program, folder;
  };
  const Form forms[] = {
      {"loose", built("kivra"), shell_quote((dir / "loose").string())},
      {"game", built("kivra"), shell_quote((dir / "game").string())},
      {"pac", built("kivra"), shell_quote((dir / "pac").string())},
      // The one-file game finds its data in itself; its folder holds only kvcfg.dat.
      {"bundle", shell_quote((dir / "bundle" / "demo").string()), ""},
  };
  std::string first_dump;
  Picture first_shot;
  for (const Form& f : forms) {
    const auto shot = dir / (std::string(f.name) + ".png");
    const auto dump = dir / (std::string(f.name) + ".json");
    const std::string where = f.folder.empty() ? "cd " + shell_quote((dir / "bundle").string()) + " && " : "";
    ProgramResult r = run_shell(where + f.program + " --headless --fake-clock --frames 80 --set lock_folder=" +
                                shell_quote(dir.string()) + " --screenshot " + shell_quote(shot.string()) +
                                " --dump-variables=" + shell_quote(dump.string()) + " " + f.folder);
    ASSERT_EQ(r.exit_code, 0) << f.name << "\n" << r.output;
    const std::string text = read_text(dump);
    const Picture picture = read_png(shot);
    ASSERT_EQ(picture.width, 640) << f.name;
    ASSERT_EQ(picture.height, 480) << f.name;
    // Scene 1 doubled 10, scene 3 summed the table's scores and kept the best row.
    EXPECT_EQ(values_of(text, 1005), "20") << f.name;
    EXPECT_EQ(values_of(text, 1009), "70") << f.name;
    EXPECT_EQ(values_of(text, 1011), "\"beta\"") << f.name;
    // Scene 4 saved the total and a layer's image and loaded both back.
    EXPECT_EQ(values_of(text, 1014), "70") << f.name;
    EXPECT_EQ(values_of(text, 1016), "1") << f.name;
    // Scene 2: the sky's top row and both opaque cards whole on screen.
    EXPECT_EQ(picture.at(0, 0), (Rgb{40, 50, 220})) << f.name;
    EXPECT_EQ(picture.count(Rgb{220, 60, 50}), 120u * 120u) << f.name;
    EXPECT_EQ(picture.count(Rgb{240, 200, 40}), 64u * 64u) << f.name;
    if (first_dump.empty()) {
      first_dump = text;
      first_shot = picture;
    } else {
      EXPECT_EQ(text, first_dump) << f.name;
      EXPECT_TRUE(picture.pixels == first_shot.pixels) << f.name;
    }
  }
}

}  // namespace
}  // namespace kivra::e2e
