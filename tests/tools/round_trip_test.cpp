// kvasm -> kvdis -> kvasm gives the same bytes, for the demo and a corpus
// covering every structured form, raw escapes, Shift-JIS texts and names,
// several script files and the game-wide directives.
#include <gtest/gtest.h>

#include "base/report.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kvasm/assembler.h"
#include "tools/kvasm/disassembler.h"
#include "vm/compiled/message_file.h"
#include "vm/compiled/variable_decls.h"

namespace kivra::kvasm {
namespace {

// Gives the disassembler names relative to kvbin: "kvbin/kvt.kbn" becomes "kvt.kbn". The first six
// characters are cut unchecked, so every name from game_files must begin with that folder.
kvdis::KvbinFiles kvbin_of(const Game& g) {
  kvdis::KvbinFiles out;
  for (auto& [name, bytes] : game_files(g)) out[name.substr(std::string("kvbin/").size())] = bytes;
  return out;
}

// Assembles, prints, assembles the printout again and compares every file;
// gives the printout.
std::string expect_round_trip(const std::vector<SourceFile>& sources, const std::string& key_text = "") {
  AssembleOptions opt;
  if (!key_text.empty()) opt.key_text = key_text;
  Game first = assemble(sources, opt);
  kvdis::DisassembleOptions dopt;
  dopt.key_text = key_text;
  std::string text = kvdis::disassemble_game(kvbin_of(first), dopt);
  EXPECT_EQ(text.find("not reproduced"), std::string::npos) << text;
  Game second;
  try {
    // The whole game comes back from one source, so the printout itself has to say which script
    // file each part belongs to.
    second = assemble({{"printed.kvs", text}}, opt);
  } catch (const AssembleError& e) {
    // FAIL() returns without a value and does not compile in a function that gives a string, hence
    // ADD_FAILURE and a separate return.
    ADD_FAILURE() << e.what() << "\n" << text;
    return text;
  }
  auto a = game_files(first), b = game_files(second);
  // Stands before the loop because b[name] adds an empty entry for a name b lacks, which would
  // change the size. It also catches extra files in b, which the loop over a does not see.
  EXPECT_EQ(a.size(), b.size());
  for (auto& [name, bytes] : a) EXPECT_TRUE(bytes == b[name]) << name << "\n" << text;
  // Printing is stable: the second game prints as the first.
  EXPECT_EQ(kvdis::disassemble_game(kvbin_of(second), dopt), text);
  return text;
}

TEST(RoundTrip, Demo) { expect_round_trip(read_sources(KIVRA_SOURCE_DIR "/games/demo/src")); }

TEST(RoundTrip, StructuredFormsTextsAndSeveralFiles) {
  std::string text = expect_round_trip({
      {"main.kvs",
       "; every structured form\n"
       ".config width=640 height=480 title=\"テスト\" debug=1\n"
       ".var count int = 3\n"
       ".var ratio real = -0.25\n"
       ".var name text = \"名前\" + str(count)\n"
       ".var grid int[2,3]\n"
       ".var kept text scope=keep class=2\n"
       ".label SYSTEM_START\n"
       "count = 0\n"
       "ratio *= 1.5\n"
       "name += \"です\\t\\\"ok\\\"\"\n"
       "grid[1, count] = count * 2 - -1\n"
       "if count > 2 && name != \"\"\n"
       "  set_layer name=\"bg\" x+=10 y-=2 file=\"背景.png\" opacity=ratio * 256\n"
       "elif ratio < 0.5 || -count\n"
       "  wait ms=500\n"
       "elif 0\n"
       "else\n"
       "  quit\n"
       "end\n"
       "\n"
       "while count < 10\n"
       "  count += 1\n"
       "  if count % 2 == 0\n"
       "    continue\n"
       "  end\n"
       "  loop count\n"
       "    if 1\n"
       "      break\n"
       "    end\n"
       "  end\n"
       "  if count == 7\n"
       "    break\n"
       "  end\n"
       "end\n"
       "loop\n"
       "  break\n"
       "end\n"
       "call サブ count, ratio, name, `grid[0, 1], @grid\n"
       "call (name + \"2\")\n"
       "call (\"サ\" + \"ブ\")\n"
       "goto (\"SYSTEM_\" + \"START\")\n"
       "goto \"SYSTEM_START\"\n"
       ".label サブ\n"
       "return param_int[1] + 1, str(param_real[1]), 2.0\n"},
      {"other.kvs",
       ".file 1 \"sub\\\\other.kvs\" value=7\n"
       ".var local int scope=file\n"
       ".label OTHER\n"
       "local = $1000 + key_enter\n"
       "message text=\"こんにちは\\n世界\"\n"
       "message_value value=local\n"
       "message_end #0=5\n"
       "dim_text var=kept value=\"x\"\n"
       "wait frames=2\n"},
  });
  // What the lowering made is printed back as the structured statements.
  for (const char* form : {"\nif ", "\nelif ", "\nelse\n", "\nend\n", "\nwhile ", "  loop v1000\n", "\nloop\n",
                           "    break\n", "    continue\n", "\ncall \"サブ\" v1000, v1001, v1002", "\ngoto \"SYSTEM_START\"",
                           "\ncall (\"サ\" + \"ブ\")\n", "\ngoto (\"SYSTEM_\" + \"START\")\n",
                           "\nreturn "})
    EXPECT_NE(text.find(form), std::string::npos) << form << "\n" << text;
}

TEST(RoundTrip, RawEscapes) {
  expect_round_trip({{"raw.kvs",
                      ".var ticks int\n"
                      ".label SYSTEM_START\n"
                      ".line 100\n"
                      "wait frames=tok{42 01 00 05}\n"
                      "wait arg{0,2,0}=tok{420100FF} ms=tok{}\n"
                      ".bytes 01 02 03\n"
                      "#16 arg{0,1,0,9999,0} arg{1,0,0,3,3,5}\n"
                      ".word 77\n"
                      "#200 #3=1\n"
                      "#43 label=\"X\" i2=5\n"
                      "assign target=`ticks value=tok{42 0100 01}\n"
                      "wait frames=tok{4D 0300 27 61 27} ms=tok{42 0200 0100}\n"
                      ".label \"X\" block=2 loop=1\n"
                      ".label FAR ip=40\n"
                      ".bytes AA BB\n"
                      ".bytes 0E 1e 9E7F  ; bytes that would scan as numbers with an exponent\n"
                      "; a while whose closing pair spans two lines prints as it is\n"
                      "block_head cond=1 arg{1,1,0,0,0} arg{2,1,0,9,0}\n"
                      "block_repeat\n"
                      "block_end\n"}});
}

TEST(RoundTrip, GameWideDirectives) {
  // Numbers are set by hand here: count=9 although two variables are declared, and big at 4000
  // ahead of small at 10. The printout has to carry such values for the bytes to match.
  expect_round_trip({{"custom.kvs",
                      ".nosysvars\n"
                      ".messages none\n"
                      ".message 101300 \"%s outside %s\"\n"
                      ".message 5 \"日本語\"\n"
                      ".kvt highest=5000 count=9\n"
                      ".var big text[2] = \"a\" num=4000 scope=file file=0 class=4\n"
                      ".var small real num=10\n"
                      ".file 0 \"only\"\n"
                      ".label SYSTEM_START\n"
                      "small = big[1] + 1.5\n"}},
                    "another key text");
}

TEST(RoundTrip, FileScopeVariablesOfTwoFilesOnOneNumber) {
  // A compiler may give the locals of different files one number: they are
  // never loaded together. Such a game prints and assembles back as it is
  // (when they share a type too: the printout names variables by number).
  std::string text = expect_round_trip({{"a.kvs",
                                         ".file 0 \"a\"\n"
                                         ".var here int = 1 num=3000 scope=file\n"
                                         ".label SYSTEM_START\n"
                                         "here += 1\n"},
                                        {"b.kvs",
                                         ".file 1 \"b\"\n"
                                         ".var there int = 2 num=3000 scope=file\n"
                                         ".label B\n"
                                         "there = 5\n"}});
  EXPECT_NE(text.find("num=3000 scope=file file=1"), std::string::npos) << text;
}

TEST(RoundTrip, SharedNumbersTheAssemblerRefusesAreNoted) {
  Game g = assemble({{"a.kvs", ".var a int num=3000\n.label SYSTEM_START\nwait\n"}});
  auto files = kvbin_of(g);
  // Declare the same variable twice, as a damaged or foreign file might.
  RecordingReporter rep;
  auto kvv = compiled::read_variable_decls(files.at("kvv.kbn"), rep);
  ASSERT_TRUE(kvv);
  kvv->decls.push_back(kvv->decls.back());
  files["kvv.kbn"] = kbn::write_variable_decls(*kvv);
  std::string text = kvdis::disassemble_game(files);
  EXPECT_NE(text.find("not reproduced by this text: variables sharing a number"), std::string::npos) << text;
}

TEST(RoundTrip, BodyWrittenByHandPrintsWithRawEscapes) {
  // Records no source line would produce: an argument sharing bytes with
  // the one before, a gap in the expression area, a record with its spare
  // byte set and an operator outside 0-8.
  Game g = assemble({{"m.kvs", ".label SYSTEM_START\nwait frames=1 ms=2\n"}});
  // A reference, so the edits below change g itself. The expression area holds 8 bytes so far: 42
  // 01 00 01 for frames at 0 and 42 01 00 02 for ms at 4.
  auto& b = g.bodies.at(0);
  b.arguments.push_back({0, 0, 1, 0, 4, 0});     // shares the bytes of frames=1
  // Offset 12 is those 8 bytes plus the four 0xEE added below. The next record, offset 14 and
  // length 2, covers the last two bytes of the same literal, 00 09.
  b.arguments.push_back({1, 7, 1, 9, 4, 12});    // after a gap, spare byte set
  b.arguments.push_back({1, 0, 1, 12, 2, 14});   // operator 12
  b.instructions[0].argc = 5;
  b.expressions.insert(b.expressions.end(), {0xEE, 0xEE, 0xEE, 0xEE, 0x42, 0x01, 0x00, 0x09});
  // Called once the records and argc (two from the source, three added) are final, so that it
  // takes in the added arguments.
  b.index_arguments();
  std::string text = kvdis::disassemble_game(kvbin_of(g));
  Game again = assemble({{"printed.kvs", text}});
  EXPECT_EQ(game_files(again), game_files(g)) << text;
}

TEST(RoundTrip, DamagedMessageFilePrintsTheTextsTheEngineShows) {
  // kve.kbn files the reader takes although the text form cannot write
  // them: a number given twice (the engine shows its first text) and a
  // header count above the 256 records the reader keeps.
  compiled::MessageFile repeated;
  repeated.entries = {{7, "first"}, {8, "b"}, {7, "second"}};
  compiled::MessageFile many;
  for (std::uint32_t n = 0; n < 300; ++n) many.entries.push_back({n, "m" + std::to_string(n)});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> kve;
    const char* note;
  };
  const Case cases[] = {
      {"a repeated number", kbn::write_message_file(repeated), " kve.kbn repeated message numbers"},
      {"300 records", kbn::write_message_file(many), " kve.kbn count above 256"},
  };
  for (const Case& c : cases) {
    kvdis::KvbinFiles files = kvbin_of(assemble({{"m.kvs", ".label SYSTEM_START\nquit\n"}}));
    files["kve.kbn"] = c.kve;
    const std::string text = kvdis::disassemble_game(files);
    EXPECT_NE(text.find("; not reproduced by this text:"), std::string::npos) << c.name << "\n" << text;
    EXPECT_NE(text.find(c.note), std::string::npos) << c.name << "\n" << text;
    RecordingReporter rep;
    const auto original = compiled::read_message_file(c.kve, rep);
    const auto printed = compiled::read_message_file(game_files(assemble({{"p.kvs", text}})).at("kvbin/kve.kbn"), rep);
    ASSERT_TRUE(original && printed) << c.name;
    EXPECT_LE(printed->entries.size(), compiled::kMaxMessages) << c.name;
    for (const auto& e : original->entries) {
      ASSERT_NE(printed->find(e.number), nullptr) << c.name << " " << e.number;
      EXPECT_EQ(*printed->find(e.number), *original->find(e.number)) << c.name << " " << e.number;
    }
    EXPECT_TRUE(rep.requests.empty()) << c.name;
  }
}

}  // namespace
}  // namespace kivra::kvasm
