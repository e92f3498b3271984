// Mathematics (60), perspective placement (61) and script information (94)
// through assembled scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <set>

#include "base/hashes.h"
#include "library_harness.h"
#include "vm/library/random_range.h"

namespace kivra::vm::library::testing {
namespace {

constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

// Every case runs in a fresh machine and sends the same call to a real and an integer variable.
// Both start at -1, so the last case, which has no option, can show that nothing was stored.
TEST(Mathematics, RealFunctionsIntoRealAndIntegerResults) {
  struct Case {
    const char* call;  // the options and operands after "math var=..."
    double want;
  };
  // In the cases with two options the candidates differ clearly, so a changed precedence fails:
  // sin(4) is about -0.76 where sqrt(4) is 2, and 2 to the power 3 is 8 where a random number from
  // 2 to 3 can never be 8.
  const Case cases[] = {
      {"x=0.5 sin=1", std::sin(0.5)},       {"x=0.5 cos=1", std::cos(0.5)},
      {"x=0.5 tan=1", std::tan(0.5)},       {"x=0.5 asin=1", std::asin(0.5)},
      {"x=0.5 acos=1", std::acos(0.5)},     {"x=0.5 sinh=1", std::sinh(0.5)},
      {"x=0.5 cosh=1", std::cosh(0.5)},     {"x=0.5 tanh=1", std::tanh(0.5)},
      {"x=0.5 atan=1", std::atan(0.5)},     {"x=1.0 y=2.0 atan2=1", std::atan2(1.0, 2.0)},
      {"x=2 sqrt=1", std::sqrt(2.0)},       {"x=1.5 exp=1", std::exp(1.5)},
      {"x=10.5 log=1", std::log(10.5)},     {"x=250 log10=1", std::log10(250.0)},
      {"x=2 y=0.5 pow=1", std::pow(2.0, 0.5)},
      {"x=-2.5 abs=1", 2.5},                {"x=-7 abs=1", 7.0},
      // The first option in the command's order wins: sin before sqrt,
      // cos before asin, whatever order the script wrote.
      {"x=4 sqrt=1 sin=1", std::sin(4.0)},  {"x=0.5 asin=1 cos=1", std::cos(0.5)},
      {"x=4.0 y=1.0 sqrt=1 atan2=1", std::atan2(4.0, 1.0)}, {"x=-4 exp=1 abs=1", 4.0},
      {"x=2 y=3 random=1 pow=1", 8.0},
      {"x=0.5", -1.0},                      // no option: nothing stored
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(".var r real = -1\n.var i int = -1\n.label SYSTEM_START\n") +
                          "math var=r " + c.call + "\nmath var=i " + c.call + "\nquit\n"))
        << c.call;
    EXPECT_DOUBLE_EQ(run.r("r"), c.want) << c.call;
    // For example, exp(1.5) is about 4.48 and gives 4, and the absolute value of -2.5 gives 2.
    // Many cases give 0 here, so only the real result above tells sin from cos.
    EXPECT_EQ(run.i("i"), static_cast<std::int64_t>(c.want)) << c.call;  // truncated toward zero
    EXPECT_TRUE(run.reporter.requests.empty()) << c.call;
  }
}

// Integer operands must stay integers throughout. 9007199254740993 is 2^53 + 1, the first positive
// integer a double cannot hold; a detour through double would give 9007199254740992.
TEST(Mathematics, IntegerAbsoluteValueIsExactOnTheWholeRange) {
  ScriptRun run;
  ASSERT_TRUE(run.start(
      ".var a int\n.var b int\n.var c int\n.var big int = 9007199254740993\n.label SYSTEM_START\n"
      "math var=a x=0-big abs=1\n"
      "math var=b x=-9223372036854775807-1 abs=1\n"  // wraps to itself
      "math var=c x=5 abs=1\nquit\n"));
  EXPECT_EQ(run.i("a"), 9007199254740993);  // not rounded through a double
  // The positive counterpart, 2^63, is one more than max64, so the negation comes back to the same
  // value.
  EXPECT_EQ(run.i("b"), min64);
  EXPECT_EQ(run.i("c"), 5);
}

// The bounds are checked inside the script after each draw, and a value out of range quits at
// once. The variable same gets -4 only from the last math line, so finding -4 there proves that
// all 200 rounds passed. Since start() runs one frame by default, the whole script also has to
// finish within that frame.
TEST(Mathematics, RandomStaysInsideSwappedAndExtremeBounds) {
  ScriptRun run;
  std::string src = ".var lo int\n.var hi int\n.var full int\n.var same int\n.label SYSTEM_START\n";
  std::string body;
  for (int k = 0; k < 200; ++k)
    body += "math var=lo x=5 y=3 random=1\n"
            "if lo < 3 || lo > 5\n  quit\nend\n"
            "math var=hi x=9223372036854775806 y=9223372036854775807 random=1\n"
            "if hi < 9223372036854775806\n  quit\nend\n";
  // The full range only has to run without a report, as every 64-bit value is a valid result.
  // Equal bounds leave a single possible value.
  src += body + "math var=full x=-9223372036854775807-1 y=9223372036854775807 random=1\n"
                "math var=same x=-4 y=-4 random=1\nquit\n";
  ASSERT_TRUE(run.start(src));
  EXPECT_TRUE(run.reporter.requests.empty());
  EXPECT_EQ(run.i("same"), -4);
  const std::int64_t lo = run.i("lo");
  EXPECT_TRUE(lo >= 3 && lo <= 5) << lo;
}

