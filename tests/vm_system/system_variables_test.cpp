#include <gtest/gtest.h>

#include <numbers>

#include "system_harness.h"
#include "vm/core/messages.h"
#include "vm/system/folder_text.h"

namespace kivra::vm::testing {
namespace {

constexpr std::uint16_t X = 1000, Y = 1001, T = 1003, U = 1004, R = 1005;
constexpr std::uint16_t I = 1010;  // first of a run of integer variables

system::SystemContext sample_context() {
  system::SystemContext c;
  c.command_line = {"C:\\game\\kivra.exe", "/debug", "\x82\xa0"};
  c.game_folder = "/opt/games/demo";
  c.data_folder = "/opt/games/demo/data/";
  c.save_folder = "/home/player/.local/share/kivra/\xe8\xa1\xa8";  // ends in a 0x5C trail byte
  c.os_version_code = 91;
  c.debug_mode = true;
  c.save_location_mode = 2;
  c.user_preference = -7;
  c.data_folder_read_only = true;
  c.has_start_time = true;
  c.start_time = {2026, 1, 2, 5, 3, 4, 5, 6};
  return c;
}

TEST(SystemVariables, IntegerReadsByNumber) {
  SystemHarness h(sample_context());
  h.program.set_highest_variable(1100);
  auto& info = h.sys->info();
  info.directx_version = 9;
  info.sound_in_use = true;
  info.gpu_drawing = true;
  info.desktop_bits_per_pixel = 24;
  info.desktop_width = 1920;
  info.desktop_height = 1080;
  info.maximise_event = 1;
  info.minimise_event = 2;
  info.close_event = 1;
  info.title_click_event = 4;
  info.last_menu_command = std::int64_t{1} << 40;
  info.mouse_x = {10, 11, 12, 13};
  info.mouse_y = {-20, 21, 22, 23};
  info.last_key = 65;
  info.last_button = 2;
  info.dropped_files = {"a.txt", "b.txt"};
  info.dropped_file_count = 2;
  h.vm.frame_counter = 77;
  h.vm.walk_counter = 78;
  h.process->memory_figures = {std::uint64_t{8} << 30, std::uint64_t{2} << 30, 0, 0};

  struct Case {
    std::uint32_t number, element;
    std::int64_t expected;
  };
  const Case cases[] = {
      {2, 0, 91},           {3, 0, 9},          {4, 0, 1},           {5, 0, 0xFFFFFFFF},  // 8 GiB saturates
      {6, 0, 75},           {7, 0, 0x80000000}, {8, 0, 0},           {9, 0, 1},
      {11, 0, 1},           {13, 0, 2},         {15, 0, 2},          {48, 0, 0},
      {49, 0, 999},         {108, 0, 555},      {109, 0, 77},        {110, 0, 78},
      {112, 0, 2},          {113, 0, 1},        {114, 0, 24},        {115, 0, 1920},
      {116, 0, 1080},       {117, 0, 1},        {118, 0, 2},         {119, 0, 1},
      {120, 0, 4},          {121, 0, -7},       {126, 0, 2},         {132, 0, std::int64_t{1} << 40},
      {133, 0, 10},         {134, 0, 10},       {135, 0, 11},        {137, 0, 13},
      {138, 0, -20},        {139, 0, -20},      {140, 0, 21},        {142, 0, 23},
      {145, 0, 65},         {146, 0, 2},        {999, 0, 0},         {548, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(h.get(c.number, c.element), c.expected) << c.number << "[" << c.element << "]";
  EXPECT_DOUBLE_EQ(h.sys->read_real(h.vm, 10, 0), std::numbers::pi);
  EXPECT_DOUBLE_EQ(h.sys->read_real(h.vm, 11, 0), 0.0);
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(SystemVariables, TextReadsByNumber) {
  SystemHarness h(sample_context());
  h.vm.message.text = "hello";
  h.vm.message.attributes = "EEEEE";
  struct Case {
    std::uint32_t number, element;
    std::string expected;
  };
  const Case cases[] = {
      {12, 0, "C:\\game\\kivra.exe"},
      {12, 2, "\x82\xa0"},
      {12, 3, ""},
      {12, 9, ""},
      {103, 0, "\\opt\\games\\demo\\"},
      {104, 0, "\\opt\\games\\demo\\data\\"},
      {105, 0, "\\home\\player\\.local\\share\\kivra\\\x95\x5c\\"},
      {106, 0, "\\home\\player\\.local\\share\\"},
      {107, 0, "\\home\\player\\Documents\\"},
      {122, 0, "hello"},
      {123, 0, "EEEEE"},
      {125, 0, ""},  // outside any task
      {127, 0x141, "A"},
      {127, 0, ""},
      {128, 0, "W0"},
      {129, 0, "S0"},
      {130, 0, ""},
      {131, 0, "M0"},
      {500, 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(h.get_text(c.number, c.element), c.expected) << c.number;
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(SystemVariables, FolderTextsEndInOneSeparator) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"/a/b", "\\a\\b\\"},
      {"/a/b/", "\\a\\b\\"},
      {"/x/\xe8\xa1\xa8", "\\x\\\x95\x5c\\"},  // a trail byte 0x5C is no separator
      {"/bad/\xff", ""},                          // not UTF-8: no text naming another place
  };
  for (const auto& [host, expected] : cases) EXPECT_EQ(system::folder_text(host), expected) << host;
}

TEST(SystemVariables, DatesFromTheLocalClockAndTheStartTime) {
  SystemHarness h(sample_context());
  const std::int64_t now[8] = {2026, 12, 21, 1, 9, 30, 15, 250};
  const std::int64_t start[8] = {2026, 1, 2, 5, 3, 4, 5, 6};
  for (std::uint32_t e = 0; e < 8; ++e) {
    EXPECT_EQ(h.get(0, e), now[e]) << e;
    EXPECT_EQ(h.get(0, e + 8), start[e]) << e;
  }
  h.now.second = 16;
  EXPECT_EQ(h.get(0, 6), 16);
  EXPECT_EQ(h.get(0, 16), 0);
  // Without a given start time the installation takes one.
  SystemHarness later;
  EXPECT_EQ(later.get(0, 8), 2026);
  EXPECT_EQ(later.get(0, 15), 250);
}

TEST(SystemVariables, DroppedFileNamesAndTheirCount) {
  SystemHarness h;
  h.declare(14, type_text, {4});
  h.declare(15, type_integer);
  h.declare_int(X);
  h.declare(T, type_text);
  h.declare(U, type_text);
  Script s;
  s.let(var(15), num(9));  // more than held: only the names of the last drop
  s.let(var(X), var(15));
  s.let_text(var(T), element(14, {1}));
  s.let(var(15), num(-3));
  s.let_text(var(U), element(14, {0}));  // count 0: reported
  s.stop();
  h.sys->info().dropped_files = {"x.png", "y.png"};
  h.sys->info().dropped_file_count = 1;
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 2);
  EXPECT_EQ(h.t(T), "y.png");
  EXPECT_EQ(h.sys->info().dropped_file_count, 0u);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::index_out_of_range});
}

TEST(SystemVariables, WritesByNumberAndRefusals) {
  SystemHarness h;
  for (std::uint16_t n : {117, 118, 119, 120, 132, 145, 146, 2}) h.declare(n, type_integer);
  for (std::uint16_t n : {122, 123, 128, 131}) h.declare(n, type_text);
  h.declare(10, type_real);
  Script s;
  s.let(var(117), num(0x102));  // low 8 bits
  s.let(var(118), num(3), 1);   // the operator is ignored: set
  s.let(var(132), num(-5));
  s.let(var(145), num((std::int64_t{1} << 32) + 7));
  s.let(var(146), num(4));
  s.let_text(var(128), text("W1"));
  s.let_text(var(131), text("M2"), 1);
  s.let_text(var(122), text("new"));
  s.let_text(var(123), text("AB"));
  s.let(var(10), real(1.0), 0, 2);  // an unwritable real: nothing, silently
  s.let(whole(117), num(9));        // a whole system variable: nothing
  s.let(var(2), num(1));            // unwritable: reported, the task stops
  s.let(var(117), num(5));
  s.stop();
  h.vm.message.text = "old text";
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  const auto& info = h.sys->info();
  EXPECT_EQ(info.maximise_event, 2);
  EXPECT_EQ(info.minimise_event, 3);
  EXPECT_EQ(info.last_menu_command, -5);
  EXPECT_EQ(info.last_key, 7);
  EXPECT_EQ(info.last_button, 4);
  EXPECT_EQ(h.sys->layer_path(), "W1");
  EXPECT_EQ(h.sys->menu_path(), "M2");
  EXPECT_EQ(h.vm.message.text, "new");
  EXPECT_EQ(h.vm.message.attributes, "AB");
  EXPECT_EQ(h.get(128), 0);
  EXPECT_EQ(h.get_text(128), "W1");
  ASSERT_EQ(h.numbers(), std::vector<int>{msg::not_writable});
  EXPECT_TRUE(h.vm.quit_requested);
}

TEST(SystemVariables, StoresIntoSystemVariablesChangeNoEngineState) {
  SystemHarness h;
  EXPECT_EQ(&h.vm.system_variables(), h.sys.get());
  h.declare(145, type_integer);
  h.declare(2, type_integer);
  h.sys->info().last_key = 13;
  EXPECT_TRUE(h.vm.store_integer(145, 0, 99));
  EXPECT_TRUE(h.vm.store_integer(2, 0, 99));  // no report for an unwritable one either
  EXPECT_EQ(h.get(145), 13);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// ---- the current call's parameters and return values ----------------------

std::uint16_t sig(int ints, int reals, int texts) {
  return static_cast<std::uint16_t>(((reals >> 2) & 7) | ints << 3 | texts << 9 | (reals & 3) << 14);
}

TEST(SystemVariables, CallParametersCountFromOne) {
  SystemHarness h;
  for (std::uint16_t n : {53, 56, 57, 58, 59}) h.declare(n, type_integer, {20});
  h.declare(54, type_real, {20});
  h.declare(55, type_text, {20});
  for (std::uint16_t n = I; n <= I + 12; ++n) h.declare_int(n);
  h.declare(R, type_real);
  h.declare(1040, type_real);
  h.declare(T, type_text);
  Script s;
  s.cmd(Command::call,
        {arg(args::call::label, text("F")), arg(args::call::i1, num(7)), arg(args::call::i2, num(8)),
         arg(args::call::r1, real(2.5)), arg(args::call::t2, text("s2"))},
        sig(2, 1, 2));   // 0
  s.stop();              // 1
  s.let(var(I), element(57, {2}));  // 2: F
  s.let(var(I + 1), element(57, {3}));
  s.let(var(I + 2), element(53, {3}));
  s.let(var(I + 3), element(53, {0}));
  s.let(element(53, {1}), num(5), 1);  // 7 + 5
  s.let(element(53, {3}), num(5));     // past the count: nothing
  s.let(element(53, {0}), num(5));     // index 0: nothing
  s.let(var(I + 4), element(53, {1}));
  s.let(var(I + 5), element(56, {1}));  // integer 1 was given
  s.let(var(I + 6), element(59, {1}));  // text 1 not given
  s.let(var(I + 7), element(59, {2}));
  s.let(var(I + 8), element(56, {2}));
  s.let(var(I + 9), element(58, {1}));
  s.let(var(I + 10), element(56, {3}));
  s.let(element(54, {1}), real(0.5), 3, 2);  // 2.5 * 0.5
  s.let(element(54, {1}), real(0.0), 4, 2);  // an IEEE division: infinity
  s.let(element(54, {1}), real(1.0), 5, 2);  // other operators: nothing
  s.let(var(R), element(54, {1}), 0, 2);
  s.let(var(1040), element(54, {2}), 0, 2);
  s.let_text(var(T), element(55, {2}));
  s.cmd(Command::return_);
  h.program.add_label("F", 0, 2);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  const std::int64_t expected[] = {1, 0, 0, 0, 12, 1, 0, 1, 1, 1, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(h.i(I + k), expected[k]) << k;
  EXPECT_TRUE(std::isinf(h.r(R)));
  EXPECT_DOUBLE_EQ(h.r(1040), 0.0);
  EXPECT_EQ(h.t(T), "s2");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(SystemVariables, ReturnValuesOfTheLastReturnIntoTheFrame) {
  SystemHarness h;
  for (std::uint16_t n : {60, 63, 64, 65, 66}) h.declare(n, type_integer, {20});
  h.declare(61, type_real, {20});
  h.declare(62, type_text, {20});
  for (std::uint16_t n = I; n <= I + 7; ++n) h.declare_int(n);
  h.declare(T, type_text);
  h.declare(U, type_text);
  Script s;
  s.cmd(Command::call, {arg(args::call::label, text("F"))});  // 0
  s.let(var(I), element(66, {1}));           // 1
  s.let_text(var(T), element(62, {1}));
  s.let(var(I + 1), element(64, {1}));
  s.let(var(I + 2), element(63, {1}));
  s.let(var(I + 3), element(63, {2}));
  s.let(var(I + 4), element(60, {1}));
  s.let_text(var(U), element(62, {0}));
  s.let(var(I + 5), element(66, {0}));
  s.stop();                                  // 9
  s.cmd(Command::return_, {arg(args::return_::t1, text("one"))}, sig(0, 0, 1));  // 10: F
  h.program.add_label("F", 0, 10);
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(I), 1);
  EXPECT_EQ(h.t(T), "one");
  const std::int64_t expected[] = {1, 0, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(h.i(I + k), expected[k]) << k;
  EXPECT_EQ(h.t(U), "");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(SystemVariables, TaskParametersOneToSixteen) {
  SystemHarness h;
  h.declare(67, type_integer, {40});
  h.declare(68, type_real, {40});
  h.declare(69, type_text, {40});
  h.declare(125, type_text);
  for (std::uint16_t n = I; n <= I + 3; ++n) h.declare_int(n);
  h.declare(R, type_real);
  h.declare(T, type_text);
  h.declare(U, type_text);
  h.declare(1040, type_text);
  Script s;
  s.let(var(I), element(67, {16}));
  s.let(var(I + 1), element(67, {0}));
  s.let(var(I + 2), element(67, {17}));
  s.let(var(R), element(68, {2}), 0, 2);
  s.let_text(var(T), element(69, {1}));
  s.let_text(var(U), element(69, {30}));
  s.let_text(var(1040), var(125));
  s.stop();
  ASSERT_TRUE(h.start(s));
  TaskRecord& t = h.task("SYSTEM");
  t.int_params.fill(-1);
  t.int_params[15] = 16;
  t.real_params[1] = 0.25;
  t.text_params[0] = "first";
  h.frames(1);
  EXPECT_EQ(h.i(I), 16);
  EXPECT_EQ(h.i(I + 1), 0);
  EXPECT_EQ(h.i(I + 2), 0);
  EXPECT_DOUBLE_EQ(h.r(R), 0.25);
  EXPECT_EQ(h.t(T), "first");
  EXPECT_EQ(h.t(U), "");
  EXPECT_EQ(h.t(1040), "SYSTEM");
}

TEST(SystemVariables, LoopIterationAndTaskCount) {
  SystemHarness h;
  h.declare(48, type_integer);
  h.declare(126, type_integer);
  h.declare_int(X);
  h.declare_int(Y);
  Script s;
  s.cmd(Command::loop_head,
        {arg(args::loop_head::count, num(3)), BodyArgument::jump_target(args::loop_head::end, 2)});  // 0
  s.let(var(X), var(48), 1);                                      // 1: X += iteration
  s.cmd(Command::loop_end);                                       // 2
  s.let(var(Y), var(126));                                        // 3
  s.stop();
  ASSERT_TRUE(h.start(s));
  h.frames(1);
  EXPECT_EQ(h.i(X), 1 + 2 + 3);
  EXPECT_EQ(h.i(Y), 2);  // the empty-named group and SYSTEM
}

}  // namespace
}  // namespace kivra::vm::testing
