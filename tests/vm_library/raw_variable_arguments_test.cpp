// The variable arguments of the variable utility (102) and the variable
// information command (103) name a variable by its plain name, whatever its
// type: the assembler writes them without a text-to-number conversion, so a
// text variable whose text is not a number is still just the variable named.
#include <gtest/gtest.h>

#include "library_harness.h"

namespace kivra::vm::library::testing {
namespace {

constexpr const char* vars =
    ".var t text = \"abc\"\n"
    ".var u text = \"unchanged\"\n"
    ".var hex text = \"0x1F\"\n"
    ".var names text[3]\n"
    ".var i int = 42\n"
    ".var r real = 0.0\n"
    ".var out int = -99\n"
    ".var rout real = -99.0\n";

TEST(RawVariableArguments, PlainTextVariablesAreNamedNotConverted) {
  struct Case {
    const char* call;
    const char* var;  // the variable read back
    const char* want_text;  // nullptr: read `want_number` from an integer or real variable
    double want_number;
  };
  const Case cases[] = {
      // Text editing between two plain text variables, and in place.
      {"var_util source=t dest=u upper_ascii=1", "u", "ABC", 0},
      {"var_util source=t upper_ascii=1", "t", "ABC", 0},
      {"var_util source=t dest=u substring=1 start=2 length=2", "u", "bc", 0},
      {"var_util source=names[1] dest=u substring=1 start=1 length=1", "u", "n", 0},
      // Type conversion in both directions with plain names.
      {"var_util convert=1 source=i dest=u", "u", "42", 0},
      {"var_util convert=1 source=hex dest=i", "i", nullptr, 31},
      {"var_util convert=1 source=hex dest=r", "r", nullptr, 31},
      // Array editing on a text array named without an index.
      {"var_util source=names resize+=2\nvar_info var=names result=out dim1=1", "out", nullptr, 5},
      // Information about a text variable and a text element.
      {"var_info var=t result=out type=1", "out", nullptr, 3},
      {"var_info var=t result=out length=1", "out", nullptr, 3},
      {"var_info var=t result=out char_code=1", "out", nullptr, 'a'},
      {"var_info var=names[1] result=out char_width=1", "out", nullptr, 1},
      {"var_info var=names result=out find=1 text_value=\"only\"", "out", nullptr, 2},
      // A real result variable named plainly.
      {"var_info var=t result=rout length=1", "rout", nullptr, 3},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(vars) + ".label SYSTEM_START\nnames[1] = \"name\"\nnames[2] = \"only\"\n" +
                          c.call + "\nquit\n"))
        << c.call;
    EXPECT_TRUE(run.numbers().empty()) << c.call << ": " << ::testing::PrintToString(run.numbers());
    const Variable& v = run.var(c.var);
    if (c.want_text) {
      EXPECT_EQ(run.t(c.var), c.want_text) << c.call;
    } else if (v.type == type_real) {
      EXPECT_DOUBLE_EQ(run.r(c.var), c.want_number) << c.call;
    } else {
      EXPECT_EQ(run.i(c.var), static_cast<std::int64_t>(c.want_number)) << c.call;
    }
  }
}

TEST(RawVariableArguments, ReferenceFormStillNamesTheSameVariable) {
  // Scripts that wrote the reference form keep working beside the plain form.
  ScriptRun run;
  ASSERT_TRUE(run.start(std::string(vars) +
                        ".label SYSTEM_START\n"
                        "var_util source=`t dest=u upper_ascii=1\n"
                        "var_info var=`u result=out length=1\nquit\n"));
  EXPECT_TRUE(run.numbers().empty());
  EXPECT_EQ(run.t("u"), "ABC");
  EXPECT_EQ(run.i("out"), 3);
}

}  // namespace
}  // namespace kivra::vm::library::testing
