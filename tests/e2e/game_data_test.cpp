// Where the engine finds a game's compiled files (packs, update packs, the
// pack appended to the program, loose files) and what a damaged or missing
// compiled file gives: its message number and file name, a non-zero exit,
// never a crash.
#include <gtest/gtest.h>

#include "engine/startup_table.h"

#include <fstream>
#include <string>
#include <vector>

#include "engine/embedded_data.h"
#include "resources/pack_writer.h"
#include "tests/e2e/game_run.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

// The tests compile small games that differ only in the number they store, lay their files out as
// loose files, packs or a bundled program, and run the engine on the result. The script's one
// variable is dumped under number 1000, so its value tells which source the engine loaded. pack_of
// turns a compiled folder into a pack image and write_file places it. The last test damages one
// loose file at a time and checks how the start fails.
const char* const kCompiledFiles[] = {"kve.kbn", "kvc.kbn", "kvt.kbn", "kvt_list.kbn",
                                      "kvv.kbn", "kvl.kbn", "kvt00000.kbn", "kvcfg.kbn"};

// A game whose only variable ends up holding `value`.
std::string game_source(int value) {
  // The endless loop gives up its turn each frame, so the run lasts until GameRun's frame limit,
  // long after n was set.
  return ".var n int\n.label SYSTEM_START\nn = " + std::to_string(value) + "\nloop\n  wait frames=1\nend\n";
}

// Every compiled file of a game as one pack image.
std::vector<std::uint8_t> pack_of(const fixture::GameFolder& game) {
  std::vector<PackInputFile> files;
  // Names inside the pack use a backslash while the folder is read with a slash: kvbin/kve.kbn on
  // disk is packed as kvbin\kve.kbn.
  for (const char* name : kCompiledFiles)
    files.push_back({std::string("kvbin\\") + name, game.read(std::string("kvbin/") + name)});
  PackWriteResult r = write_pack(files);
  // This cannot be an ASSERT, which needs a function returning void, so after a failed write the
  // test is marked as failed but goes on with the bytes it got.
  EXPECT_TRUE(r.ok) << r.error;
  return r.image.bytes;
}

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

TEST(GameData, PacksComeBeforeLooseFilesAndUpdatePacksSupersedeThem) {
  fixture::GameFolder loose(game_source(1));
  fixture::GameFolder packed(game_source(2));
  fixture::GameFolder updated(game_source(3));
  struct Case {
    const char* what;
    bool with_pack, with_update;
    const char* expected;
  };
  const Case cases[] = {
      {"loose files only", false, false, "1"},
      {"a pack in pac/ over loose files", true, false, "2"},
      {"an update pack over both", true, true, "3"},
  };
  for (const Case& c : cases) {
    fixture::GameFolder game(game_source(1));
    if (c.with_pack) write_file(game.path() / "pac" / "data.kpf", pack_of(packed));
    if (c.with_update) write_file(game.path() / "update1.kpf", pack_of(updated));
    GameRun run(game.path(), 5);
    ASSERT_EQ(run.run(), 0) << c.what << "\n" << run.output();
    EXPECT_EQ(run.variables()[1000], c.expected) << c.what;
    // The engine configuration inside a pack makes it a finished game.
    EXPECT_EQ(run.engine->source().packaged_mode, c.with_pack) << c.what;
  }
}

TEST(GameData, APackAloneRunsWithoutAnyLooseFolder) {
  fixture::GameFolder source(game_source(42));
  engine::test::TempFolder game;
  write_file(game.path() / "game.kpf", pack_of(source));
  // The player's settings file is never packed: it is written beside the program.
  write_file(game.path() / "kvcfg.dat", source.read("kvcfg.dat"));
  GameRun run(game.path(), 5);
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_EQ(run.variables()[1000], "42");
  EXPECT_TRUE(run.engine->source().packaged_mode);
}

TEST(GameData, TheProgramsAppendedPackIsTheOnlySource) {
  fixture::GameFolder bundled(game_source(5));
  fixture::GameFolder folder(game_source(6));  // loose files the bundle must ignore
  engine::test::TempFolder work;
  write_file(work.path() / "game.kpf", pack_of(bundled));
  write_file(work.path() / "program", std::vector<std::uint8_t>(100, 0x7F));
  const auto program = folder.path() / "mygame";
  std::string error;
  ASSERT_TRUE(engine::bundle_game(work.path() / "program", work.path() / "game.kpf", program, false, error)) << error;

  GameRun run(folder.path(), 5);
  run.process->set_program_path(program.string());
  ASSERT_EQ(run.run(), 0) << run.output();
  EXPECT_TRUE(run.engine->source().embedded_data_mode);
  EXPECT_EQ(run.variables()[1000], "5");
}

TEST(GameData, DamagedOrMissingCompiledFilesGiveTheirNumberAndName) {
  enum class Fault { missing, truncated, emptied };
  struct Case {
    const char* file;
    Fault fault;
    const char* number;
  };
  const Case cases[] = {
      {"kve.kbn", Fault::missing, "104060"},      {"kvc.kbn", Fault::missing, "104060"},
      {"kvl.kbn", Fault::missing, "104060"},      {"kvt00000.kbn", Fault::missing, "104060"},
      {"kve.kbn", Fault::truncated, "901050"},    {"kvc.kbn", Fault::truncated, "901050"},
      {"kvt.kbn", Fault::truncated, "901050"},    {"kvt_list.kbn", Fault::truncated, "901050"},
      {"kvv.kbn", Fault::truncated, "901050"},    {"kvl.kbn", Fault::truncated, "901050"},
      {"kvt00000.kbn", Fault::truncated, "901050"}, {"kvc.kbn", Fault::emptied, "901050"},
  };
  for (const Case& c : cases) {
    fixture::GameFolder game(game_source(1));
    const std::string name = std::string("kvbin/") + c.file;
    if (c.fault == Fault::missing) {
      game.remove(name);
    } else {
      auto bytes = game.read(name);
      bytes.resize(c.fault == Fault::emptied ? 0 : bytes.size() / 2);
      game.write(name, bytes);
    }
    GameRun run(game.path(), 5);
    const int rc = run.run();
    const std::string out = run.output();
    EXPECT_EQ(rc, engine::kExitFatal) << c.file << "\n" << out;
    EXPECT_NE(out.find(std::string("error ") + c.number), std::string::npos) << c.file << "\n" << out;
    EXPECT_NE(out.find(std::string("kvbin\\") + c.file), std::string::npos) << c.file << "\n" << out;
    EXPECT_EQ(run.engine->failed_step(), engine::startup_step_info(StartupStepId::start_script_system).name) << c.file;
  }
}

}  // namespace
}  // namespace kivra::e2e
