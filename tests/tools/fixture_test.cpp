// The game-folder fixture: one call gives a folder the engine's compiled
// readers start from; options reach kvcfg.kbn and the script key; the
// folder goes away with the object.
#include <gtest/gtest.h>

#include "base/report.h"
#include "tools/fixture/game_folder.h"
#include "vm/compiled/file_source.h"
#include "vm/compiled/script_system.h"

namespace kivra::fixture {
namespace {

// True when the script system starts with this key and the file holding the start position loads.
// start() has to succeed before system_start() is read; both steps report into rep.
bool starts(const GameFolder& g, std::string_view key_text, RecordingReporter& rep) {
  compiled::ScriptSystemData data(compiled::folder_file_source(g.path(), rep), compiled::ScriptKey::from_text(key_text));
  if (!data.start(rep)) return false;
  return data.load_script_file(data.system_start().file, rep) != nullptr;
}

TEST(GameFolderFixture, BuildsAFolderTheScriptSystemStarts) {
  // Declared outside the block so that the path is still known after g has been destroyed.
  std::filesystem::path where;
  {
    // SYSTEM_START stands in the second source, so the start must be file 1 with ip 0, as the
    // label comes before that file's first instruction.
    GameFolder g({{"a.kvs", ".label OTHER\nwait frames=1\n"},
                  {"b.kvs", ".label SYSTEM_START\nwait frames=1\nwait frames=2\n"}});
    where = g.path();
    for (const char* f : {"kve.kbn", "kvc.kbn", "kvt.kbn", "kvt_list.kbn", "kvv.kbn", "kvl.kbn", "kvcfg.kbn",
                          "kvt00000.kbn", "kvt00001.kbn"})
      EXPECT_TRUE(std::filesystem::exists(g.kvbin() / f)) << f;
    RecordingReporter rep;
    compiled::ScriptSystemData data(compiled::folder_file_source(g.path(), rep), compiled::ScriptKey::from_default_text());
    ASSERT_TRUE(data.start(rep)) << (rep.requests.empty() ? 0 : rep.requests[0].number);
    EXPECT_EQ(data.system_start().file, 1);
    EXPECT_EQ(data.system_start().ip, 0u);
    const auto* body = data.load_script_file(1, rep);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->instruction_count(), 2u);
    EXPECT_EQ(*data.files.name_of(1), "b.kvs");
  }
  EXPECT_FALSE(std::filesystem::exists(where));
}

TEST(GameFolderFixture, TheDemoStartsAtSystemStart) {
  std::map<std::string, std::string> sources;
  for (auto& src : kvasm::read_sources(KIVRA_SOURCE_DIR "/games/demo/src")) sources[src.name] = src.text;
  GameFolder g(sources);
  RecordingReporter rep;
  compiled::ScriptSystemData data(compiled::folder_file_source(g.path(), rep), compiled::ScriptKey::from_default_text());
  ASSERT_TRUE(data.start(rep));
  const auto* body = data.load_script_file(data.system_start().file, rep);
  ASSERT_NE(body, nullptr);
  // Strictly greater: an ip equal to the count would point behind the last instruction and leave
  // nothing to run.
  EXPECT_GT(body->instruction_count(), data.system_start().ip);
  EXPECT_TRUE(rep.requests.empty());
}

TEST(GameFolderFixture, KeyTextOption) {
  GameOptions opt;
  opt.key_text = "a key of our own";
  GameFolder g(".label SYSTEM_START\nwait frames=1\n", opt);
  // One reporter per attempt, so the damage message checked below can only come from the wrong
  // key.
  RecordingReporter right, wrong;
  EXPECT_TRUE(starts(g, "a key of our own", right));
  EXPECT_FALSE(starts(g, kDefaultScriptKeyText, wrong));
  EXPECT_TRUE(wrong.has(compiled::kMsgCompiledFileDamaged));
}

TEST(GameFolderFixture, ConfigOptionsReachKvcfg) {
  GameOptions opt;
  opt.screen_width = 1024;
  opt.screen_height = 768;
  opt.title = "T";
  // The options win over the source: width 1024 replaces the 640 written here, while debug=1,
  // which the options leave alone, comes through.
  GameFolder g(".config width=640 debug=1\n.label SYSTEM_START\nwait\n", opt);
  auto cfg = g.read("kvbin/kvcfg.kbn");
  ASSERT_EQ(cfg.size(), 79u);
  // Joins four bytes, lowest first: 1024 is stored as 00 04 00 00, and 4 << 8 gives it back.
  auto u32 = [&](std::size_t at) { return cfg[at] | cfg[at + 1] << 8 | cfg[at + 2] << 16 | cfg[at + 3] << 24; };
  EXPECT_EQ(u32(16), 1024u);
  EXPECT_EQ(u32(20), 768u);
  EXPECT_EQ(u32(44), 1u);  // from the source's .config
  EXPECT_EQ(cfg[76], 1);
  EXPECT_EQ(cfg[78], 'T');
}

TEST(GameFolderFixture, EditHookAndFileAccess) {
  GameOptions opt;
  // The hook changes the assembled game before it is written. Building the folder still succeeds,
  // and the value is refused only when the script system starts.
  opt.edit = [](kvasm::Game& game) { game.info.highest_variable = 70000; };
  GameFolder g(".label SYSTEM_START\nwait\n", opt);
  RecordingReporter rep;
  EXPECT_FALSE(starts(g, kDefaultScriptKeyText, rep));
  g.remove("kvbin/kvt.kbn");
  EXPECT_FALSE(std::filesystem::exists(g.kvbin() / "kvt.kbn"));
  g.write("kvbin/extra.bin", {1, 2});
  EXPECT_EQ(g.read("kvbin/extra.bin"), (std::vector<std::uint8_t>{1, 2}));
}

TEST(GameFolderFixture, SourceErrorsNameTheSource) {
  try {
    GameFolder g(".label SYSTEM_START\nnot_a_command\n");
    FAIL();
  } catch (const kvasm::AssembleError& e) {
    // A source passed as a bare string goes by the name main.kvs, and its lines count from 1.
    EXPECT_EQ(e.file, "main.kvs");
    EXPECT_EQ(e.line, 2);
  }
}

TEST(GameFolderFixture, MovesOwnership) {
  GameFolder a(".label SYSTEM_START\nwait\n");
  auto where = a.path();
  GameFolder b(std::move(a));
  EXPECT_EQ(b.path(), where);
  // The path must have left a: a second object still holding it would remove the folder while b
  // uses it.
  EXPECT_TRUE(a.path().empty());
  EXPECT_TRUE(std::filesystem::exists(where));
}

}  // namespace
}  // namespace kivra::fixture
