// Variable information (103): type, shape, text measures, search and the
// smallest text, with search bounds that never leave the array.
#include <gtest/gtest.h>

#include "library_harness.h"

namespace kivra::vm::library::testing {
namespace {

constexpr const char* vars =
    ".var i int = 7\n"
    ".var r real = 1.5\n"
    ".var t text = \"漢a\"\n"
    ".var h text = \"ｱb\"\n"
    ".var e text\n"
    ".var grid int[3,4,2]\n"
    ".var nums int[5]\n"
    ".var reals real[4]\n"
    ".var names text[5]\n"
    ".var out int = -99\n"
    ".var rout real = -99.0\n";

constexpr const char* fill =
    "nums[0] = 4\nnums[1] = 8\nnums[2] = 4\nnums[3] = -1\nnums[4] = 8\n"
    "reals[0] = 0.5\nreals[1] = 2.25\nreals[2] = 0.5\nreals[3] = 2.25\n"
    "names[0] = \"pear\"\nnames[1] = \"apple\"\nnames[2] = \"fig\"\nnames[3] = \"Apple\"\nnames[4] = \"apple\"\n";

struct Answer {
  std::int64_t value;
  std::vector<int> messages;
};

Answer ask(const std::string& call) {
  ScriptRun run;
  EXPECT_TRUE(run.start(std::string(vars) + ".label SYSTEM_START\n" + fill + "var_info result=out " + call +
                        "\nquit\n"))
      << call;
  return {run.i("out"), run.numbers()};
}

TEST(VariableInformation, TypeShapeAndTextMeasures) {
  struct Case {
    const char* call;
    std::int64_t want;
  };
  const Case cases[] = {
      {"var=i type=1", 1},          {"var=r type=1", 2},           {"var=`t type=1", 3},
      {"var=i dims=1", 0},          {"var=grid[0,0,0] dims=1", 3}, {"var=grid[0,0,0] dim1=1", 3},
      {"var=grid[0,0,0] dim2=1", 4}, {"var=grid[0,0,0] dim3=1", 2}, {"var=grid[0,0,0] dim4=1", 0},
      {"var=grid[0,0,0] dim8=1", 0}, {"var=i dim1=1", 0},
      {"var=`t char_width=1", 2},   {"var=`h char_width=1", 1},
      {"var=`t length=1", 2},       {"var=`h length=1", 2},       {"var=`e length=1", 0},
      {"var=`t char_code=1", 0x8ABF},  // 漢
      {"var=`h char_code=1", 0xB1},    // ｱ
      {"var=`e char_code=1", 0},
      {"var=`names[1] char_code=1", 'a'},  // the element the variable argument names
      {"var=`names[1] length=1", 5},
      // The first option in the command's order: type before dims.
      {"var=grid[0,0,0] dims=1 type=1", 1},
      {"var=i", -99},  // no option: nothing stored
  };
  for (const Case& c : cases) {
    const Answer a = ask(c.call);
    EXPECT_EQ(a.messages, std::vector<int>{}) << c.call;
    EXPECT_EQ(a.value, c.want) << c.call;
  }
}

TEST(VariableInformation, TextMeasuresRefuseWhatHasNoText) {
  const Answer empty = ask("var=`e char_width=1");
  EXPECT_EQ(empty.messages, std::vector<int>{101450});
  EXPECT_EQ(empty.value, -99);
  const Answer number = ask("var=i length=1");
  EXPECT_EQ(number.messages, std::vector<int>{108220});
  EXPECT_EQ(ask("var=nums smallest=1").messages, std::vector<int>{108220});

  ScriptRun run;  // the empty-text message names the command and the option
  ASSERT_TRUE(run.start(std::string(vars) + ".label SYSTEM_START\nvar_info var=`e result=out char_width=1\nquit\n"));
  ASSERT_EQ(run.reporter.requests.size(), 1u);
  const auto& args = run.reporter.requests[0].args;
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(std::get<std::string>(args[0]), "var_info");
  EXPECT_EQ(std::get<std::string>(args[1]), "char_width");
}

TEST(VariableInformation, SearchFromAStartToTheEnd) {
  struct Case {
    const char* call;
    std::int64_t want;
  };
  const Case cases[] = {
      {"var=nums find=1 int_value=8", 1},
      {"var=nums find=1 int_value=8 from=2", 4},
      {"var=nums find=1 int_value=-1", 3},
      {"var=nums find=1 int_value=5", -1},
      {"var=nums find=1", -1},                    // no value: 0, not there
      {"var=nums find=1 int_value=8 from=5", -1},  // at the end
      {"var=nums find=1 int_value=8 from=4000000000", -1},
      {"var=nums find=1 int_value=4 from=-1", -1},   // a negative start finds nothing
      {"var=nums find=1 int_value=4 from=-4294967296", -1},
      {"var=reals find=1 real_value=2.25", 1},
      {"var=reals find=1 real_value=2.25 from=2", 3},
      {"var=reals find=1 real_value=0.25", -1},
      {"var=`names find=1 text_value=\"apple\"", 1},
      {"var=`names find=1 text_value=\"apple\" from=2", 4},
      {"var=`names find=1 text_value=\"APPLE\"", -1},
      // A multi-dimensional array is searched over its first dimension's
      // size in element order.
      {"var=grid[0,0,0] find=1 int_value=0 from=2", 2},
      {"var=grid[0,0,0] find=1 int_value=0 from=3", -1},
      // The engine's arrays are read element by element through the hook.
      {"var=date find=1 int_value=0 from=3", 3},
      {"var=date find=1 int_value=1", -1},
      {"var=date find=1 from=16", -1},
      {"var=`command_line find=1 text_value=\"\" from=8", 8},
      {"var=`command_line find=1 text_value=\"x\"", -1},
  };
  for (const Case& c : cases) {
    const Answer a = ask(c.call);
    EXPECT_EQ(a.messages, std::vector<int>{}) << c.call;
    EXPECT_EQ(a.value, c.want) << c.call;
  }
}

TEST(VariableInformation, SmallestTextInAnInclusiveRange) {
  struct Case {
    const char* call;
    std::int64_t want;
  };
  const Case cases[] = {
      {"var=`names smallest=1", 3},              // "Apple": byte order puts capitals first
      {"var=`names smallest=1 from=0 to=2", 1},
      {"var=`names smallest=1 from=1 to=1", 1},
      {"var=`names smallest=1 from=4", 4},
      {"var=`names smallest=1 from=4 to=99", 4},  // the end clamps to the last element
      {"var=`names smallest=1 from=-1", -1},
      {"var=`names smallest=1 from=3 to=2", -1},
      {"var=`names smallest=1 from=5", -1},
      {"var=`names smallest=1 from=1 to=4", 3},
  };
  for (const Case& c : cases) {
    const Answer a = ask(c.call);
    EXPECT_EQ(a.messages, std::vector<int>{}) << c.call;
    EXPECT_EQ(a.value, c.want) << c.call;
  }
  // Byte order treats bytes as unsigned: a double-byte text sorts after ASCII.
  ScriptRun run;
  ASSERT_TRUE(run.start(".var n text[3]\n.var out int\n.label SYSTEM_START\n"
                        "n[0] = \"漢\"\nn[1] = \"z\"\nn[2] = \"ｱ\"\nvar_info var=`n result=out smallest=1\nquit\n"));
  EXPECT_EQ(run.i("out"), 1);
}

TEST(VariableInformation, RealResultsTakeTheNumber) {
  ScriptRun run;
  ASSERT_TRUE(run.start(std::string(vars) + ".label SYSTEM_START\n" + fill +
                        "var_info var=`names result=rout find=1 text_value=\"fig\"\nquit\n"));
  EXPECT_DOUBLE_EQ(run.r("rout"), 2.0);
}

}  // namespace
}  // namespace kivra::vm::library::testing
