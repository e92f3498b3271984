// The variable utility (102): character-counted cutting, width and case
// conversion, array resize / insert / delete, type conversion and reset.
#include <gtest/gtest.h>

#include "library_harness.h"

namespace kivra::vm::library::testing {
namespace {

// Runs one utility call on the text t (its result in u) and returns u, or
// the message numbers reported.
struct TextResult {
  // The destination u after the run, in the machine's double-byte encoding. It still reads
  // "unchanged" when the command stored nothing.
  std::string text;
  std::vector<int> messages;
};
// The arguments are spliced into the script as they stand, in UTF-8, while u comes back in the
// machine's encoding. Callers therefore pass the expected text through sj before they compare.
TextResult text_call(const std::string& initial_utf8, const std::string& call) {
  ScriptRun run;
  // Not ASSERT_TRUE: a fatal assertion returns without a value, which does not compile in a
  // function that returns a TextResult.
  EXPECT_TRUE(run.start(".var t text = \"" + initial_utf8 + "\"\n.var u text = \"unchanged\"\n.label SYSTEM_START\n" +
                        "var_util source=`t dest=`u " + call + "\nquit\n"))
      << call;
  return {run.t("u"), run.numbers()};
}

// Positions count from 1, and a start of 0 acts as 1. For a text of n characters the start may be
// at most n+1, and start + length may not pass n+1 either. With n = 3, start=5 is refused by
// itself (120010, or 120110 for a deletion), while start=3 length=2 reaches 5 and is refused for
// its length (120020); a deletion with start=2 length=3 also reaches 5 and gives 120120.
TEST(VariableUtility, SubstringAndDeletionCountCharacters) {
  struct Case {
    const char* text;  // UTF-8
    const char* call;
    const char* want;  // UTF-8; empty with a message
    // 0 when the command must succeed. With any other number, want is not read.
    int message;
  };
  const Case cases[] = {
      // One single-byte and two double-byte characters.
      {"a漢字", "substring=1 start=2 length=2", "漢字", 0},
      {"a漢字", "substring=1 start=1 length=2", "a漢", 0},
      {"a漢字", "substring=1 length=1", "a", 0},            // no start: the first
      {"a漢字", "substring=1 start=0 length=3", "a漢字", 0},
      {"a漢字", "substring=1 start=3", "", 0},              // no length: empty
      {"a漢字", "substring=1 start=4 length=0", "", 0},     // just past the end, nothing taken
      {"a漢字", "substring=1 start=5 length=0", "", 120010},
      {"a漢字", "substring=1 start=3 length=2", "", 120020},
      {"", "substring=1 start=1 length=0", "", 0},
      {"a漢字", "delete=1 start=2 length=1", "a字", 0},
      {"a漢字", "delete=1 start=1 length=3", "", 0},
      {"a漢字", "delete=1 start=2", "a漢字", 0},           // no length deletes nothing
      {"a漢字", "delete=1 start=5 length=1", "", 120110},
      {"a漢字", "delete=1 start=2 length=3", "", 120120},
      // Substring wins over deletion, and both end the command.
      {"abc", "substring=1 delete=1 start=2 length=1 to_full=1", "b", 0},
  };
  for (const Case& c : cases) {
    const TextResult r = text_call(c.text, c.call);
    // A refused command must leave the destination as it was, so a partial cut or a cleared u
    // fails here.
    if (c.message) {
      EXPECT_EQ(r.messages, std::vector<int>{c.message}) << c.text << " " << c.call;
      EXPECT_EQ(r.text, "unchanged") << c.call;
    } else {
      EXPECT_EQ(r.messages, std::vector<int>{}) << c.text << " " << c.call;
      EXPECT_EQ(r.text, sj(c.want)) << c.text << " " << c.call;
    }
  }
}

TEST(VariableUtility, SubstringAtEveryCharacterBoundary) {
  // "a漢b字" taken one character at a time from each start never splits a
  // double-byte character.
  const char* chars[] = {"a", "漢", "b", "字"};
  for (int start = 1; start <= 4; ++start) {
    const TextResult r = text_call("a漢b字", "substring=1 start=" + std::to_string(start) + " length=1");
    EXPECT_EQ(r.text, sj(chars[start - 1])) << start;
    std::string rest;
    // Collects everything from start to the end, which is 5 - start characters, the longest length
    // that start permits. For start=3 the call asks for 2 and expects "b字".
    for (int k = start - 1; k < 4; ++k) rest += chars[k];
    EXPECT_EQ(text_call("a漢b字", "substring=1 start=" + std::to_string(start) + " length=" +
                                      std::to_string(5 - start))
                  .text,
              sj(rest))
        << start;
  }
}

// The _ascii forms change only single-byte letters, while plain upper and lower also change
// full-width, Greek and Cyrillic ones. Widening works character by character: half-width ｶ and its
// sound mark become two full-width characters, not the single ガ. Narrowing joins nothing and
// splits nothing either, so a ready-made ガ stays as it is.
TEST(VariableUtility, WidthAndCaseConversions) {
  struct Case {
    const char* text;
    const char* call;
    const char* want;
  };
  // The order in which the script writes the options has no effect. In the last row AB turns full
  // width, then half width, then lower case; run as written, the same options would end with a
  // full-width "ａｂ".
  const Case cases[] = {
      {"Abc ｶﾞ1", "to_full=1", "Ａｂｃ\u3000カ゛１"},
      {"Ａｂｃ\u3000カ゛１ガ", "to_half=1", "Abc ｶﾞ1ガ"},
      {"abｚαж", "upper_ascii=1", "ABｚαж"},
      {"abｚαж", "upper=1", "ABＺΑЖ"},
      {"ABＺΑЖ", "lower_ascii=1", "abＺΑЖ"},
      {"ABＺΑЖ", "lower=1", "abｚαж"},
      // Several options chain in the command's order: full width first,
      // then upper case of every letter.
      {"ab", "upper=1 to_full=1", "ＡＢ"},
      // Half width after full width gives the ASCII back, then lower case.
      {"AB", "lower_ascii=1 to_half=1 to_full=1", "ab"},
  };
  for (const Case& c : cases) {
    const TextResult r = text_call(c.text, c.call);
    EXPECT_EQ(r.messages, std::vector<int>{}) << c.call;
    EXPECT_EQ(r.text, sj(c.want)) << c.text << " " << c.call;
  }
}

TEST(VariableUtility, TextsStayWithinTheLimitOnACharacterBoundary) {
  // 3000 ASCII bytes become 6000 full-width bytes: cut to 4094 (2047
  // characters), not 4095, which would split one.
  ScriptRun run;
  // The command names no dest, so the converted text goes back into t itself.
  ASSERT_TRUE(run.start(".var t text\n.label SYSTEM_START\n"
                        "loop 3000\n  t = t + \"a\"\nend\n"
                        "var_util source=`t to_full=1\nquit\n"));
  EXPECT_EQ(run.t("t").size(), 4094u);
  // Byte 4092 is where the last of the 2047 characters begins (2046 x 2), so the two bytes from
  // there must form one whole character.
  EXPECT_EQ(run.t("t").substr(4092), sj("ａ"));
}

TEST(VariableUtility, TextOptionsRefuseOtherTypes) {
  // The integer stands once as the source and once as the destination, because both sides have to
  // be texts. The two cutting options are tried without a dest.
  for (const char* call : {"var_util source=i dest=`t to_full=1", "var_util source=`t dest=i upper=1",
                           "var_util source=i substring=1 length=1", "var_util source=i delete=1 length=1"}) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(".var t text = \"ab\"\n.var i int = 7\n.label SYSTEM_START\n") + call +
                          "\nquit\n"));
    EXPECT_EQ(run.numbers(), std::vector<int>{108220}) << call;
    EXPECT_EQ(run.t("t"), "ab") << call;
    EXPECT_EQ(run.i("i"), 7) << call;
  }
}

