// Structured statements against hand-computed instruction and argument
// records: targets in the length fields, break and continue levels, call
// and return signatures, label positions and depths, source lines.
#include <gtest/gtest.h>

#include "tests/tools/test_helpers.h"
#include "tools/kvasm/assembler.h"

namespace kivra::kvasm {
namespace {

using kivra::testing::hex_text;
using kivra::testing::records;

Game build(const std::string& source) { return assemble({{"main.kvs", source}}); }

const compiled::LabelRecord& label(const Game& g, std::string_view name) {
  for (const auto& l : g.labels.labels)
    if (l.name == name) return l;
  throw std::runtime_error("no label");
}

TEST(Lowering, IfElifElse) {
  Game g = build(
      ".var x int\n"
      ".label SYSTEM_START\n"
      "if x == 1\n"
      "  x = 2\n"
      "elif x == 2\n"
      "  x = 3\n"
      "else\n"
      "  x = 4\n"
      "end\n");
  const auto& b = g.bodies.at(0);
  // 44 [cond; next branch = the elif's 11; end = the 48]; each branch ends
  // with 45; the elif's 11 names the else's 11; the else's 11 has nothing.
  EXPECT_EQ(records(b),
            "44[0:1:0:13:0 1:1:0:3:0 2:1:0:8:0]\n"
            "53[0:1:0:6:13 1:1:0:4:19]\n"
            "45[]\n"
            "11[0:1:0:13:23 1:1:0:6:0]\n"
            "53[0:1:0:6:36 1:1:0:4:42]\n"
            "45[]\n"
            "11[]\n"
            "53[0:1:0:6:46 1:1:0:4:52]\n"
            "48[]\n");
  EXPECT_EQ(b.lines, (std::vector<std::uint32_t>{3, 4, 5, 5, 6, 7, 7, 8, 9}));
  EXPECT_EQ(hex_text(std::vector<std::uint8_t>(b.expressions.begin(), b.expressions.begin() + 13)),
            "48 03 00 00 E8 03 42 01 00 01 3D 00 00");
}

TEST(Lowering, IfWithoutElseLeavesNextZero) {
  Game g = build(".label SYSTEM_START\nif 1\nwait frames=1\nend\n");
  EXPECT_EQ(records(g.bodies.at(0)), "44[0:1:0:4:0 1:1:0:0:0 2:1:0:2:0]\n104[0:1:0:4:4]\n48[]\n");
}

TEST(Lowering, WhileWithBreakAndContinue) {
  Game g = build(
      ".label SYSTEM_START\n"
      "while 1\n"
      "  if 0\n"
      "    break\n"
      "  end\n"
      "  continue\n"
      "end\n");
  // The break inside the if leaves two blocks (46 with levels 2); the
  // continue directly in the while repeats one (47 without arguments);
  // the while's end is 47 then 48.
  EXPECT_EQ(records(g.bodies.at(0)),
            "44[0:1:0:4:0 1:1:0:0:0 2:1:0:6:0]\n"
            "44[0:1:0:4:4 1:1:0:0:0 2:1:0:3:0]\n"
            "46[0:1:0:4:8]\n"
            "48[]\n"
            "47[]\n"
            "47[]\n"
            "48[]\n");
}

TEST(Lowering, CountedLoops) {
  Game g = build(
      ".label SYSTEM_START\n"
      "loop 3\n"
      "  if 1\n"
      "    continue\n"
      "  end\n"
      "  break\n"
      "end\n"
      "loop\n"
      "end\n");
  const auto& b = g.bodies.at(0);
  // Inside a counted loop break and continue are 56 and 57 (one level: the
  // loop restores the block depth itself); a loop without a count runs
  // endlessly (count -1).
  EXPECT_EQ(records(b),
            "55[0:1:0:4:0 1:1:0:5:0]\n"
            "44[0:1:0:4:4 1:1:0:0:0 2:1:0:3:0]\n"
            "57[]\n"
            "48[]\n"
            "56[]\n"
            "58[]\n"
            "55[0:1:0:4:8 1:1:0:7:0]\n"
            "58[]\n");
  EXPECT_EQ(hex_text(std::vector<std::uint8_t>(b.expressions.begin() + 8, b.expressions.end())), "42 01 00 FF");
}

TEST(Lowering, CallReturnAndGoto) {
  Game g = build(
      ".var x int\n"
      ".label SYSTEM_START\n"
      "call SUB x, 2.5, \"s\", 7\n"
      "goto SUB\n"
      ".label SUB\n"
      "return 1, \"a\"\n");
  // Parameters are numbered in order within their type: integers from
  // argument 1, reals from 17, texts from 33 (returns: 0, 16, 32). The word
  // is ((r>>2)&7) | i<<3 | t<<9 | (r&3)<<14.
  EXPECT_EQ(records(g.bodies.at(0)),
            "43/16912[0:3:0:8:0 1:1:0:6:8 17:2:0:11:14 33:3:0:6:25 2:1:0:4:31]\n"
            "42[0:3:0:8:35]\n"
            "79/520[0:1:0:4:43 32:3:0:6:47]\n");
  EXPECT_EQ(label(g, "SUB").ip, 2u);
}

TEST(Lowering, SignatureWord) {
  struct Case {
    unsigned ints, reals, texts;
    std::uint16_t word;
  } cases[] = {{0, 0, 0, 0}, {2, 1, 1, 16912}, {0, 5, 0, 16385}, {0, 4, 0, 1}, {16, 16, 16, 8324}, {0, 3, 0, 49152}};
  for (const auto& c : cases) {
    std::vector<compiled::ArgumentRecord> recs;
    for (unsigned n = 0; n < c.ints; ++n) recs.push_back({static_cast<std::uint8_t>(n), 0, 1, 0, 0, 0});
    for (unsigned n = 0; n < c.reals; ++n) recs.push_back({static_cast<std::uint8_t>(16 + n), 0, 2, 0, 0, 0});
    for (unsigned n = 0; n < c.texts; ++n) recs.push_back({static_cast<std::uint8_t>(32 + n), 0, 3, 0, 0, 0});
    EXPECT_EQ(instruction_word(79, recs), c.word) << c.ints << " " << c.reals << " " << c.texts;
    // The same counts on a call, whose parameters start one later.
    for (auto& r : recs) ++r.number;
    recs.push_back({0, 0, 3, 0, 0, 0});
    EXPECT_EQ(instruction_word(43, recs), c.word);
  }
  EXPECT_THROW(build(".label A\nreturn 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17\n"), AssembleError);
}

TEST(Lowering, LabelsRecordPositionAndDepths) {
  Game g = build(
      ".label SYSTEM_START\n"
      "loop 2\n"
      "  while 1\n"
      ".label INNER\n"
      "    break\n"
      "  end\n"
      "end\n"
      ".label AFTER\n"
      ".label SET block=3 loop=2\n");
  EXPECT_EQ(label(g, "SYSTEM_START").ip, 0u);
  const auto& inner = label(g, "INNER");
  EXPECT_EQ(inner.ip, 2u);
  EXPECT_EQ(inner.block_depth, 1);
  EXPECT_EQ(inner.loop_depth, 1);
  const auto& after = label(g, "AFTER");
  EXPECT_EQ(after.ip, 6u);
  EXPECT_EQ(after.block_depth, 0);
  EXPECT_EQ(after.loop_depth, 0);
  EXPECT_EQ(label(g, "SET").block_depth, 3);
  EXPECT_EQ(label(g, "SET").loop_depth, 2);
}

TEST(Lowering, AssignmentsTakeTheTargetsType) {
  Game g = build(
      ".var t text\n"
      ".var r real\n"
      ".label SYSTEM_START\n"
      "t += 5\n"
      "r = 2\n"
      "`t = 1\n");
  // The target keeps its operator byte; a text target turns a number into
  // text, a real target gets type 2, a reference target takes the value as
  // it is.
  EXPECT_EQ(records(g.bodies.at(0)),
            "53[0:1:1:6:0 1:3:0:7:6]\n"
            "53[0:1:0:6:13 1:2:0:4:19]\n"
            "53[0:1:0:6:23 1:1:0:4:29]\n");
}

TEST(Lowering, LinesFollowTheLineDirective) {
  Game g = build(".label SYSTEM_START\n.line 100\nwait frames=1\n\nwait frames=2\n.word 9\nwait\n");
  EXPECT_EQ(g.bodies.at(0).lines, (std::vector<std::uint32_t>{100, 102, 104}));
  EXPECT_EQ(g.bodies.at(0).instructions[2].word, 9);
}

TEST(Lowering, MessageTextIsStoredRaw) {
  Game g = build(".label SYSTEM_START\nmessage text=\"日本a\"\n");
  const auto& b = g.bodies.at(0);
  EXPECT_EQ(records(b), "108[0:3:0:5:0]\n");
  EXPECT_EQ(hex_text(b.expressions), "93 FA 96 7B 61");
}

}  // namespace
}  // namespace kivra::kvasm
