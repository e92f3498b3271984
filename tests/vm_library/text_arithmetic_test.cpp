// Text arithmetic: grammar, where reading stops, wrapping and the nesting cap.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "vm/library/text_arithmetic.h"

namespace kivra::vm::library {
namespace {

constexpr std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t max64 = std::numeric_limits<std::int64_t>::max();

TEST(TextArithmetic, Table) {
  struct Case {
    const char* text;
    std::int64_t value;
  };
  const Case cases[] = {
      {"2*(3+4)", 14},
      {"1+2*3", 7},
      {"(1+2)*3", 9},
      {"10-4-3", 3},          // left to right
      {"100/7%4", 2},
      {"-7/2", -3},           // truncation toward zero
      {"-7%2", -1},
      {"7/0", 7},             // division by 0 leaves the left operand
      {"7%0", 7},
      {"7/0*2", 14},
      {"-5", -5},
      {"+5", 5},
      {"7x+1", 7},            // the first token that continues nothing ends it
      {"3 + 4\n+ 100", 7},    // a line feed ends the text
      {" \t 1 +\t2 ", 3},
      {"(2+3", 5},            // the closing parenthesis may be left out
      {"2*(3+4", 14},
      {"", 0},
      {"abc", 0},
      {"*5", 0},              // a factor that is neither counts 0
      {"5+", 5},
      {"5*", 0},
      {"--5", -5},
      {"((((((1))))))+1", 2},
      {"1)+2", 1},
      {"007", 7},
      {"9223372036854775807", max64},
      {"9223372036854775807+1", min64},     // wraps
      {"9223372036854775808", min64},       // a long digit run wraps too
      {"18446744073709551617", 1},
      {"(0-9223372036854775807-1)/(0-1)", min64},  // INT64_MIN / -1
      {"(0-9223372036854775807-1)%(0-1)", 0},
      {"(0-9223372036854775807-1)*(0-1)", min64},
      {"-9223372036854775808", min64},
  };
  for (const Case& c : cases) EXPECT_EQ(text_arithmetic(c.text), c.value) << c.text;
}

TEST(TextArithmetic, NestingPastTheCapEndsTheReading) {
  // 3 levels allowed: the fourth "(" is a factor of 0 and ends the text.
  EXPECT_EQ(text_arithmetic("(((5)))", 3), 5);
  EXPECT_EQ(text_arithmetic("1+((((5))))", 3), 1);
  EXPECT_EQ(text_arithmetic("2*(3+(4*((9", 3), 2 * (3 + 4 * 0));
  // Far more parentheses than the default cap, without exhausting the stack.
  const std::string deep = std::string(1000000, '(') + "1";
  EXPECT_EQ(text_arithmetic(deep), 0);
  EXPECT_EQ(text_arithmetic("7+" + deep), 7);
  const std::string fits = std::string(text_arithmetic_max_depth, '(') + "1";
  EXPECT_EQ(text_arithmetic(fits), 1);
}

}  // namespace
}  // namespace kivra::vm::library
