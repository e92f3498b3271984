// The file command as scripts use it: save, folders, copy, delete, open,
// run and preload, in one machine per case over a temporary game folder.
#include "files/file_commands.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/cp932.h"
#include "graphics/writers/image_encoders.h"
#include "test_pictures.h"
#include "tests/vm/vm_harness.h"

namespace kivra::files {
namespace {

namespace fs = std::filesystem;
using vm::testing::arg;
using vm::testing::num;
using vm::testing::Script;
using vm::testing::text;
using vm::testing::var;
using writers::testing::gradient;
using writers::testing::read_file;

class RecordingLauncher final : public ProgramLauncher {
public:
  std::optional<int> start(const LaunchPlan& plan) override {
    started.push_back(plan);
    if (fail) return std::nullopt;
    return 100 + static_cast<int>(started.size());
  }
  void wait(int pid) override { waited.push_back(pid); }
  std::vector<LaunchPlan> started;
  std::vector<int> waited;
  bool fail = false;
};

struct FileHarness : vm::testing::Harness {
  writers::testing::TempFolder tmp;
  fs::path game = tmp.path / "game";
  fs::path outside = tmp.path / "outside";
  platform::ConfinedFolders folders{game.string()};
  FileCommandContext ctx{folders};
  RecordingLauncher launcher;
  writers::testing::Picture picture = gradient(3, 2, false);
  std::vector<std::string> boxes, logs, layer_names;
  std::vector<std::pair<int, std::string>> preloads;
  bool preload_setting = true;
  Script s;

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

