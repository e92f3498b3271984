#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "system_harness.h"
#include "vm/core/messages.h"
#include "vm/system/folder_text.h"

namespace kivra::vm::testing {
namespace {

// The folders differ on purpose: one ends in a slash, one does not, and one ends in a character
// whose converted form ends in a backslash byte. The start time differs from the harness clock, so
// mixing up the two dates shows.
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
  h.vm.timers().frame_counter = 77;
  h.vm.timers().walk_counter = 78;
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
  h.vm.shared().message.text = "hello";
  h.vm.shared().message.attributes = "EEEEE";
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

// The check for a closing separator has to go by characters: E8 A1 A8 converts to 95 5C, whose
// last byte equals a backslash, so a test of the last byte alone would leave the separator out.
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
  // Field order is year, month, day, weekday from Sunday as 0, hour, minute, second, millisecond:
  // 21 December 2026 is a Monday, hence 1. Elements 0 to 7 read the clock, 8 to 15 the start time.
  const std::int64_t now[8] = {2026, 12, 21, 1, 9, 30, 15, 250};
  const std::int64_t start[8] = {2026, 1, 2, 5, 3, 4, 5, 6};
  for (std::uint32_t e = 0; e < 8; ++e) {
    EXPECT_EQ(h.get(0, e), now[e]) << e;
    EXPECT_EQ(h.get(0, e + 8), start[e]) << e;
  }
  // The clock is read afresh on each access, so the changed second shows at once; element 16 lies
  // past both dates and gives 0.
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
  h.assemble(R"(
.var x int
.var t text
.var u text
dropped_count = 9        ; more than held: only the names of the last drop
x = dropped_count
t = dropped_file[1]
dropped_count = -3
u = dropped_file[0]      ; count 0: reported
quit
)");
  h.sys->info().dropped_files = {"x.png", "y.png"};
  h.sys->info().dropped_file_count = 1;
  ASSERT_TRUE(h.start());
  h.frames(1);
  EXPECT_EQ(h.i("x"), 2);
  EXPECT_EQ(h.t("t"), "y.png");
  EXPECT_EQ(h.sys->info().dropped_file_count, 0u);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg::index_out_of_range});
}

TEST(SystemVariables, WritesByNumberAndRefusals) {
  SystemHarness h;
  h.assemble(R"(
maximise_request = 0x102          ; low 8 bits
minimise_request += 3             ; the operator is ignored: set
menu_command = -5
last_key = 4294967303             ; 2^32 + 7
last_button = 4
layer_path = "W1"
menu_path += "M2"
message_text = "new"
message_attributes = "AB"
pi = 1.0                          ; an unwritable real: nothing, silently
@maximise_request = 9             ; a whole system variable: nothing
os_version = 1                    ; unwritable: reported, the task stops
maximise_request = 5
quit
)");
  h.vm.shared().message.text = "old text";
  ASSERT_TRUE(h.start());
  h.frames(1);
  const auto& info = h.sys->info();
  EXPECT_EQ(info.maximise_event, 2);
  EXPECT_EQ(info.minimise_event, 3);
  EXPECT_EQ(info.last_menu_command, -5);
  EXPECT_EQ(info.last_key, 7);
  EXPECT_EQ(info.last_button, 4);
  EXPECT_EQ(h.sys->layer_path(), "W1");
  EXPECT_EQ(h.sys->menu_path(), "M2");
  EXPECT_EQ(h.vm.shared().message.text, "new");
  EXPECT_EQ(h.vm.shared().message.attributes, "AB");
  EXPECT_EQ(h.get(128), 0);
  EXPECT_EQ(h.get_text(128), "W1");
  ASSERT_EQ(h.numbers(), std::vector<int>{msg::not_writable});
  EXPECT_TRUE(h.vm.quit_requested());
}

TEST(SystemVariables, StoresIntoSystemVariablesChangeNoEngineState) {
  SystemHarness h;
  EXPECT_EQ(&h.vm.system_variables(), h.sys.get());
  h.program.declare_global(145, type_integer);
  h.program.declare_global(2, type_integer);
  h.sys->info().last_key = 13;
  EXPECT_TRUE(h.vm.store_integer(145, 0, 99));
  EXPECT_TRUE(h.vm.store_integer(2, 0, 99));  // no report for an unwritable one either
  EXPECT_EQ(h.get(145), 13);
  EXPECT_TRUE(h.reporter.requests.empty());
}

// ---- the current call's parameters and return values ----------------------

