// The scripted-input format: what it reads, what it refuses, and that a
// recorded run reads back as the same events.
#include <gtest/gtest.h>

#include "window/input_script.h"

namespace kivra::window {
namespace {

using platform::EventType;

TEST(InputScript, ReadsEventsPerTurn) {
  const InputScriptResult r = parse_input_script(
      "# a comment\n"
      "1 clock 1000\n"
      "3 key_down escape\n"
      "3 key_down a\n"
      "  3 mouse_move 100 200   \n"
      "4 key_up 27\n"
      "5 mouse_down 1 10 20\n"
      "6 wheel -2\n"
      "7 resize 1024 768\n"
      "8 drop /tmp/with space/and#hash.txt\n"
      "9 focus_lost\n"
      "10 touch\n"
      "11 close\n"
      "12 close 2\n"
      "13 display_modes 1920x1080x32@60 1280x720x16\n"
      "13 refuse_display_mode\n"
      "14 display_modes\n"
      "14 refuse_display_mode 2\n"
      "14 refuse_display_mode\n"
      "15 tray_menu 4294967295\n"
      "15 tray_click\n"
      "15 tray_menu 0\n");
  ASSERT_EQ(r.error, "");
  const auto& t = r.script.turns;
  EXPECT_EQ(t.at(1).clock_ms, 1000u);
  ASSERT_EQ(t.at(3).events.size(), 3u);
  EXPECT_EQ(t.at(3).events[0].key, 27);
  EXPECT_EQ(t.at(3).events[1].key, 'A');
  EXPECT_EQ(t.at(3).events[2].type, EventType::mouse_move);
  EXPECT_EQ(t.at(3).events[2].y, 200);
  EXPECT_EQ(t.at(4).events[0].type, EventType::key_up);
  EXPECT_EQ(t.at(5).events[0].button, 1);
  EXPECT_EQ(t.at(6).events[0].wheel, -240);
  EXPECT_EQ(t.at(7).events[0].width, 1024);
  EXPECT_EQ(t.at(8).events[0].text, "/tmp/with space/and#hash.txt");
  EXPECT_EQ(t.at(9).events[0].type, EventType::focus_lost);
  EXPECT_EQ(t.at(10).events[0].type, EventType::touch);
  EXPECT_EQ(t.at(11).events[0].type, EventType::close_request);
  EXPECT_EQ(t.at(11).events[0].window, 0u);
  EXPECT_EQ(t.at(12).events[0].window, 2u) << "the close box of sub-window 2";
  EXPECT_EQ(t.at(13).display_modes,
            (std::vector<platform::DisplayMode>{{1920, 1080, 32, 60}, {1280, 720, 16, 0}}));
  EXPECT_EQ(t.at(13).display_mode_refusals, 1);
  EXPECT_TRUE(t.at(13).events.empty()) << "modes are no events";
  EXPECT_EQ(t.at(14).display_modes, std::vector<platform::DisplayMode>{}) << "an empty list, not none";
  EXPECT_EQ(t.at(14).display_mode_refusals, 3);
  EXPECT_FALSE(t.at(12).display_modes) << "a turn without the line leaves the list as it is";
  using Tray = platform::TrayEvent::Kind;
  ASSERT_EQ(t.at(15).tray.size(), 3u);
  EXPECT_TRUE(t.at(15).events.empty()) << "the notification icon's input is no window event";
  EXPECT_EQ(t.at(15).tray[0].kind, Tray::chosen);
  EXPECT_EQ(t.at(15).tray[0].id, 0xFFFFFFFFu) << "all 32 bits of an id";
  EXPECT_EQ(t.at(15).tray[1].kind, Tray::activated);
  EXPECT_EQ(t.at(15).tray[2].kind, Tray::chosen);
  EXPECT_EQ(t.at(15).tray[2].id, 0u) << "closed without a choice";
}

TEST(InputScript, CarriageReturnsSeparateWords) {
  // Written on another system (CRLF lines), or with a stray carriage
  // return inside a line: read as blanks, never a word of no characters.
  const InputScriptResult r = parse_input_script("1 key_down a\r\n2 mouse_move\r10 20\r\n3 \rwheel 1\n");
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.script.turns.at(1).events.at(0).key, 'A');
  EXPECT_EQ(r.script.turns.at(2).events.at(0).x, 10);
  EXPECT_EQ(r.script.turns.at(2).events.at(0).y, 20);
  EXPECT_EQ(r.script.turns.at(3).events.at(0).wheel, 120);
}

TEST(InputScript, RefusesWhatItCannotReplay) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"x key_down a\n", "line 1: a turn number (0 for start-up) comes first"},
      {"-1 answer 1\n", "line 1: a turn number (0 for start-up) comes first"},
      {"0 close\n", "line 1: turn 0 (start-up) takes only answers"},
      {"0 drop /tmp/a\n", "line 1: turn 0 (start-up) takes only answers"},
      {"1 answer 0\n", "line 1: answer needs a box answer (1 OK, 2 cancel, 6 yes, 7 no, or a button's id)"},
      {"1 text_escaped a\\qb\n", "line 1: text_escaped knows \\\\ \\n \\r \\t \\s"},
      {"2 close\n1 close\n", "line 2: turns must not go back"},
      {"1 key_down nosuchkey\n", "line 1: unknown key \"nosuchkey\""},
      {"1 mouse_down 3 0 0\n", "line 1: buttons are 1, 2, 4, 5 or 6"},
      {"1 mouse_move 5\n", "line 1: mouse_move needs X Y"},
      {"1 resize 9000 10\n", "line 1: resize needs W H (1..8192)"},
      {"1 wheel 0\n", "line 1: wheel needs notches (-100..100, not 0)"},
      {"1 dance\n", "line 1: unknown event \"dance\""},
      {"1 drop\n", "line 1: drop needs a path"},
      {"1\n", "line 1: an event name follows the turn"},
      {"1 close 4\n", "line 1: close takes at most a window number (0 to 3)"},
      {"1 close 1 2\n", "line 1: close takes at most a window number (0 to 3)"},
      {"1 display_modes 1280x720\n", "line 1: \"1280x720\" is no display mode (WxHxBITS or WxHxBITS@HZ)"},
      {"1 display_modes 1280x720x32@\n", "line 1: \"1280x720x32@\" is no display mode (WxHxBITS or WxHxBITS@HZ)"},
      {"1 display_modes 0x720x32\n", "line 1: \"0x720x32\" is no display mode (WxHxBITS or WxHxBITS@HZ)"},
      {"1 refuse_display_mode 0\n", "line 1: refuse_display_mode takes at most a count of refusals (1 to 1000)"},
      {"1 tray_menu\n", "line 1: tray_menu needs an item id (0: no choice)"},
      {"1 tray_menu 4294967296\n", "line 1: tray_menu needs an item id (0: no choice)"},
      {"1 tray_click 1\n", "line 1: tray_click takes nothing"},
      {"0 tray_click\n", "line 1: turn 0 (start-up) takes only answers"},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_input_script(c.text).error, c.error) << c.text;
}