// Returns a copy of the whole element vector, so one comparison covers both the length and the
// contents.
std::vector<std::int64_t> ints(const ScriptRun& run, std::string_view name) { return run.var(name).integers; }

// The operator takes the current size, 5, as its left operand and the option's value as the right
// one: resize/=2 gives 5 / 2 = 2. Elements below the new size keep their values and added ones
// start at 0.
TEST(VariableUtility, ResizeByOperator) {
  struct Case {
    const char* call;
    std::vector<std::int64_t> want;
  };
  const Case cases[] = {
      {"resize=3", {1, 2, 3}},
      {"resize+=3", {1, 2, 3, 4, 5, 0, 0, 0}},
      {"resize-=2", {1, 2, 3}},
      {"resize*=2", {1, 2, 3, 4, 5, 0, 0, 0, 0, 0}},
      {"resize/=2", {1, 2}},
      {"resize/=0", {1, 2, 3, 4, 5}},  // division by 0 keeps the size
      {"resize=5", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(".var a int[5]\n.label SYSTEM_START\n"
                                      "a[0] = 1\na[1] = 2\na[2] = 3\na[3] = 4\na[4] = 5\n"
                                      "var_util source=a ") +
                          c.call + "\nquit\n"));
    // The size is held in three places, the element vector, element_count and the first dimension,
    // and a resize has to change them together.
    EXPECT_EQ(ints(run, "a"), c.want) << c.call;
    EXPECT_EQ(run.var("a").element_count, c.want.size()) << c.call;
    EXPECT_EQ(run.var("a").dimensions[0], c.want.size()) << c.call;
    EXPECT_TRUE(run.boxes.empty()) << c.call;
  }
}

