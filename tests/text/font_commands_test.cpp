// The font command (26) and the text query (27): operators and their
// limits, the slot-0 status copy, the query's order, and the errors.
#include <gtest/gtest.h>

#include "tests/text/text_harness.h"

namespace kivra::text::testing {
namespace {

struct OperatorCase {
  const char* script;  // font command arguments, on slot 1
  std::int64_t FontSlot::*field;
  std::int64_t start, want;
};

TEST(FontCommand, OperatorsAndTheirLimits) {
  const OperatorCase cases[] = {
      {"colour+=0x100000", &FontSlot::colour_1, 0xF00000, 0xFFFFFF},
      {"colour-=0x200000", &FontSlot::colour_1, 0x100000, 0},
      {"colour=0x7FFFFFFF", &FontSlot::colour_1, 0, 0x7FFFFFFF},  // = stores as given
      {"colour2=-1", &FontSlot::colour_2, 0, -1},
      {"colour2+=-5", &FontSlot::colour_2, 3, -2},               // + limits the top only
      {"gradient*=3", &FontSlot::gradient, 4, 8},
      {"gradient*=-3", &FontSlot::gradient, 4, 0},               // a negative product gives 0
      {"rotation/=2", &FontSlot::rotation, 7, 3},
      {"rotation/=-1", &FontSlot::rotation, 7, 0},
      {"blend+=5", &FontSlot::blend, 0, 1},
      {"size/=0", &FontSlot::size, 20, 20},                      // division by 0 leaves it
      {"size*=100", &FontSlot::size, 20, 256},
      {"size-=30", &FontSlot::size, 20, 0},
      {"size=-7", &FontSlot::size, 20, -7},
      {"height+=0x7FFFFFFFFFFFFFFF", &FontSlot::height, 20, 256},  // no overflow on the way
      {"bold-=1", &FontSlot::bold, 0, 0},
      {"bold=1", &FontSlot::bold, 0, 1},
  };
  for (const OperatorCase& c : cases) {
    TextHarness h;
    h.text.slots().slots[1].*c.field = c.start;
    ASSERT_TRUE(h.run(std::string("font slot=1 ") + c.script)) << c.script;
    EXPECT_EQ(h.text.slots().slots[1].*c.field, c.want) << c.script;
    EXPECT_TRUE(h.numbers().empty()) << c.script;
  }
}

TEST(FontCommand, SmoothingTakesTheLowByteAndFontsAreChosenByNumberOrFace) {
  TextHarness h;
  ASSERT_TRUE(h.run(R"(
font slot=2 smoothing=0x1FF font=3
font slot=3 face="Fixed"
font slot=4 face="Nothing like it"
)"));
  const FontSlots& s = h.text.slots();
  EXPECT_EQ(s.slots[2].smoothing, 0xFF);
  EXPECT_EQ(s.slots[2].font, 2);
  EXPECT_EQ(s.slots[3].font, 1);
  EXPECT_EQ(s.slots[4].font, 0);  // unknown faces change nothing
  EXPECT_EQ(s.current, 0);        // the command leaves slot 0 current
}

TEST(FontCommand, OnlySlotZeroUpdatesWhatTheQueryReads) {
  TextHarness h;
  ASSERT_TRUE(h.run(R"(
.var v int[12]
font slot=3 colour=0x112233 size=40
text_query colour=1 var=v[0]
text_query size=1 var=v[1]
font colour=0x445566 colour2=0x010203 gradient=7 rotation=2 blend=1 size=30 height=31 bold=1 smoothing=0
text_query smoothing=1 var=v[2]
text_query colour=1 var=v[3]
text_query colour2=1 var=v[4]
text_query gradient=1 var=v[5]
text_query rotation=1 var=v[6]
text_query blend=1 var=v[7]
text_query size=1 var=v[8]
text_query height=1 var=v[9]
text_query bold=1 var=v[10]
)"));
  const std::int64_t want[] = {0xFFFFFF, 20, 0, 0x445566, 0x010203, 7, 2, 1, 30, 31, 1};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(h.i("v", k), want[k]) << k;
}

// The first argument present in the query's order decides; 11, 1 and 13
// count only with the value 1.
TEST(TextQuery, OrderOfPrecedence) {
  struct Case {
    const char* args;
    std::int64_t want;
  } cases[] = {
      {"height=1 smoothing=1", 1},            // smoothing comes first
      {"bold=1 count=1", 0},                  // bold before the font count
      {"count=1 size=1", 20},
      {"count=1", 3},
      {"count=0", 0},                         // not 1: the next test, none left
      {"p12=5 count=1", 3},
      {"p12=5", 0},
      {"width=1 text=\"I\"", 4},
      {"char_height=1 text=\"I\"", 20},
      {"width=1 char_height=1 text=\"#\"", 20},
      {"width=1", 0},                         // no text
      {"not_japanese=1", 1},                  // the current slot's font, "Prop"
      {"not_japanese=1 font=2", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    TextHarness h;
    ASSERT_TRUE(h.run(std::string(".var v int = 77\ntext_query var=v ") + c.args)) << c.args;
    EXPECT_EQ(h.i("v"), c.want) << c.args;
    EXPECT_TRUE(h.numbers().empty()) << c.args;
  }
}

TEST(TextQuery, FaceNamesByNumberAndMeasuringWithSlotZero) {
  TextHarness h;
  ASSERT_TRUE(h.run(R"(
.var t text[2]
.var v int[2]
text_query face=1 var=t[0]
text_query face=1 font=3 var=t[1]
font slot=0 size=12 smoothing=0
font slot=0 font=2
text_query width=1 text="#" var=v[0]
text_query width=1 text="あ" var=v[1]
)"));
  EXPECT_EQ(h.t("t", 0), "Prop");
  EXPECT_EQ(h.t("t", 1), "Other");
  EXPECT_EQ(h.i("v", 0), 6);   // fixed pitch: size / 2
  EXPECT_EQ(h.i("v", 1), 12);  // and size for a double-byte character
}

TEST(FontErrors, NumbersOutsideTheListAndSlotsOutsideTheEight) {
  struct Case {
    const char* script;
    int number;
  } cases[] = {
      {"font slot=1 font=0", 101010},
      {"font slot=1 font=4", 101240},
      {"font slot=8", 101000},
      {"font slot=-1", 101000},
      {"text_query face=1 font=0 var=v", 101010},
      {"text_query not_japanese=1 font=4 var=v", 101240},
  };
  for (const Case& c : cases) {
    TextHarness h;
    ASSERT_TRUE(h.run(std::string(".var v int\n") + c.script)) << c.script;
    EXPECT_EQ(h.numbers(), std::vector<int>{c.number}) << c.script;
  }
  // The edges of the list are accepted.
  TextHarness h;
  ASSERT_TRUE(h.run("font slot=1 font=1\nfont slot=2 font=3\nfont slot=7"));
  EXPECT_TRUE(h.numbers().empty());
  EXPECT_EQ(h.text.slots().slots[1].font, 0);
  EXPECT_EQ(h.text.slots().slots[2].font, 2);
}

}  // namespace
}  // namespace kivra::text::testing
