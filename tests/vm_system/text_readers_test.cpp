#include <gtest/gtest.h>

#include <map>

#include "system_harness.h"
#include "vm/core/messages.h"

namespace kivra::vm::testing {
namespace {

constexpr std::uint16_t ARR = 1000, SMALL = 1001, N = 1002, FLAG = 1003, INTS = 1004;

struct ReaderHarness : SystemHarness {
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;
  std::unique_ptr<system::TextReaders> readers;

  ReaderHarness() {
    system::describe_text_reader_arguments(program.mutable_commands());
    readers = system::install_text_readers(vm, [this](std::string_view name) {
      asked.emplace_back(name);
      auto it = files.find(std::string(name));
      if (it == files.end()) return std::optional<std::vector<std::uint8_t>>();
      return std::optional<std::vector<std::uint8_t>>(std::vector<std::uint8_t>(it->second.begin(), it->second.end()));
    });
    declare(ARR, type_text, {8});
    declare(SMALL, type_text, {2});
    declare_int(N, -1);
    declare_int(FLAG);
    declare(INTS, type_integer, {4});
  }
  void keep_marks() {
    for (auto& t : vm.variables()[ARR].texts) t = "keep";
    for (auto& t : vm.variables()[SMALL].texts) t = "keep";
  }
};

TEST(TextReaders, FieldReaderFillsTheArrayFromElementZero) {
  ReaderHarness h;
  h.files["data\\table.csv"] = "a,b\r\nc,\"d,e\"\r\n";
  Script s;
  s.cmd(Command::read_fields,
        {arg(args::read_fields::file, text("Data/Table.CSV"), 3), arg(args::read_fields::var, element(ARR, {5}))});
  s.let(var(FLAG), num(1));
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.keep_marks();
  h.frames(1);
  EXPECT_EQ(h.asked, std::vector<std::string>{"data\\table.csv"});
  EXPECT_EQ(h.vm.variables()[ARR].texts,
            (std::vector<std::string>{"a", "b", "c", "\"d,e\"", "", "keep", "keep", "keep"}));
  EXPECT_EQ(h.i(FLAG), 1);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(TextReaders, FieldCounterCountsOnlyWhenSwitchedOn) {
  ReaderHarness h;
  h.files["t.csv"] = "a,b\r\nc,\"d,e\"\r\n";
  h.files["one.csv"] = "a,b";
  h.declare(50, type_integer);
  Script s;
  s.cmd(Command::count_fields, {arg(args::count_fields::file, text("t.csv"), 3),
                                arg(args::count_fields::var, var(N))});  // no switch: nothing loaded
  s.cmd(Command::count_fields, {arg(args::count_fields::file, text("T.csv"), 3), arg(args::count_fields::count, num(1)),
                                arg(args::count_fields::var, element(INTS, {1}))});
  // The count written back through an indirect variable lands in the element.
  ExpressionEncoder e;
  e.open_index(50);
  e.integer(make_reference(INTS, 3));
  e.op(')');
  s.cmd(Command::count_fields, {arg(args::count_fields::file, text("one.csv"), 3),
                                arg(args::count_fields::count, num(1)), arg(args::count_fields::var, e.take())});
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.asked, (std::vector<std::string>{"t.csv", "one.csv"}));
  EXPECT_EQ(h.i(N), -1);
  EXPECT_EQ(h.vm.variables()[INTS].integers, (std::vector<std::int64_t>{0, 4, 0, 1}));
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(TextReaders, LineReaderKeepsReturnsAndStopsAtTheFirstDimension) {
  ReaderHarness h;
  h.files["l.txt"] = "x\r\ny\r\n";
  h.files["m.txt"] = "1\n2\n3\n4\n";
  Script s;
  s.cmd(Command::read_lines, {arg(args::read_lines::file, text("l.txt"), 3), arg(args::read_lines::var, var(ARR))});
  s.cmd(Command::read_lines, {arg(args::read_lines::file, text("m.txt"), 3), arg(args::read_lines::var, var(SMALL)),
                              arg(args::read_lines::clear_message, num(1))});
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.keep_marks();
  h.vm.message.text = "pending";
  h.vm.message.flush = true;
  h.frames(1);
  EXPECT_EQ(h.vm.variables()[ARR].texts,
            (std::vector<std::string>{"x\r", "y\r", "\r", "", "", "keep", "keep", "keep"}));
  EXPECT_EQ(h.vm.variables()[SMALL].texts, (std::vector<std::string>{"1\r", "2\r"}));
  EXPECT_EQ(h.vm.message.text, "");
  EXPECT_FALSE(h.vm.message.flush);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(TextReaders, NothingWithoutAFileNameAndFailuresEndTheTurn) {
  {
    ReaderHarness h;
    Script s;
    s.cmd(Command::read_fields, {arg(args::read_fields::var, var(ARR))});
    s.cmd(Command::read_lines, {arg(args::read_lines::var, var(ARR)),
                                arg(args::read_lines::clear_message, num(1))});  // still clears the message buffer
    s.let(var(FLAG), num(1));
    s.stop();
    ASSERT_TRUE(h.start(s));
    h.vm.message.text = "m";
    h.frames(1);
    EXPECT_TRUE(h.asked.empty());
    EXPECT_EQ(h.i(FLAG), 1);
    EXPECT_EQ(h.vm.message.text, "");
  }
  {
    ReaderHarness h;  // a missing file: the command returns -1, the task waits a frame
    Script s;
    s.cmd(Command::read_fields,
          {arg(args::read_fields::file, text("missing.csv"), 3), arg(args::read_fields::var, var(ARR))});
    s.let(var(FLAG), num(1));
    s.stop();
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.asked, std::vector<std::string>{"missing.csv"});
    EXPECT_EQ(h.i(FLAG), 0);
  }
  {
    ReaderHarness h;  // fields into an integer array
    h.files["t.csv"] = "a,b\r\n";
    Script s;
    s.cmd(Command::read_fields,
          {arg(args::read_fields::file, text("t.csv"), 3), arg(args::read_fields::var, var(INTS))});
    s.stop();
    ASSERT_TRUE(h.start(s));
    h.frames(1);
    EXPECT_EQ(h.numbers(), std::vector<int>{msg::wrong_type});
  }
}

TEST(TextReaders, FileNamesAreLoweredOutsideDoubleByteCharacters) {
  EXPECT_EQ(system::reader_file_name("A/B\\C.TXT"), "a\\b\\c.txt");
  // 0x83 0x41 ("A" as a trail byte) and 0x95 0x2F stay as they are.
  EXPECT_EQ(system::reader_file_name("\x83\x41/\x95\x2fX"), "\x83\x41\\\x95\x2fx");
}

}  // namespace
}  // namespace kivra::vm::testing
