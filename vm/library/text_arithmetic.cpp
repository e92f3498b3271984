/*
 * Evaluates a formula by recursive descent: sums call products, products call factors, and a
 * parenthesis calls back into sums, all advancing one shared position. peek() returns 0 at every
 * kind of ending, so the loops need no end test of their own.
 */
#include "vm/library/text_arithmetic.h"

#include "vm/core/int_ops.h"

namespace kivra::vm::library {

namespace {

class Reader {
public:
  Reader(std::string_view text, int max_depth) : s_(text), max_depth_(max_depth) {}

  std::int64_t expression() {
    std::int64_t value = 0;
    const char sign = peek();
    if (sign == '+' || sign == '-') ++i_;
    value = term();
    // The leading sign covers the whole first term: -2*3+10 is -(2*3)+10 = 4.
    if (sign == '-') value = wrap_neg(value);
    for (char c = peek(); !stopped_ && (c == '+' || c == '-'); c = peek()) {
      ++i_;
      const std::int64_t t = term();
      value = c == '+' ? wrap_add(value, t) : wrap_sub(value, t);
    }
    return value;
  }

private:
  std::int64_t term() {
    std::int64_t value = factor();
    for (char c = peek(); !stopped_ && (c == '*' || c == '/' || c == '%'); c = peek()) {
      ++i_;
      const std::int64_t f = factor();
      if (c == '*') value = wrap_mul(value, f);
      else if (f != 0) value = c == '/' ? wrap_div(value, f) : wrap_rem(value, f);
    }
    return value;
  }

  std::int64_t factor() {
    const char c = peek();
    if (c >= '0' && c <= '9') {
      std::int64_t v = 0;
      // Reads the text directly, without peek(), so a blank ends the number: "12 3" gives 12.
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
        v = wrap_add(wrap_mul(v, 10), s_[i_] - '0');
        ++i_;
      }
      return v;
    }
    if (c == '(') {
      if (depth_ >= max_depth_) {
        // Makes peek() return 0 from here on, so each open level unwinds with its value so far.
        // With max_depth 1, 1+((2)) gives 1+0 = 1.
        stopped_ = true;
        return 0;
      }
      ++i_;
      ++depth_;
      const std::int64_t v = expression();
      --depth_;
      if (!stopped_ && peek() == ')') ++i_;
      return v;
    }
    // Nothing is consumed, so the caller meets the same character next.
    return 0;
  }

  // The next token's character after blanks; 0 at the end or a line feed.
  char peek() {
    if (stopped_) return 0;
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
    if (i_ >= s_.size() || s_[i_] == '\n') return 0;
    return s_[i_];
  }

  std::string_view s_;
  std::size_t i_ = 0;
  int depth_ = 0;
  int max_depth_;
  bool stopped_ = false;
};

}  // namespace

std::int64_t text_arithmetic(std::string_view text, int max_depth) {
  return Reader(text, max_depth).expression();
}

}  // namespace kivra::vm::library