  // One file command with these arguments, then the script ends.
  void run(std::vector<kbn::BodyArgument> args) {
    s.cmd(vm::Command::file_command, std::move(args));
    s.stop();
    ASSERT_TRUE(start(s));
    frames(1);
  }
  static kbn::BodyArgument present(std::uint8_t n) { return arg(n, num(1)); }
};

TEST(FileCommand, SavesAJpegWithItsExtensionAndTheCopySeesTheSavedName) {
  FileHarness h;
  h.picture = gradient(32, 16, false);
  h.run({arg(file_arg::path, text("Save/Shot")), arg(file_arg::layer, text("pic")),
         arg(file_arg::jpeg, num(1)), FileHarness::present(file_arg::copy),
         arg(file_arg::destination, text("save/copy.jpg"))});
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
  h.run({arg(file_arg::path, text("Save/Shot.PNG")), arg(file_arg::layer, text("pic")),
         arg(file_arg::layer_number, num(7)), arg(file_arg::png, num(1)),
         arg(file_arg::quality, num(12))});
  EXPECT_TRUE(fs::exists(h.game / "save" / "shot.png"));
  EXPECT_FALSE(fs::exists(h.game / "save" / "shot.png.png"));
  auto d = writers::testing::decode_png(read_file(h.game / "save" / "shot.png"));
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(writers::testing::max_difference(h.picture, d, false), 0);
  EXPECT_EQ(h.layer_names, std::vector<std::string>{"pic.7"});
}

TEST(FileCommand, TheFormatArgumentsPickTheWriter) {
  struct Case {
    std::vector<std::pair<std::uint8_t, std::int64_t>> formats;
    const char* file;
  } cases[] = {
      {{}, "shot.png"},
      {{{file_arg::bmp, 2}}, "shot.png"},
      {{{file_arg::bmp, 1}}, "shot.bmp"},
      {{{file_arg::bmp, 1}, {file_arg::webp, 1}}, "shot.webp"},
      {{{file_arg::bmp, 1}, {file_arg::jpeg, 1}}, "shot.jpg"},
  };
  for (const auto& c : cases) {
    FileHarness h;
    std::vector<kbn::BodyArgument> args = {arg(file_arg::path, text("shot")),
                                           arg(file_arg::layer, text("pic"))};
    for (auto [n, v] : c.formats) args.push_back(arg(n, num(v)));
    h.run(std::move(args));
    EXPECT_TRUE(fs::exists(h.game / c.file)) << c.file;
    int files = 0;
    for (const auto& e : fs::directory_iterator(h.game)) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << c.file;
  }
}

TEST(FileCommand, BmpOfASmallLayerIsTheEncodersFile) {
  FileHarness h;
  h.run({arg(file_arg::path, text("small")), arg(file_arg::layer, text("pic")),
         arg(file_arg::bmp, num(1))});
  auto bytes = read_file(h.game / "small.bmp");
  EXPECT_EQ(bytes.size(), 78u);
  EXPECT_EQ(bytes, writers::encode_bmp(h.picture.view()).bytes);
}

TEST(FileCommand, TheScriptsTextKeepsItsOwnSpelling) {
  FileHarness h;
  h.declare(1000, vm::type_text);
  h.s.let_text(var(1000), text("Save/Shot"));
  h.run({arg(file_arg::path, var(1000)), arg(file_arg::layer, text("pic"))});
  EXPECT_TRUE(fs::exists(h.game / "save" / "shot.png"));
  EXPECT_EQ(h.t(1000), "Save/Shot");
}

TEST(FileCommand, MissingLayerIsReportedWithTheCommandAndPathAndNothingFollows) {
  FileHarness h;
  h.run({arg(file_arg::path, text("x")), arg(file_arg::layer, text("missing")),
         arg(file_arg::folder, text("made")), FileHarness::present(file_arg::create_folder)});
  ASSERT_EQ(h.numbers(), std::vector<int>{kMsgLayerNotFound});
  ASSERT_EQ(h.reporter.requests[0].args.size(), 2u);
  EXPECT_EQ(std::get<std::string>(h.reporter.requests[0].args[0]), "file_command");
  EXPECT_EQ(std::get<std::string>(h.reporter.requests[0].args[1]), "W0/missing");
  EXPECT_FALSE(fs::exists(h.game / "made"));
}

TEST(FileCommand, AFileThatCannotBeCreatedShowsTheBoxAndSkipsTheLaterSteps) {
  FileHarness h;
  h.run({arg(file_arg::path, text("no/such/shot")), arg(file_arg::layer, text("pic")),
         arg(file_arg::folder, text("made")), FileHarness::present(file_arg::create_folder),
         FileHarness::present(file_arg::open)});
  EXPECT_EQ(h.boxes, std::vector<std::string>{"[SavePNG] File Create Error.\r\n\r\nno\\such\\shot.png"});
  EXPECT_FALSE(fs::exists(h.game / "made"));
  EXPECT_TRUE(h.launcher.started.empty());
}

TEST(FileCommand, FolderPathIsCreatedLevelByLevel) {
  FileHarness h;
  h.run({arg(file_arg::folder, text("A/b\\c")), FileHarness::present(file_arg::create_folder)});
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
  h.run({arg(file_arg::folder, text(text_form)), FileHarness::present(file_arg::create_folder)});
  EXPECT_TRUE(fs::is_directory(save / "sub" / "deeper"));
  EXPECT_TRUE(h.logs.empty()) << h.logs[0];
}

TEST(FileCommand, DeleteRemovesTheFileAndTheFolderOnlyWhenEmpty) {
  FileHarness h;
  fs::create_directories(h.game / "old");
  std::ofstream(h.game / "old" / "a.dat") << "a";
  std::ofstream(h.game / "old" / "b.dat") << "b";
  h.run({arg(file_arg::path, text("old/a.dat")), arg(file_arg::folder, text("old")),
         FileHarness::present(file_arg::remove)});
  EXPECT_FALSE(fs::exists(h.game / "old" / "a.dat"));
  EXPECT_TRUE(fs::exists(h.game / "old" / "b.dat"));

  FileHarness again;
  fs::create_directories(again.game / "old");
  std::ofstream(again.game / "old" / "b.dat") << "b";
  again.run({arg(file_arg::path, text("old\\b.dat")), arg(file_arg::folder, text("old\\")),
             FileHarness::present(file_arg::remove)});
  EXPECT_FALSE(fs::exists(again.game / "old"));
}

TEST(FileCommand, StepsThatLeaveTheGameFolderAreRefused) {
  struct Case {
    const char* what;
    std::vector<kbn::BodyArgument> args;
    const char* victim;  // a file in the outside folder that must stay as it is
  };
  auto p = FileHarness::present;
  std::vector<Case> cases;
  cases.push_back({"save", {arg(file_arg::path, text("..\\outside\\v")), arg(file_arg::layer, text("pic"))}, "v.png"});
  cases.push_back({"delete", {arg(file_arg::path, text("..\\outside\\v.png")), p(file_arg::remove)}, "v.png"});
  cases.push_back({"copy", {arg(file_arg::path, text("save\\..\\in.txt")),
                            arg(file_arg::destination, text("../outside/v.png")), p(file_arg::copy)}, "v.png"});
  cases.push_back({"folder", {arg(file_arg::folder, text("..\\outside\\new")), p(file_arg::create_folder)}, "v.png"});
  for (auto& c : cases) {
    FileHarness h;
    std::ofstream(h.outside / "v.png") << "keep";
    std::ofstream(h.game / "in.txt") << "in";
    h.run(std::move(c.args));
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
    h.run({arg(file_arg::path, text("BG/Room")), arg(file_arg::preload, num(c.value)),
           arg(file_arg::layer, text("pic"))});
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
  auto p = FileHarness::present;
  h.s.cmd(vm::Command::file_command, {arg(file_arg::path, text("Tool")), p(file_arg::run_and_wait),
                                      arg(file_arg::parameters, text("-x \"a b\""))});
  h.s.cmd(vm::Command::file_command,
          {arg(file_arg::path, text("readme.txt")), p(file_arg::open), p(file_arg::run_and_wait)});
  h.s.cmd(vm::Command::file_command, {arg(file_arg::path, text("http://example.org/Page")), p(file_arg::open)});
  h.s.cmd(vm::Command::file_command, {arg(file_arg::path, text("")), p(file_arg::open)});
  h.run({});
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
  h.run({arg(file_arg::path, text("x.txt")), FileHarness::present(file_arg::run_and_wait)});
  EXPECT_EQ(h.launcher.started.size(), 1u);
  EXPECT_TRUE(h.launcher.waited.empty());
  EXPECT_TRUE(h.reporter.requests.empty());
}

}  // namespace
}  // namespace kivra::files