TEST(InputScript, RecordedLinesReadBack) {
  std::vector<platform::Event> events(9);
  events[0].type = EventType::key_down;
  events[0].key = 65;
  events[1].type = EventType::mouse_move;
  events[1].x = 3;
  events[1].y = 4;
  events[2].type = EventType::mouse_button_up;
  events[2].button = 2;
  events[3].type = EventType::mouse_wheel;
  events[3].wheel = 240;
  events[4].type = EventType::drop_file;
  events[4].text = "/a b/c";
  events[5].type = EventType::minimised;
  events[6].type = EventType::exposed;  // nothing to replay: not written
  events[7].type = EventType::resized;
  events[7].width = 640;
  events[7].height = 480;
  events[8].type = EventType::close_request;
  events[8].window = 3;  // by window number, as the engine records it
  std::string text = input_script_clock_line(2, 4242);
  for (const auto& e : events) text += input_script_line(2, e);
  const InputScriptResult r = parse_input_script(text);
  ASSERT_EQ(r.error, "") << text;
  const InputScriptTurn& t = r.script.turns.at(2);
  EXPECT_EQ(t.clock_ms, 4242u);
  ASSERT_EQ(t.events.size(), 8u);
  EXPECT_EQ(t.events[0].key, 65);
  EXPECT_EQ(t.events[1].x, 3);
  EXPECT_EQ(t.events[2].button, 2);
  EXPECT_EQ(t.events[3].wheel, 240);
  EXPECT_EQ(t.events[4].text, "/a b/c");
  EXPECT_EQ(t.events[5].type, EventType::minimised);
  EXPECT_EQ(t.events[6].height, 480);
  EXPECT_EQ(t.events[7].type, EventType::close_request);
  EXPECT_EQ(t.events[7].window, 3u);
}

TEST(InputScript, RecordedAnswersReadBackTextsAndAll) {
  const std::vector<std::optional<std::string>> texts = {
      "Kivra", "two words", "", std::nullopt, " leading", "trailing\t", "a\nb\\c\r", "back\\slash"};
  std::string text = input_script_answer_line(0, 7) + input_script_answer_line(3, 1034);  // start-up; a button's id
  for (const auto& t : texts) text += input_script_dialog_line(3, t);
  const InputScriptResult r = parse_input_script(text);
  ASSERT_EQ(r.error, "") << text;
  EXPECT_EQ(r.script.turns.at(0).box_answers, std::vector<int>{7});
  EXPECT_EQ(r.script.turns.at(3).box_answers, std::vector<int>{1034});
  EXPECT_EQ(r.script.turns.at(3).dialog_answers, texts);
  // Only what a plain line would change is escaped.
  EXPECT_EQ(input_script_dialog_line(3, "two words"), "3 text two words\n");
  EXPECT_EQ(input_script_dialog_line(3, " x"), "3 text_escaped \\sx\n");
}

}  // namespace
}  // namespace kivra::window