// The new size must lie between 1 and 4000000. A result of 0 or less opens a message box, a result
// that is too large reports 101100, and neither touches the array. The check applies to the
// wrapped 64-bit result: 5 + (2^63 - 1) becomes -2^63 + 4, so it counts as too small, not as too
// large.
TEST(VariableUtility, RefusedResizesKeepTheArray) {
  const std::string bad_size = sj("変更後の配列サイズが不正です。");
  struct Case {
    const char* call;
    std::vector<int> messages;
    bool box;
  };
  const Case cases[] = {
      {"resize=0", {}, true},
      {"resize-=5", {}, true},
      {"resize-=9223372036854775807", {}, true},
      {"resize=4000001", {101100}, false},
      {"resize*=4611686018427387904", {101100}, false},  // 5 x 2^62 wraps to 2^62: still too many
      {"resize+=9223372036854775807", {}, true},           // wraps negative
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(".var a int[5] = 7\n.label SYSTEM_START\nvar_util source=a ") + c.call +
                          "\nquit\n"));
    EXPECT_EQ(ints(run, "a"), (std::vector<std::int64_t>{7, 7, 7, 7, 7})) << c.call;
    EXPECT_EQ(run.var("a").element_count, 5u) << c.call;
    EXPECT_EQ(run.numbers(), c.messages) << c.call;
    EXPECT_EQ(run.boxes, c.box ? std::vector<std::string>{bad_size} : std::vector<std::string>{}) << c.call;
  }
  // The other side of the limit: 4000000 is accepted, where 4000001 above was not.
  ScriptRun largest;
  ASSERT_TRUE(largest.start(".var a int[5]\n.label SYSTEM_START\nvar_util source=a resize=4000000\nquit\n"));
  EXPECT_EQ(largest.var("a").element_count, 4000000u);
}

TEST(VariableUtility, ArrayOptionsNeedOneDimension) {
  struct Case {
    const char* call;
    const char* box;
  };
  const Case cases[] = {
      {"resize=3", "配列サイズを変更しようとしましたが、この変数は１次元配列ではありません。"},
      {"insert=0", "配列挿入処理をしようとしましたが、この変数は１次元配列ではありません。"},
      {"remove=0", "配列削除処理をしようとしましたが、この変数は１次元配列ではありません。"},
  };
  for (const Case& c : cases)
    for (const char* var : {"grid", "scalar"}) {
      ScriptRun run;
      ASSERT_TRUE(run.start(std::string(".var grid int[2,2] = 4\n.var scalar int = 4\n.label SYSTEM_START\n"
                                        "var_util source=") +
                            var + " " + c.call + "\nquit\n"));
      EXPECT_EQ(run.boxes, std::vector<std::string>{sj(c.box)}) << var << " " << c.call;
      // This refusal appears only as a box. Nothing goes through the reporter, unlike the type
      // errors of the text options.
      EXPECT_TRUE(run.reporter.requests.empty());
      EXPECT_EQ(run.var("grid").element_count, 4u);
      EXPECT_EQ(run.i("grid", 0), 4);
      EXPECT_EQ(run.i("scalar"), 4);
    }
}

