#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vm/system/text_scanner.h"

namespace kivra::vm::system {
namespace {

// What the field reader stores (elements in order) and the counter counts,
// over text that already has the reader's appended line end where wanted.
struct Fields {
  std::vector<std::string> stored;
  std::int64_t counted = 0;
  void field(std::string_view t) {
    stored.emplace_back(t);
    ++counted;
  }
  void line_end(std::string_view last, bool had_comma, bool had_text) {
    if (had_comma) stored.emplace_back(last);
    else if (!had_text) stored.emplace_back();
    if (had_comma || had_text) ++counted;
  }
};

Fields fields_of(std::string_view s) {
  Fields f;
  scan_fields(s, f);
  return f;
}

TEST(TextScanner, FieldsQuotesBlanksAndLineEnds) {
  using V = std::vector<std::string>;
  struct Case {
    std::string text;
    V stored;
  };
  const Case cases[] = {
      {"a,b\r\nc,\"d,e\"\r\n\r\n", {"a", "b", "c", "\"d,e\"", ""}},
      {"a,  b\r\n", {"a", "b"}},
      {"a  ,b  \r\n", {"a  ", "b  "}},        // blanks after the text belong to the field
      {"\t \"x\",y\n", {"\"x\"", "y"}},      // leading blanks skipped, quotes kept
      {"\"\" x,y\r", {"x", "y"}},          // quotes before blanks go with them
      {"a,b\rc,d\ne,f\r\n", {"a", "b", "c", "d", "e", "f"}},
      {"'x,y',z\r\n", {"'x,y'", "z"}},
      {"\"a,\r\nb,c\r\n", {"b", "c"}},     // a line end closes the double quotes
      {"don't,x\r\nnext,y\r\n", {}},          // the apostrophe runs on: no comma counts
      {"x'y,z\r\nq',r,s\r\n", {"q'", "r", "s"}},
      {"a,,b\r\n", {"a", "", "b"}},
      {"a,\r\n", {"a", ""}},
      {"\x82\x2c\x82\x22,b\r\n", {"\x82\x2c\x82\x22", "b"}},  // trail bytes are never commas or quotes
      {"a,\x82", {"a"}},                      // a lead byte at the very end
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(c.text).stored, c.stored) << c.text;
}

TEST(TextScanner, ReaderAndCounterDisagreeOnLinesWithoutCommas) {
  // A text line without a comma: the reader stores nothing, the counter
  // counts one. A blank line: the reader stores one empty element, the
  // counter nothing. Games' data files may rely on both.
  const Fields text_line = fields_of("only text\r\n");
  EXPECT_TRUE(text_line.stored.empty());
  EXPECT_EQ(text_line.counted, 1);
  const Fields blank = fields_of("\r\n  \r\n");
  EXPECT_EQ(blank.stored, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(blank.counted, 0);
}

TEST(TextScanner, CounterTotals) {
  struct Case {
    std::string text;
    std::int64_t count;
  };
  const Case cases[] = {
      {"a,b\r\nc,\"d,e\"\r\n", 4}, {"a,b", 1},        {"a,b\r\n\r\n\r\nc\r\n", 3},
      {"", 0},                     {",,\n", 3},       {"\"\"\r\n", 0},  // quotes alone are no text
      {"a\rb\nc\r\n", 3},          {"x'y,z\nw,v", 1}, {"a,b\n'", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(fields_of(c.text).counted, c.count) << c.text;
}

TEST(TextScanner, LongFieldsAreCutOnACharacterBoundaryAndScanningGoesOn) {
  std::string big(5000, 'x');
  const Fields f = fields_of(big + ",y\r\n");
  ASSERT_EQ(f.stored.size(), 2u);
  EXPECT_EQ(f.stored[0].size(), max_field_bytes);
  EXPECT_EQ(f.stored[1], "y");
  // A double-byte character across the limit is left out whole.
  std::string dbcs(max_field_bytes - 1, 'a');
  dbcs += "\x88\x9f";
  const Fields g = fields_of(dbcs + ",z\r\n");
  ASSERT_EQ(g.stored.size(), 2u);
  EXPECT_EQ(g.stored[0], std::string(max_field_bytes - 1, 'a'));
  // An apostrophe section running to the end of a large file stays bounded.
  std::string runaway = "don't";
  for (int k = 0; k < 2000; ++k) runaway += ",abcdefgh";
  const Fields r = fields_of(runaway + "\r\n");
  EXPECT_TRUE(r.stored.empty());
  EXPECT_EQ(r.counted, 1);
}

TEST(TextScanner, ClosingLineEndReadsLikeAnAppendedOne) {
  for (std::string text : {"a,b", "a,b\r\n", "x\r", "", "q'r,s", " ,\"\n\"", "\r\n\r\n"}) {
    Fields closed;
    scan_fields(text, closed, true);
    EXPECT_EQ(closed.stored, fields_of(text + "\r\n").stored) << text;
    EXPECT_EQ(closed.counted, fields_of(text + "\r\n").counted) << text;
  }
  // A lead byte at the very end stands alone instead of taking the
  // appended carriage return as its trail byte.
  Fields lead;
  scan_fields("a,\x82", lead, true);
  EXPECT_EQ(lead.stored, (std::vector<std::string>{"a", "\x82"}));
}

struct Lines {
  std::size_t limit;
  std::vector<std::pair<std::string, bool>> seen;
  bool line(std::string_view t, bool ended) {
    seen.emplace_back(std::string(t), ended);
    return seen.size() < limit;
  }
};

TEST(TextScanner, LinesEndAtCrLfCrOrLf) {
  Lines l{100, {}};
  scan_lines("x\r\ny\rz\n\n\x82\x0a" "end", l);
  using P = std::pair<std::string, bool>;
  // The byte after a lead byte belongs to its character, even a line feed.
  EXPECT_EQ(l.seen, (std::vector<P>{{"x", true}, {"y", true}, {"z", true}, {"", true}, {"\x82\x0a" "end", false}}));
  Lines stop{2, {}};
  scan_lines("a\nb\nc\n", stop);
  EXPECT_EQ(stop.seen.size(), 2u);
  using P2 = std::pair<std::string, bool>;
  for (std::string text : {"x\r\ny\r\n", "x\ry", "", "\n"}) {
    Lines closed{100, {}}, appended{100, {}};
    scan_lines(text, closed, true);
    scan_lines(text + "\r\n", appended);
    EXPECT_EQ(closed.seen, appended.seen) << text;
  }
  Lines closed_stop{1, {}};
  scan_lines("only", closed_stop, true);
  EXPECT_EQ(closed_stop.seen, (std::vector<P2>{{"only", true}}));
  Lines longline{100, {}};
  scan_lines(std::string(6000, 'q') + "\n", longline);
  ASSERT_EQ(longline.seen.size(), 2u);
  EXPECT_EQ(longline.seen[0].first.size(), max_line_bytes);
}

}  // namespace
}  // namespace kivra::vm::system
