// Starting the script system from its tables, loading bodies lazily, and
// resolving constant labels at load.
#include <gtest/gtest.h>

#include "tests/compiled/sample_game.h"

namespace kivra::compiled {
namespace {

using testing::SampleGame;

// Used both to write the bodies and to read them back; the two sides must agree.
const ScriptKey kKey = ScriptKey::from_default_text();

// Members are initialised in the order they are declared, so the reporter has to stand before the
// file source that is built with it.
struct Fixture {
  RecordingReporter reporter;
  MemoryFileSource files{reporter};
  SampleGame game;
  Fixture() { game.install(files, kKey); }
  // Installs the game again after a change to it.
  void reinstall() { game.install(files, kKey); }
};

TEST(ScriptSystem, StartsInOrderAndExposesTheStartLabel) {
  Fixture f;
  std::vector<std::string> order;
  ScriptSystemData::Hooks hooks;
  hooks.messages_loaded = [&](const MessageFile& m) { order.push_back("messages " + std::to_string(m.entries.size())); };
  // The read counter is sampled inside the hook, which proves the order: three declarations are
  // present while the label file has been read 0 times.
  hooks.initialise_globals = [&](const ScriptSystemData& s) {
    // kvv.kbn is read, kvl.kbn not yet.
    order.push_back("globals " + std::to_string(s.variables.decls.size()) + " " +
                    std::to_string(f.files.reads("kvbin\\kvl.kbn")));
    return true;
  };
  ScriptSystemData sys(f.files.source(), kKey, hooks);
  ASSERT_TRUE(sys.start(f.reporter));
  EXPECT_TRUE(f.reporter.requests.empty());
  EXPECT_EQ(order, (std::vector<std::string>{"messages 2", "globals 3 0"}));
  EXPECT_TRUE(sys.started());
  EXPECT_EQ(sys.info.count, 7u);
  ASSERT_NE(sys.files.name_of(1), nullptr);
  EXPECT_EQ(*sys.files.name_of(1), "sub\\scene.kvs");

  const StartLabel& start = sys.system_start();
  // The index refers to the built table, whose order depends on the hashes, so the label is
  // checked by name and not against a fixed position.
  EXPECT_EQ(sys.labels.labels[start.index].name, "SYSTEM_START");
  EXPECT_EQ(start.file, 0);
  EXPECT_EQ(start.ip, 1u);
  // The start label's file is loaded; the other one is not until used.
  EXPECT_TRUE(sys.is_loaded(0));
  EXPECT_FALSE(sys.is_loaded(1));
}

TEST(ScriptSystem, StopsAtTheFirstMissingFile) {
  // The order in which start() reads its files. The last one is the body of file 0, needed because
  // SYSTEM_START lies there; the body of file 1 is absent because start() does not load it.
  const char* order[] = {"kvbin\\kve.kbn", "kvbin\\kvc.kbn", "kvbin\\kvt.kbn", "kvbin\\kvt_list.kbn",
                         "kvbin\\kvv.kbn", "kvbin\\kvl.kbn", "kvbin\\kvt00000.kbn"};
  for (std::size_t missing = 0; missing < std::size(order); ++missing) {
    // A new fixture per round gives fresh read counters and an empty reporter, which the checks
    // below depend on.
    Fixture f;
    f.files.remove(order[missing]);
    ScriptSystemData sys(f.files.source(), kKey);
    EXPECT_FALSE(sys.start(f.reporter)) << order[missing];
    ASSERT_EQ(f.reporter.requests.size(), 1u) << order[missing];
    EXPECT_EQ(f.reporter.requests[0].number, kMsgFileMissing);
    EXPECT_EQ(std::get<std::string>(f.reporter.requests[0].args[0]), order[missing]);
    // Nothing after the missing file may be opened, so one missing file gives one report and not a
    // chain of them.
    for (std::size_t later = missing + 1; later < std::size(order); ++later)
      EXPECT_EQ(f.files.reads(order[later]), 0) << order[later];
    EXPECT_FALSE(sys.started());
  }
}

TEST(ScriptSystem, TablesThatDisagreeAreRefused) {
  struct Case {
    const char* what;
    std::function<void(SampleGame&)> change;
    int message;
  } cases[] = {
      {"declaration above V", [](SampleGame& g) { g.kvv.decls[1].var = 1011; }, kMsgVariableOutsideTable},
      {"declaration at V fits", [](SampleGame& g) { g.kvv.decls[1].var = 1010; }, 0},
      {"label file = F", [](SampleGame& g) { g.labels[1].file = 2; }, kMsgCompiledFileDamaged},
      {"no SYSTEM_START", [](SampleGame& g) { g.labels[0].name = "SYSTEM_STOP"; }, kMsgLabelNotFound},
      {"kvt format", [](SampleGame& g) { g.kvt.stamp.format = 554; }, kMsgWrongFormat},
  };
  for (const auto& c : cases) {
    Fixture f;
    c.change(f.game);
    // The fixture has already installed the unchanged game, so the change has to be written again
    // before starting.
    f.reinstall();
    ScriptSystemData sys(f.files.source(), kKey);
    bool ok = sys.start(f.reporter);
    if (c.message == 0) {
      EXPECT_TRUE(ok) << c.what;
      continue;
    }
    EXPECT_FALSE(ok) << c.what;
    ASSERT_EQ(f.reporter.requests.size(), 1u) << c.what;
    EXPECT_EQ(f.reporter.requests[0].number, c.message) << c.what;
  }
}

TEST(ScriptSystem, InitialisingGlobalsCanStopTheStart) {
  Fixture f;
  ScriptSystemData::Hooks hooks;
  hooks.initialise_globals = [](const ScriptSystemData&) { return false; };
  ScriptSystemData sys(f.files.source(), kKey, hooks);
  EXPECT_FALSE(sys.start(f.reporter));
  // The hook runs before the label table is read, so a false result leaves that file untouched.
  EXPECT_EQ(f.files.reads("kvbin\\kvl.kbn"), 0);
}

TEST(ScriptSystem, BodiesLoadOnceAndFailuresKeepNoRecord) {
  Fixture f;
  ScriptSystemData sys(f.files.source(), kKey);
  ASSERT_TRUE(sys.start(f.reporter));
  const ScriptBody* a = sys.load_script_file(1, f.reporter);
  const ScriptBody* b = sys.load_script_file(1, f.reporter);
  ASSERT_NE(a, nullptr);
  // The same pointer twice and a single read show that the loaded body is kept and handed out
  // again.
  EXPECT_EQ(a, b);
  EXPECT_EQ(f.files.reads("kvbin\\kvt00001.kbn"), 1);
  EXPECT_EQ(f.files.reads("kvbin\\kvt00000.kbn"), 1);

  // A number outside the file list (from a save or a task state text).
  EXPECT_EQ(sys.load_script_file(2, f.reporter), nullptr);
  EXPECT_TRUE(f.reporter.has(kMsgFileNumberOutsideList));
  // The number is checked against the file list before a name is opened, so no read is even tried.
  EXPECT_EQ(f.files.reads("kvbin\\kvt00002.kbn"), 0);
}

TEST(ScriptSystem, DamagedBodyIsReportedAndReadAgainNextTime) {
  Fixture f;
  auto good = kbn::write_script_body(f.game.bodies[1], kKey);
  auto bad = good;
  // One byte short is enough, since the areas then no longer fit in the file.
  bad.resize(bad.size() - 1);
  // Replaces the intact body from the fixture. start() still succeeds, because it loads only file
  // 0.
  f.files.put("kvbin\\kvt00001.kbn", bad);
  ScriptSystemData sys(f.files.source(), kKey);
  ASSERT_TRUE(sys.start(f.reporter));
  EXPECT_EQ(sys.load_script_file(1, f.reporter), nullptr);
  EXPECT_FALSE(sys.is_loaded(1));
  ASSERT_EQ(f.reporter.requests.size(), 1u);
  EXPECT_EQ(f.reporter.requests[0].number, kMsgCompiledFileDamaged);
  EXPECT_EQ(std::get<std::string>(f.reporter.requests[0].args[0]), "kvbin\\kvt00001.kbn");
  f.files.put("kvbin\\kvt00001.kbn", good);
  // The failed load left no entry behind, so this call reads the file again and finds the repaired
  // bytes.
  EXPECT_NE(sys.load_script_file(1, f.reporter), nullptr);
}

// Jumps and calls to constant labels are resolved at load; the rest stay
// for the command to resolve (and report) when it runs.
TEST(ScriptSystem, ConstantLabelsResolveAtLoad) {
  Fixture f;
  auto text = [](std::string_view s) { return kbn::text_expression(s); };
  kbn::BodyBuilder b;
  b.add(catalog::Command::jump,
        {kbn::BodyArgument::expr(catalog::args::jump::label, 3, text("SCENE"))});  // 0 constant jump
  b.add(catalog::Command::jump,
        {kbn::BodyArgument::expr(catalog::args::jump::label, 3,
                                 kbn::ExpressionEncoder().variable(1002).take())});  // 1 computed
  b.add(catalog::Command::jump,
        {kbn::BodyArgument::expr(catalog::args::jump::label, 3, text("NOWHERE"))});  // 2 missing
  b.add(catalog::Command::call,
        {kbn::BodyArgument::expr(catalog::args::call::i1, 1, kbn::ExpressionEncoder().integer(4).take()),
         kbn::BodyArgument::expr(catalog::args::call::label, 3, text("SCENE"))});  // 3 constant call
  b.add(catalog::Command::call,
        {kbn::BodyArgument::expr(catalog::args::call::label, 0x0F, text("NOWHERE"), 0xFF)});  // 4 stale word cleared
  b.add(catalog::Command::jump, {});                                                          // 5 no argument
  b.add(catalog::Command::jump,
        {kbn::BodyArgument::jump_target(catalog::args::jump::label, 0x7FFFFFFF)});  // 6 expression outside
  f.game.bodies[1] = b.build();
  f.reinstall();
  ScriptSystemData sys(f.files.source(), kKey);
  ASSERT_TRUE(sys.start(f.reporter));
  const ScriptBody* body = sys.load_script_file(1, f.reporter);
  ASSERT_NE(body, nullptr);
  const std::int64_t scene = sys.find_label("SCENE");
  ASSERT_GE(scene, 0);
  EXPECT_EQ(body->arguments_of(0)[0].length, kResolvedLabelBase + scene);
  EXPECT_EQ(body->arguments_of(1)[0].length, 6u);
  EXPECT_EQ(body->arguments_of(2)[0].length, text("NOWHERE").size());
  EXPECT_EQ(body->arguments_of(3)[0].length, 4u);  // the integer argument is untouched
  EXPECT_EQ(body->arguments_of(3)[0].call_label(), 1);
  EXPECT_EQ(body->arguments_of(3)[1].call_label(), scene == 0 ? 0 : scene);
  EXPECT_EQ(body->arguments_of(4)[0].call_label(), 0);
  EXPECT_EQ(body->arguments_of(6)[0].length, 0x7FFFFFFFu);
  EXPECT_TRUE(f.reporter.requests.empty());
}

TEST(ScriptSystem, CallLabelsOnlyTakeIndexesThatFitTheirWord) {
  // The resolver hook stands in for the VM's evaluator: indexes 0 and above
  // 65535 cannot be stored and are left for the command.
  for (std::uint32_t index : {0u, 1u, 65535u, 65536u, 70000u}) {
    kbn::BodyBuilder b;
    b.add(catalog::Command::call, {kbn::BodyArgument::expr(catalog::args::call::label, 3, kbn::text_expression("X"))});
    b.add(catalog::Command::jump, {kbn::BodyArgument::expr(catalog::args::jump::label, 3, kbn::text_expression("X"))});
    ScriptBody body = b.build();
    resolve_constant_labels(body, [&](std::span<const std::uint8_t>) { return std::optional(index); });
    const std::uint16_t want = (index >= 1 && index <= 65535) ? static_cast<std::uint16_t>(index) : 0;
    EXPECT_EQ(body.arguments_of(0)[0].call_label(), want) << index;
    EXPECT_EQ(body.arguments_of(1)[0].length, kResolvedLabelBase + index) << index;
  }
}

TEST(FolderFileSource, FindsNamesWithoutRegardToCaseAndReportsMissing) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(KIVRA_BINARY_DIR) / "tests" / "compiled_folder_source";
  fs::remove_all(dir);
  fs::create_directories(dir / "KvBin");
  { std::ofstream(dir / "KvBin" / "KVT.kbn", std::ios::binary) << "xyz"; }
  RecordingReporter r;
  FileSource src = folder_file_source(dir, r);
  auto bytes = src("kvbin\\kvt.kbn");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "xyz");
  EXPECT_TRUE(r.requests.empty());
  EXPECT_FALSE(src("kvbin\\kvl.kbn"));
  EXPECT_FALSE(src("..\\kvbin\\kvt.kbn"));
  EXPECT_FALSE(src("kvbin\\..\\kvbin\\kvt.kbn"));  // climbs, even back inside
  EXPECT_FALSE(src("kvbin"));
  ASSERT_EQ(r.requests.size(), 4u);
  EXPECT_EQ(r.requests[0].number, kMsgFileMissing);
  EXPECT_EQ(std::get<std::string>(r.requests[0].args[0]), "kvbin\\kvl.kbn");
  EXPECT_EQ(r.requests[2].number, kMsgFileMissing);
  EXPECT_EQ(r.requests[3].number, 104010);  // a folder is there, but no file to read
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kivra::compiled