// Tests the mapping from a 32-bit draw to the range without a generator. The wanted values are the
// lower bound plus the draw modulo the width, after ordering the bounds: 5 and 3 with draw 2 give
// width 3 and 3 + 2 = 5, and -2 and 2 with draw 9 give width 5 and -2 + 4 = 2.
TEST(Mathematics, RandomRangeArithmetic) {
  struct Case {
    std::int64_t x, y;
    std::uint32_t draw;
    std::int64_t want;
  };
  // Width 2^64 does not fit in 64 bits and would wrap to 0, which cannot be a divisor, hence its
  // own cases. For ranges wider than 2^32 a draw reaches only the lowest 2^32 values, as the
  // 0xFFFFFFFF cases show.
  const Case cases[] = {
      {5, 3, 0, 3},   {5, 3, 1, 4},   {5, 3, 2, 5},   {3, 5, 3, 3},  {-2, 2, 9, 2},
      {min64, max64, 7, min64 + 7},                      // width 2^64: the draw as it is
      {min64, max64, 0xFFFFFFFFu, min64 + 0xFFFFFFFF},
      {max64 - 1, max64, 3, max64},                      // no overflow at the top
      {min64, min64 + 4, 12, min64 + 2},
      {min64, 0, 0xFFFFFFFFu, min64 + 0xFFFFFFFF},       // width 2^63 + 1
  };
  for (const Case& c : cases) EXPECT_EQ(random_between(c.x, c.y, c.draw), c.want) << c.x << " " << c.y;
}

TEST(Mathematics, GeneratorIsTheMersenneTwisterSeededFromTheClock) {
  // Two machines on the same clock draw the same numbers; the draws are
  // those of the standard generator with that seed.
  ScriptRun run;
  // Set after the machine is constructed but before start(), so the seed has to be read from the
  // clock later than construction.
  run.clock = 987654;
  ASSERT_TRUE(run.start(".var a int\n.var b int\n.label SYSTEM_START\n"
                        "math var=a x=0 y=999999 random=1\nmath var=b x=0 y=999999 random=1\nquit\n"));
  // Each random call must consume exactly one draw, and the two checks below must stay in script
  // order because want() advances the generator. The modulus is 1000000 because both bounds, 0 and
  // 999999, are included.
  std::mt19937 want(987654);
  EXPECT_EQ(run.i("a"), static_cast<std::int64_t>(want() % 1000000));
  EXPECT_EQ(run.i("b"), static_cast<std::int64_t>(want() % 1000000));
}

TEST(Mathematics, CrcAndTextArithmeticOfTheTextOperand) {
  ScriptRun run;
  ASSERT_TRUE(run.start(
      ".var c int\n.var e int\n.var s text = \"2*(3+4)\"\n.var j int\n.var z int = 5\n.var both int\n.label SYSTEM_START\n"
      "math var=c text=\"123456789\" crc32=1\n"
      "math var=e text=s eval=1\n"
      "math var=j text=\"漢字\" crc32=1\n"
      "math var=z text=\"\" crc32=1\n"
      "math var=both text=\"1+1\" eval=1 crc32=1\nquit\n"));
  EXPECT_EQ(run.i("both"), static_cast<std::int64_t>(crc32("1+1")));  // CRC-32 comes first
  // The value is above the signed 32-bit maximum, so a sign-extended result would be negative and
  // fail.
  EXPECT_EQ(run.i("c"), 0xCBF43926);  // the check value of CRC-32, unsigned
  EXPECT_EQ(run.i("e"), 14);
  // The checksum covers the CP932 bytes of the text, not the UTF-8 bytes of this source, hence
  // sj().
  EXPECT_EQ(run.i("j"), static_cast<std::int64_t>(crc32(sj("漢字"))));
  // z starts at 5, so reading 0 shows that the checksum of the empty text was really stored.
  EXPECT_EQ(run.i("z"), 0);
}

TEST(Mathematics, ResultOfTheWrongTypeOrNoVariable) {
  ScriptRun text_result;
  ASSERT_TRUE(text_result.start(".var t text\n.label SYSTEM_START\nmath var=`t x=1 sqrt=1\nquit\n"));
  // Comparing the whole list demands exactly one report. The start itself still succeeds, since
  // the report comes while the script runs.
  EXPECT_EQ(text_result.numbers(), std::vector<int>{101140});

  ScriptRun no_variable;  // a constant names no variable: nothing happens
  ASSERT_TRUE(no_variable.start(".label SYSTEM_START\nmath var=3 x=1 sqrt=1\nquit\n"));
  EXPECT_TRUE(no_variable.reporter.requests.empty());
}