TEST(SystemVariables, CallParametersCountFromOne) {
  SystemHarness h;
  h.assemble(R"(
.var i0 int
.var i1 int
.var i2 int
.var i3 int
.var i4 int
.var i5 int
.var i6 int
.var i7 int
.var i8 int
.var i9 int
.var i10 int
.var r real
.var r2 real
.var t text
#43 label="F" i1=7 i2=8 r1=2.5 t2="s2"   ; text 1 left out
quit
.label F
i0 = param_int_given[2]
i1 = param_int_given[3]
i2 = param_int[3]
i3 = param_int[0]
param_int[1] += 5           ; 7 + 5
param_int[3] = 5            ; past the count: nothing
param_int[0] = 5            ; index 0: nothing
i4 = param_int[1]
i5 = param_given[1]         ; integer 1 was given
i6 = param_text_given[1]    ; text 1 not given
i7 = param_text_given[2]
i8 = param_given[2]
i9 = param_real_given[1]
i10 = param_given[3]
param_real[1] *= 0.5        ; 2.5 * 0.5
param_real[1] /= 0.0        ; an IEEE division: infinity
param_real[1] %= 1.0        ; other operators: nothing
r = param_real[1]
r2 = param_real[2]
t = param_text[2]
return
)");
  ASSERT_TRUE(h.start());
  h.frames(1);
  const std::int64_t expected[] = {1, 0, 0, 0, 12, 1, 0, 1, 1, 1, 0};
  for (int k = 0; k < 11; ++k) EXPECT_EQ(h.i("i" + std::to_string(k)), expected[k]) << k;
  EXPECT_TRUE(std::isinf(h.r("r")));
  EXPECT_DOUBLE_EQ(h.r("r2"), 0.0);
  EXPECT_EQ(h.t("t"), "s2");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(SystemVariables, ReturnValuesOfTheLastReturnIntoTheFrame) {
  SystemHarness h;
  h.assemble(R"(
.var i0 int
.var i1 int
.var i2 int
.var i3 int
.var i4 int
.var i5 int
.var t text
.var u text
call F
i0 = result_text_given[1]
t = result_text[1]
i1 = result_int_given[1]
i2 = result_given[1]
i3 = result_given[2]
i4 = result_int[1]
u = result_text[0]
i5 = result_text_given[0]
quit
.label F
return "one"
)");
  ASSERT_TRUE(h.start());
  h.frames(1);
  EXPECT_EQ(h.t("t"), "one");
  const std::int64_t expected[] = {1, 0, 1, 0, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(h.i("i" + std::to_string(k)), expected[k]) << k;
  EXPECT_EQ(h.t("u"), "");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(SystemVariables, TaskParametersOneToSixteen) {
  // The task parameter variables declared wider than the sixteen there are,
  // so the reads past them reach the system variables' own range rule.
  SystemHarness h;
  h.assemble(R"(
.nosysvars
.var wide_task_int int[40] num=67
.var wide_task_real real[40] num=68
.var wide_task_text text[40] num=69
.var own_task_name text num=125
.var i0 int
.var i1 int
.var i2 int
.var r real
.var t text
.var u text
.var name text
i0 = wide_task_int[16]
i1 = wide_task_int[0]
i2 = wide_task_int[17]
r = wide_task_real[2]
t = wide_task_text[1]
u = wide_task_text[30]
name = own_task_name
quit
)");
  ASSERT_TRUE(h.start());
  TaskRecord& t = h.task("SYSTEM");
  t.int_params.fill(-1);
  t.int_params[15] = 16;
  t.real_params[1] = 0.25;
  t.text_params[0] = "first";
  h.frames(1);
  EXPECT_EQ(h.i("i0"), 16);
  EXPECT_EQ(h.i("i1"), 0);
  EXPECT_EQ(h.i("i2"), 0);
  EXPECT_DOUBLE_EQ(h.r("r"), 0.25);
  EXPECT_EQ(h.t("t"), "first");
  EXPECT_EQ(h.t("u"), "");
  EXPECT_EQ(h.t("name"), "SYSTEM");
}

TEST(SystemVariables, LoopIterationAndTaskCount) {
  SystemHarness h;
  h.assemble(R"(
.var x int
.var y int
loop 3
  x += loop_iteration
end
y = task_count
quit
)");
  ASSERT_TRUE(h.start());
  h.frames(1);
  EXPECT_EQ(h.i("x"), 1 + 2 + 3);
  EXPECT_EQ(h.i("y"), 2);  // the empty-named group and SYSTEM
}

}  // namespace
}  // namespace kivra::vm::testing