// The size stays the same. An insertion puts 0 at the index and drops the last element; a deletion
// closes the gap and puts 0 at the end. An index outside 0 to size - 1 does nothing, so insert=3
// on three elements does not append.
TEST(VariableUtility, InsertAndDeleteShiftElements) {
  struct Case {
    const char* call;
    std::vector<std::int64_t> want;
  };
  // The combined rows depend on the order. insert=0 remove=2 goes {0, 1, 2}, then {0, 1, 0};
  // deleting first would end with {0, 1, 2}. resize+=1 insert=0 goes {1, 2, 3, 0}, then {0, 1, 2,
  // 3}; inserting first would lose the 3.
  const Case cases[] = {
      {"insert=0", {0, 1, 2}},  {"insert=1", {1, 0, 2}},  {"insert=2", {1, 2, 0}},
      {"insert=3", {1, 2, 3}},  {"insert=-1", {1, 2, 3}}, {"remove=0", {2, 3, 0}},
      {"remove=2", {1, 2, 0}},  {"remove=3", {1, 2, 3}},  {"remove=-1", {1, 2, 3}},
      {"insert=4294967296", {1, 2, 3}},  // no 32-bit wrap to index 0
      // Both: the insertion first, then the deletion.
      {"insert=0 remove=2", {0, 1, 0}},
      // Resize before both.
      {"resize+=1 insert=0", {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(".var a int[3]\n.label SYSTEM_START\na[0] = 1\na[1] = 2\na[2] = 3\n"
                                      "var_util source=a ") +
                          c.call + "\nquit\n"));
    EXPECT_EQ(ints(run, "a"), c.want) << c.call;
    // An index out of range is ignored silently, so those rows expect no report.
    EXPECT_TRUE(run.reporter.requests.empty()) << c.call;
  }
}

TEST(VariableUtility, TextAndRealArraysKeepTheirElements) {
  ScriptRun run;
  ASSERT_TRUE(run.start(".var t text[3] = \"x\"\n.var r real[2] = 1.5\n.label SYSTEM_START\n"
                        "t[1] = \"y\"\n"
                        "var_util source=`t insert=0\n"     // "", x, y
                        "var_util source=`t resize+=2\n"    // "", x, y, "", ""
                        "t[4] = \"z\"\n"
                        "var_util source=`t remove=1\n"     // "", y, "", z, ""
                        "var_util source=r resize=3\n"
                        "quit\n"));
  EXPECT_EQ(run.var("t").texts, (std::vector<std::string>{"", "y", "", "z", ""}));
  // The added element is 0.0 although r was declared with 1.5: growth does not apply the declared
  // initial value again.
  EXPECT_EQ(run.var("r").reals, (std::vector<double>{1.5, 1.5, 0.0}));
  EXPECT_TRUE(run.reporter.requests.empty());
}

// Conversion runs only between a text and a number. Equal types, and integer to real, give 108200;
// a text that does not read as a number, such as "1e5", gives 108210. 9007199254740993 is 2^53 +
// 1, which a double cannot hold, so that row fails if integers pass through floating point. Reals
// are written with six decimals, and the sign survives rounding to zero.
TEST(VariableUtility, TypeConversion) {
  struct Case {
    const char* vars;  // declarations of s (source) and d (destination)
    const char* call;
    const char* want_text;  // for a text destination
    double want_number;     // for a number destination
    int message;
  };
  const Case cases[] = {
      {".var s int = -42\n.var d text\n", "source=s dest=`d", "-42", 0, 0},
      {".var s int = 9007199254740993\n.var d text\n", "source=s dest=`d", "9007199254740993", 0, 0},
      {".var s real = 2.5\n.var d text\n", "source=s dest=`d", "2.500000", 0, 0},
      {".var s real = -0.0000004\n.var d text\n", "source=s dest=`d", "-0.000000", 0, 0},
      {".var s text = \"0x1F\"\n.var d int\n", "source=`s dest=d", nullptr, 31, 0},
      {".var s text = \"12.9\"\n.var d int\n", "source=`s dest=d", nullptr, 12, 0},
      {".var s text = \"12.9\"\n.var d real\n", "source=`s dest=d", nullptr, 12.9, 0},
      {".var s text = \"-17\"\n.var d real\n", "source=`s dest=d", nullptr, -17, 0},
      {".var s text = \"1e5\"\n.var d int\n", "source=`s dest=d", nullptr, 0, 108210},
      {".var s text = \"漢\"\n.var d int\n", "source=`s dest=d", nullptr, 0, 108210},
      {".var s int = 1\n.var d real\n", "source=s dest=d", nullptr, 0, 108200},
      {".var s text\n.var d text\n", "source=`s dest=`d", "", 0, 108200},
      {".var s int = 1\n.var d int\n", "source=s", nullptr, 0, 108200},  // no destination: itself
  };
  for (const Case& c : cases) {
    ScriptRun run;
    ASSERT_TRUE(run.start(std::string(c.vars) + ".label SYSTEM_START\nvar_util convert=1 " + c.call + "\nquit\n"))
        << c.vars;
    EXPECT_EQ(run.numbers(), c.message ? std::vector<int>{c.message} : std::vector<int>{}) << c.vars;
    // For a refused conversion only the message is checked; the wanted values in those rows are
    // placeholders.
    if (c.message) continue;
    const Variable& d = run.var("d");
    // A null want_text marks a number destination, and the declared type of d then decides which
    // vector holds the result.
    if (c.want_text) EXPECT_EQ(d.texts.at(0), c.want_text) << c.vars;
    else if (d.type == type_integer) EXPECT_EQ(d.integers.at(0), static_cast<std::int64_t>(c.want_number)) << c.vars;
    else EXPECT_DOUBLE_EQ(d.reals.at(0), c.want_number) << c.vars;
  }
}