TEST(Perspective, PlacementCases) {
  struct Case {
    const char* name;
    const char* setup;  // assignments to I[] and R[]
    double x, y, sx, sy;
  };
  const Case cases[] = {
      {"origin at half the screen", "I[5] = 800\nI[6] = 600\n", 400, 300, 0, 0},
      {"both depth factors 2", "R[27] = 100.0\nR[16] = 100.0\nR[17] = 100.0\n", 0, 0, 200, 200},
      {"no depth", "I[0] = 1\nR[13] = 50.0\nR[14] = 60.0\nR[18] = 10.0\nR[19] = 20.0\nR[16] = 200.0\nR[17] = 50.0\n",
       50 - 10 * 2, 60 - 20 * 0.5, 200, 50},
      // Moving layer with its own depth (I[1] != I[2], I[4] != 0): hand-worked.
      {"layer depth",
       "I[1] = 1\nI[4] = 1\nR[16] = 100.0\nR[17] = 100.0\nR[24] = -100.0\nR[22] = 10.0\nR[20] = 100.0\n"
       "R[21] = 100.0\nR[9] = 3.0\n",
       // s1 = 1, s2 = 2: X = (0-3)*1 + 3*1 + (10*1 - 0 - 0)*2 = 20; Y = 0
       20, 0, 200, 200},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(".var I int[7]\n.var R real[35]\n.label SYSTEM_START\n") + c.setup +
                          "perspective ints=I reals=R\nquit\n"))
        << c.name;
    EXPECT_DOUBLE_EQ(run.r("R", 31), c.x) << c.name;
    EXPECT_DOUBLE_EQ(run.r("R", 32), c.y) << c.name;
    EXPECT_DOUBLE_EQ(run.r("R", 33), c.sx) << c.name;
    EXPECT_DOUBLE_EQ(run.r("R", 34), c.sy) << c.name;
  }
}

TEST(Perspective, ShortArraysReadZeroAndWriteOnlyWhatExists) {
  ScriptRun run;
  ASSERT_TRUE(run.start(".var I int[6]\n.var R real[33]\n.var J int[7]\n.label SYSTEM_START\n"
                        "R[16] = 100.0\nR[17] = 100.0\nR[27] = 100.0\nR[32] = 9.0\n"
                        "perspective ints=I reals=R\n"
                        "J[5] = 100\nperspective ints=J\nquit\n"));
  // I[6] reads 0; R has no 33 or 34: X and Y are written, the rest not.
  EXPECT_DOUBLE_EQ(run.r("R", 31), 0.0);
  // R[32] was set to 9 beforehand, so 0 here proves that Y was written.
  EXPECT_DOUBLE_EQ(run.r("R", 32), 0.0);
  // The missing outputs must not make the array grow.
  EXPECT_EQ(run.var("R").element_count, 33u);
  EXPECT_TRUE(run.reporter.requests.empty());
}

// Positions count from 1 in this command, although the .file lines number from 0. Position 0 and
// an omitted position both give 0 or an empty text. Most targets start at -1 or "x", so these
// results prove a store rather than an untouched variable.
TEST(ScriptInformation, FileCountValuesAndNames) {
  ScriptRun run;
  ASSERT_TRUE(run.start(
      ".file 0 \"start.kvs\" value=11\n"
      ".var count int\n.var v1 int = -1\n.var v2 int = -1\n.var v0 int = -1\n.var v3 int = -1\n"
      ".var n1 text\n.var n2 text = \"x\"\n.var n0 text = \"x\"\n.var none int = -1\n.var player int = -1\n"
      ".label SYSTEM_START\n"
      "script_info var=count count=1\n"
      "script_info var=v1 value=1 position=1\n"
      "script_info var=v2 value=1 position=2\n"
      "script_info var=v0 value=1 position=0\n"
      "script_info var=v3 value=1\n"
      "script_info var=`n1 name=1 position=1\n"
      "script_info var=`n2 name=1 position=2\n"
      "script_info var=`n0 name=1\n"
      "script_info var=none\n"
      "script_info var=player emote=1\n"
      "quit\n"
      ".file 1 \"sub\\\\other.kvs\" value=22\n"
      "quit\n"));
  EXPECT_EQ(run.i("count"), 2);
  EXPECT_EQ(run.i("v1"), 11);
  EXPECT_EQ(run.i("v2"), 22);
  EXPECT_EQ(run.i("v0"), 0);
  EXPECT_EQ(run.i("v3"), 0);
  EXPECT_EQ(run.t("n1"), "start.kvs");
  // The script source holds two backslashes, which the assembler reads as one; the C++ literal
  // here is also a single backslash.
  EXPECT_EQ(run.t("n2"), "sub\\other.kvs");
  EXPECT_EQ(run.t("n0"), "");
  // With no option the command still stores 0, unlike the mathematics command, which leaves its
  // target alone.
  EXPECT_EQ(run.i("none"), 0);
  EXPECT_EQ(run.i("player"), 0);
  EXPECT_EQ(run.numbers(), std::vector<int>{});
}

}  // namespace
}  // namespace kivra::vm::library::testing
