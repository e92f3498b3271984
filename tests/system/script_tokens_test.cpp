// The script-line tokeniser: each kind of token, and block comments that
// run over lines.
#include "system/script_tokens.h"

#include <gtest/gtest.h>

namespace kivra::system {
namespace {

using K = TokenKind;

TEST(ScriptTokens, SplitsALineIntoItsKinds) {
  struct Case {
    std::string line;
    bool in_comment_before;
    std::vector<ScriptToken> tokens;
    bool in_comment_after;
  } cases[] = {
      {"x += 0x1F;", false, {{"x", K::name}, {" ", K::spaces}, {"+=", K::punctuation}, {" ", K::spaces},
                             {"0x1F", K::number}, {";", K::punctuation}}, false},
      {"\t\tcall(\"a \\\" b\") // end", false,
       {{"\t\t", K::tabs}, {"call", K::name}, {"(", K::punctuation}, {"\"a \\\" b\"", K::quoted},
        {")", K::punctuation}, {" ", K::spaces}, {"// end", K::comment}}, false},
      {"\x82\xa0\x82\xa2\xb1=1", false, {{"\x82\xa0\x82\xa2\xb1", K::double_byte}, {"=", K::punctuation},
                                         {"1", K::number}}, false},
      {"a /* b */ c /* d", false, {{"a", K::name}, {" ", K::spaces}, {"/* b */", K::comment}, {" ", K::spaces},
                                   {"c", K::name}, {" ", K::spaces}, {"/* d", K::comment}}, true},
      {"still inside", true, {{"still inside", K::comment}}, true},
      {"*/x", true, {{"*/", K::comment}, {"x", K::name}}, false},
      {"\"open", false, {{"\"open", K::quoted}}, false},
      {"", true, {}, true},
      {"\x82", false, {{"\x82", K::double_byte}}, false},  // a lead byte at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    bool state = c.in_comment_before;
    EXPECT_EQ(tokenise_line(c.line, state), c.tokens);
    EXPECT_EQ(state, c.in_comment_after);
  }
}

}  // namespace
}  // namespace kivra::system