// Each option names a type and a class, and both must match: reset_int1 restores a and arr, but
// neither b (class 2) nor c (a real). A reset gives back the value of the declaration's whole
// expression, so t returns to "xy".
TEST(VariableUtility, ResetByClassAndType) {
  ScriptRun run;
  ASSERT_TRUE(run.start(
      ".var a int = 5 class=1\n"
      ".var b int = 6 class=2\n"
      ".var c real = 1.5 class=1\n"
      ".var t text = \"x\" + \"y\" class=3\n"
      ".var n int = 9\n"                       // class 0: always reset
      ".var k int = 3 class=1 scope=keep\n"    // kept globals are never reset
      ".var arr int[3] = 2 class=1\n"
      ".label SYSTEM_START\n"
      "a = 50\nb = 60\nc = 15.0\nt = \"changed\"\nn = 90\nk = 30\n"
      "dim_int var=arr[5] value=8\n"
      "var_util reset=1 reset_int1=1 reset_text3=1\n"
      "quit\n"));
  EXPECT_EQ(run.numbers(), std::vector<int>{});
  EXPECT_EQ(run.i("a"), 5);
  EXPECT_EQ(run.i("b"), 60);
  EXPECT_DOUBLE_EQ(run.r("c"), 15.0);
  EXPECT_EQ(run.t("t"), "xy");
  EXPECT_EQ(run.i("n"), 9);
  EXPECT_EQ(run.i("k"), 30);
  EXPECT_EQ(ints(run, "arr"), (std::vector<std::int64_t>{2, 2, 2}));  // its declared shape again
  // The class outlasts both dim_int and the reset.
  EXPECT_EQ(run.var("arr").var_class, 1);
}

// The class number alone selects nothing: a shares class 4 with r but is an integer, so
// reset_real4 leaves it at 50. n has class 7, which this command does not name, and is still
// expected back at 9.
TEST(VariableUtility, ResetWithoutSelectionTouchesOnlyUnclassedVariables) {
  ScriptRun run;
  ASSERT_TRUE(run.start(".var a int = 5 class=4\n.var r real = 2.0 class=4\n.var n int = 9 class=7\n"
                        ".label SYSTEM_START\na = 50\nr = 3.0\nn = 90\n"
                        "var_util reset=1 reset_real4=1\nquit\n"));
  EXPECT_EQ(run.i("a"), 50);
  EXPECT_DOUBLE_EQ(run.r("r"), 2.0);
  EXPECT_EQ(run.i("n"), 9);
}

}  // namespace
}  // namespace kivra::vm::library::testing

namespace kivra::vm::library::testing {
namespace {

TEST(VariableUtility, ArrayOptionsLeaveSystemVariablesAlone) {
  // The engine's own arrays keep their shape: resizing, inserting and
  // deleting do nothing and report nothing.
  ScriptRun run;
  ASSERT_TRUE(run.start(".label SYSTEM_START\n"
                        "var_util source=`dropped_file resize=5\n"
                        "var_util source=date insert=0\n"
                        "var_util source=date remove=0 resize+=1\nquit\n"));
  EXPECT_TRUE(run.reporter.requests.empty());
  EXPECT_TRUE(run.boxes.empty());
  // The system arrays are looked up by number here. Resizes that took effect would leave 5 and 17
  // elements.
  EXPECT_EQ(run.vm.variables().at(14).element_count, 1024u);
  EXPECT_EQ(run.vm.variables().at(0).element_count, 16u);
}

}  // namespace
}  // namespace kivra::vm::library::testing
