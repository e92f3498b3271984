// The file command as scripts use it: save, folders, copy, delete, open,
// run and preload, in one machine per case over a temporary game folder.
#include "files/file_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "graphics/writers/image_encoders.h"
#include "test_pictures.h"
#include "tests/support/script_harness.h"

namespace kivra::files {
namespace {

namespace fs = std::filesystem;
using writers::testing::gradient;
using writers::testing::read_file;

// Runs the file command in a real script machine and checks what it leaves on disk, what it asks
// of the launcher and which messages it raises. The harness builds a temporary tree with the game
// folder and an outside folder side by side, then installs the command with callbacks that only
// record into the harness's own vectors. A test sets up files and harness fields first, calls
// run() to append one command and play a frame, and then reads the recorded state. Since the steps
// of one command share its arguments, several tests combine steps to show which one runs first and
// what a failure cancels.
class RecordingLauncher final : public ProgramLauncher {
public:
  std::optional<int> start(const LaunchPlan& plan) override {
    // Recorded before the failure check, so an attempt that fails still shows up in the list.
    started.push_back(plan);
    if (fail) return std::nullopt;
    // The plan is already in the list here, so the first start returns 101 and the second 102. A
    // waited pid therefore tells which start it belongs to.
    return 100 + static_cast<int>(started.size());
  }
  void wait(int pid) override { waited.push_back(pid); }
  std::vector<LaunchPlan> started;
  std::vector<int> waited;
  bool fail = false;
};

// A text as a kvasm literal ("\" and quotes escaped).
std::string literal(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The file command installed over a game folder of its own, with a layer
// finder that hands out one picture (any name but "missing") and records
// what it was asked for. Message boxes land in ScriptHarness::boxes.
struct FileHarness : kivra::testing::ScriptHarness {
  writers::testing::TempFolder tmp;
  fs::path game = tmp.path / "game";
  fs::path outside = tmp.path / "outside";
  platform::ConfinedFolders folders{game.string()};
  FileCommandContext ctx{folders};
  RecordingLauncher launcher;
  writers::testing::Picture picture = gradient(3, 2, false);
  std::vector<std::string> logs, layer_names;
  std::vector<std::pair<int, std::string>> preloads;
  bool preload_setting = true;

  FileHarness() {
    fs::create_directories(game / "save");
    fs::create_directories(outside);
    ctx.launcher = &launcher;
    ctx.show_message = [this](std::string_view t) { boxes.emplace_back(t); };
    ctx.log = [this](std::string_view t) { logs.emplace_back(t); };
    ctx.preload_enabled = [this] { return preload_setting; };
    ctx.request_preload = [this](int category, std::string_view name) {
      preloads.emplace_back(category, std::string(name));
      return true;
    };
    ctx.find_layer = [this](std::string_view name, std::optional<std::int64_t> number) {
      std::string full(name);
      if (number) full += "." + std::to_string(*number);
      layer_names.push_back(full);
      LayerImage out;
      out.path = "W0/" + full;
      if (full == "missing") return out;
      out.found = LayerImage::Found::yes;
      out.image = picture.view();
      return out;
    };
    install_file_commands(vm, ctx);
  }

  // Runs the source (SYSTEM_START at its top, `quit` at its end) for a frame.
  void run(const std::string& source) {
    ASSERT_TRUE(start(source + "\nquit\n"));
    frames(1);
  }
};

TEST(FileCommand, SavesAJpegWithItsExtensionAndTheCopySeesTheSavedName) {
  FileHarness h;
  h.picture = gradient(32, 16, false);
  h.run(R"(file_command path="Save/Shot" layer="pic" jpeg=1 copy=1 destination="save/copy.jpg")");
  auto saved = read_file(h.game / "save" / "shot.jpg");
  auto decoded = writers::testing::decode_jpeg(saved);
  ASSERT_TRUE(decoded.ok);
  EXPECT_EQ(decoded.width, 32);
  // Quality 90 when none is given: the same bytes the encoder makes at 90.
  EXPECT_EQ(saved, writers::encode_jpeg(h.picture.view(), 90).bytes);
  EXPECT_EQ(read_file(h.game / "save" / "copy.jpg"), saved);
  EXPECT_EQ(h.layer_names, std::vector<std::string>{"pic"});
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(FileCommand, ExtensionAlreadyThereIsKeptAndTheLayerNumberJoinsTheName) {
  FileHarness h;
  h.run(R"(file_command path="Save/Shot.PNG" layer="pic" layer_number=7 png=1 quality=12)");
  EXPECT_TRUE(fs::exists(h.game / "save" / "shot.png"));
  EXPECT_FALSE(fs::exists(h.game / "save" / "shot.png.png"));
  auto d = writers::testing::decode_png(read_file(h.game / "save" / "shot.png"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(writers::testing::max_difference(h.picture, d, false), 0);
  EXPECT_EQ(h.layer_names, std::vector<std::string>{"pic.7"});
}

TEST(FileCommand, TheFormatArgumentsPickTheWriter) {
  struct Case {
    const char* formats;
    const char* file;
  } cases[] = {
      {"", "shot.png"},
      {"bmp=2", "shot.png"},
      {"bmp=1", "shot.bmp"},
      {"bmp=1 webp=1", "shot.webp"},
      {"bmp=1 jpeg=1", "shot.jpg"},
  };
  for (const auto& c : cases) {
    FileHarness h;
    h.run(std::string(R"(file_command path="shot" layer="pic" )") + c.formats);
    EXPECT_TRUE(fs::exists(h.game / c.file)) << c.file;
    int files = 0;
    for (const auto& e : fs::directory_iterator(h.game)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << c.file;
  }
}

TEST(FileCommand, BmpOfASmallLayerIsTheEncodersFile) {
  FileHarness h;
  h.run(R"(file_command path="small" layer="pic" bmp=1)");
  auto bytes = read_file(h.game / "small.bmp");
  EXPECT_EQ(bytes.size(), 78u);
  EXPECT_EQ(bytes, writers::encode_bmp(h.picture.view()).bytes);
}

TEST(FileCommand, TheScriptsTextKeepsItsOwnSpelling) {
  FileHarness h;
  h.run(R"(
.var where text
where = "Save/Shot"
file_command path=where layer="pic"
)");
  EXPECT_TRUE(fs::exists(h.game / "save" / "shot.png"));
  EXPECT_EQ(h.t("where"), "Save/Shot");
}

TEST(FileCommand, MissingLayerIsReportedWithTheCommandAndPathAndNothingFollows) {
  FileHarness h;
  h.run(R"(file_command path="x" layer="missing" folder="made" make_folder=1)");
  ASSERT_EQ(h.numbers(), std::vector<int>{kMsgLayerNotFound});
  ASSERT_EQ(h.reporter.requests[0].args.size(), 2u);
  EXPECT_EQ(std::get<std::string>(h.reporter.requests[0].args[0]), "file_command");
  EXPECT_EQ(std::get<std::string>(h.reporter.requests[0].args[1]), "W0/missing");
  EXPECT_FALSE(fs::exists(h.game / "made"));
}

TEST(FileCommand, AFileThatCannotBeCreatedShowsTheBoxAndSkipsTheLaterSteps) {
  FileHarness h;
  h.run(R"(file_command path="no/such/shot" layer="pic" folder="made" make_folder=1 open=1)");
  EXPECT_EQ(h.boxes, std::vector<std::string>{"[SavePNG] File Create Error.\r\n\r\nno\\such\\shot.png"});
  EXPECT_FALSE(fs::exists(h.game / "made"));
  EXPECT_TRUE(h.launcher.started.empty());
}

TEST(FileCommand, FolderPathIsCreatedLevelByLevel) {
  FileHarness h;
  h.run(R"(file_command folder="A/b\\c" make_folder=1)");
  EXPECT_TRUE(fs::is_directory(h.game / "a" / "b" / "c"));
  EXPECT_TRUE(h.logs.empty());
}

TEST(FileCommand, AnAbsoluteFolderPathIntoTheSaveFolderIsCreated) {
  FileHarness h;
  fs::path save = h.tmp.path / "Save Data";
  fs::create_directories(save);
  h.folders.allow(save.string());
  // As scripts pass it: lower-cased, with "\" separators.
  std::string text_form = (save / "Sub" / "deeper").string();
  for (char& c : text_form) c = c == '/' ? '\\' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  h.run("file_command folder=" + literal(text_form) + " make_folder=1");
  EXPECT_TRUE(fs::is_directory(save / "sub" / "deeper"));
  EXPECT_TRUE(h.logs.empty()) << h.logs[0];
}

TEST(FileCommand, DeleteRemovesTheFileAndTheFolderOnlyWhenEmpty) {
  FileHarness h;
  fs::create_directories(h.game / "old");
  std::ofstream(h.game / "old" / "a.dat") << "a";
  std::ofstream(h.game / "old" / "b.dat") << "b";
  h.run(R"(file_command path="old/a.dat" folder="old" delete=1)");
  EXPECT_FALSE(fs::exists(h.game / "old" / "a.dat"));
  EXPECT_TRUE(fs::exists(h.game / "old" / "b.dat"));

  FileHarness again;
  fs::create_directories(again.game / "old");
  std::ofstream(again.game / "old" / "b.dat") << "b";
  again.run(R"(file_command path="old\\b.dat" folder="old\\" delete=1)");
  EXPECT_FALSE(fs::exists(again.game / "old"));
}

TEST(FileCommand, StepsThatLeaveTheGameFolderAreRefused) {
  struct Case {
    const char* what;
    const char* source;
    const char* victim;  // a file in the outside folder that must stay as it is
  } cases[] = {
      {"save", R"(file_command path="..\\outside\\v" layer="pic")", "v.png"},
      {"delete", R"(file_command path="..\\outside\\v.png" delete=1)", "v.png"},
      {"copy", R"(file_command path="save\\..\\in.txt" destination="../outside/v.png" copy=1)", "v.png"},
      {"folder", R"(file_command folder="..\\outside\\new" make_folder=1)", "v.png"},
  };
  for (const auto& c : cases) {
    FileHarness h;
    std::ofstream(h.outside / "v.png") << "keep";
    std::ofstream(h.game / "in.txt") << "in";
    h.run(c.source);
    EXPECT_EQ(read_file(h.outside / c.victim), std::vector<std::uint8_t>({'k', 'e', 'e', 'p'})) << c.what;
    EXPECT_FALSE(fs::exists(h.outside / "new")) << c.what;
    EXPECT_FALSE(fs::exists(h.outside / "v.png.png")) << c.what;
    ASSERT_EQ(h.logs.size(), 1u) << c.what;
    EXPECT_NE(h.logs[0].find("refused"), std::string::npos) << h.logs[0];
  }
}

TEST(FileCommand, PreloadTakesCategoriesOneToFourBeforeTheExtension) {
  struct Case {
    std::int64_t value;
    bool setting;
    int category;  // -1: no request
  } cases[] = {{1, true, 0}, {4, true, 3}, {0, true, -1}, {5, true, -1},
               {-1, true, -1}, {2, false, -1}};
  for (const auto& c : cases) {
    FileHarness h;
    h.preload_setting = c.setting;
    h.run(R"(file_command path="BG/Room" preload=)" + std::to_string(c.value) + R"( layer="pic")");
    if (c.category < 0) {
      EXPECT_TRUE(h.preloads.empty()) << c.value;
    } else {
      ASSERT_EQ(h.preloads.size(), 1u) << c.value;
      EXPECT_EQ(h.preloads[0], (std::pair<int, std::string>{c.category, "bg\\room"}));
    }
  }
}

TEST(FileCommand, OpenAndRunStartAnArgumentVectorAndOnlyRunWaits) {
  FileHarness h;
  std::ofstream(h.game / "tool") << "#!/bin/sh\n";
  fs::permissions(h.game / "tool", fs::perms::owner_all);
  h.run(R"(
file_command path="Tool" run_wait=1 parameters="-x \"a b\""
file_command path="readme.txt" open=1 run_wait=1
file_command path="http://example.org/Page" open=1
file_command path="" open=1
)");
  ASSERT_EQ(h.launcher.started.size(), 3u);
  EXPECT_EQ(h.launcher.started[0], (LaunchPlan{(h.game / "tool").string(), {"-x", "a b"}}));
  EXPECT_EQ(h.launcher.started[1], (LaunchPlan{"xdg-open", {(h.game / "readme.txt").string()}}));
  // The path text was lower-cased like every path of the command.
  EXPECT_EQ(h.launcher.started[2], (LaunchPlan{"xdg-open", {"http://example.org/page"}}));
  EXPECT_EQ(h.launcher.waited, std::vector<int>{101});
}

TEST(FileCommand, AProgramThatDoesNotStartIsNotWaitedFor) {
  FileHarness h;
  h.launcher.fail = true;
  h.run(R"(file_command path="x.txt" run_wait=1)");
  EXPECT_EQ(h.launcher.started.size(), 1u);
  EXPECT_TRUE(h.launcher.waited.empty());
  EXPECT_TRUE(h.reporter.requests.empty());
}

}  // namespace
}  // namespace kivra::files
