#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "system_harness.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

constexpr std::uint16_t INTS = 1004;

struct ReaderHarness : SystemHarness {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  std::unique_ptr<system::TextReaders> readers;

  ReaderHarness() {
    readers = system::install_text_readers(vm, [this](std::string_view name) {
      asked.emplace_back(name);
      auto it = files.find(std::string(name));
      if (it == files.end()) return std::optional<std::vector<std::uint8_t>>();
      return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
    });
  }
  // The readers' variables, then the body.
  bool start(const std::string& body) {
    assemble(R"(
.var arr text[8]
.var small text[2]
.var n int = -1
.var flag int
.var ints int[4]
)" + body + "\nquit\n");
    system::describe_text_reader_arguments(program.mutable_commands());
    return SystemHarness::start();
  }
  void keep_marks() {
    for (auto& t : mutable_var("arr").texts) t = "keep";
    for (auto& t : mutable_var("small").texts) t = "keep";
  }
};

TEST(TextReaders, FieldReaderFillsTheArrayFromElementZero) {
  ReaderHarness h;
  h.files["data\\table.csv"] = "a,b\r\nc,\"d,e\"\r\n";
  ASSERT_TRUE(h.start("read_fields file=\"Data/Table.CSV\" var=arr[5]\nflag = 1\n"));
  h.keep_marks();
  h.frames(1);
  EXPECT_EQ(h.asked, std::vector<std::string>{"data\\table.csv"});
  EXPECT_EQ(h.var("arr").texts, (std::vector<std::string>{"a", "b", "c", "\"d,e\"", "", "keep", "keep", "keep"}));
  EXPECT_EQ(h.i("flag"), 1);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(TextReaders, FieldCounterCountsOnlyWhenSwitchedOn) {
  ReaderHarness h;
  h.files["t.csv"] = "a,b\r\nc,\"d,e\"\r\n";
  h.files["one.csv"] = "a,b";
  // The count written back through an indirect variable lands in the
  // element it refers to (ints is variable 1004).
  ASSERT_TRUE(h.start(R"(
count_fields file="t.csv" var=n             ; no switch: nothing loaded
count_fields file="T.csv" count=1 var=ints[1]
count_fields file="one.csv" count=1 var=ref_int[4312147165187]
)"));
  ASSERT_EQ(h.number("ints"), INTS);
  ASSERT_EQ(make_reference(INTS, 3), 4312147165187);
  h.frames(1);
  EXPECT_EQ(h.asked, (std::vector<std::string>{"t.csv", "one.csv"}));
  EXPECT_EQ(h.i("n"), -1);
  EXPECT_EQ(h.var("ints").integers, (std::vector<std::int64_t>{0, 4, 0, 1}));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(TextReaders, LineReaderKeepsReturnsAndStopsAtTheFirstDimension) {
  ReaderHarness h;
  h.files["l.txt"] = "x\r\ny\r\n";
  h.files["m.txt"] = "1\n2\n3\n4\n";
  ASSERT_TRUE(h.start(R"(
read_lines file="l.txt" var=arr
read_lines file="m.txt" var=small clear_message=1
)"));
  h.keep_marks();
  h.vm.shared().message.text = "pending";
  h.vm.shared().message.flush = true;
  h.frames(1);
  EXPECT_EQ(h.var("arr").texts, (std::vector<std::string>{"x\r", "y\r", "\r", "", "", "keep", "keep", "keep"}));
  EXPECT_EQ(h.var("small").texts, (std::vector<std::string>{"1\r", "2\r"}));
  EXPECT_EQ(h.vm.shared().message.text, "");
  EXPECT_FALSE(h.vm.shared().message.flush);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(TextReaders, NothingWithoutAFileNameAndFailuresEndTheTurn) {
  {
    ReaderHarness h;
    ASSERT_TRUE(h.start(R"(
read_fields var=arr
read_lines var=arr clear_message=1  ; still clears the message buffer
flag = 1
)"));
    h.vm.shared().message.text = "m";
    h.frames(1);
    EXPECT_TRUE(h.asked.empty());
    EXPECT_EQ(h.i("flag"), 1);
    EXPECT_EQ(h.vm.shared().message.text, "");
  }
  {
    ReaderHarness h;  // a missing file: the command returns -1, the task waits a frame
    ASSERT_TRUE(h.start("read_fields file=\"missing.csv\" var=arr\nflag = 1\n"));
    h.frames(1);
    EXPECT_EQ(h.asked, std::vector<std::string>{"missing.csv"});
    EXPECT_EQ(h.i("flag"), 0);
  }
  {
    ReaderHarness h;  // fields into an integer array
    h.files["t.csv"] = "a,b\r\n";
    ASSERT_TRUE(h.start("read_fields file=\"t.csv\" var=ints\n"));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{msg::wrong_type});
  }
}

// Case and slashes change by character, not by byte: lowering the 0x41 after 0x83 would name
// another file. The plain slash and X that follow whole characters do change.
TEST(TextReaders, FileNamesAreLoweredOutsideDoubleByteCharacters) {
  EXPECT_EQ(system::reader_file_name("A/B\\C.TXT"), "a\\b\\c.txt");
  // 0x83 0x41 ("A" as a trail byte) and 0x95 0x2F stay as they are.
  EXPECT_EQ(system::reader_file_name("\x83\x41/\x95\x2fX"), "\x83\x41\\\x95\x2fx");
}

}  // namespace
}  // namespace kivra::vm::testing
