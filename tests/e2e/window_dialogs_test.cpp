// Message boxes and the clipboard of a real window run on a private X
// server: boxes (SDL's and GTK's) answered with xdotool keys reach the
// script's result variable (Return presses the default button, Escape
// answers as closing does), and text goes both ways between the script and
// xclip. Skipped
// where no X server can start or the X tools are missing; openbox, when
// installed, gives focus as a desktop does.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <string>

#include "tests/e2e/pictures.h"
#include "tests/e2e/program_run.h"
#include "tests/platform/xvfb.h"
#include "tools/fixture/game_folder.h"

namespace kivra::e2e {
namespace {

std::map<int, std::string> dumped(const std::string& text) {
  std::map<int, std::string> values;
  static const std::regex entry(R"re(\{"number":(\d+),[^\n]*"values":\[(.*)\]\})re");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), entry); it != std::sregex_iterator(); ++it)
    values[std::stoi((*it)[1])] = (*it)[2];
  return values;
}

// The engine in the background on the server, ended (and the window
// manager with it) when the test ends.
struct WindowRun {
  platform::testing::Xvfb& server;
  fixture::GameFolder& game;
  std::string display, pid, wm;

  // `dialogs`: KIVRA_DIALOGS, "sdl" for SDL's boxes and no GTK at all,
  // anything else for GTK's boxes and dialogs where GTK is installed.
  WindowRun(platform::testing::Xvfb& s, fixture::GameFolder& g, const std::string& dialogs = "sdl")
      : server(s), game(g) {
    display = "DISPLAY=" + server.display() + " ";
    if (run_shell("command -v openbox").exit_code == 0) {
      wm = "/tmp/kivra-openbox-dialogs-" + server.display().substr(1);
      run_shell(display + "openbox >/dev/null 2>&1 & echo $! > " + wm);
    }
    const auto dump = game.path() / "vars.json";
    const auto pid_file = game.path() / "engine.pid";
    const std::string env = display + "KIVRA_PLATFORM=sdl KIVRA_DIALOGS=" + dialogs +
                            " SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy"
                            " ASAN_OPTIONS=detect_leaks=0 ";
    run_shell(env + built("kivra") + " --frames 100000 --set lock_folder=" + shell_quote(game.path().string()) +
              " --dump-variables=" + shell_quote(dump.string()) + " " + shell_quote(game.path().string()) + " >" +
              shell_quote((game.path() / "engine.log").string()) + " 2>&1 & echo $! >" +
              shell_quote(pid_file.string()));
    pid = "$(cat " + shell_quote(pid_file.string()) + ")";
  }
  ~WindowRun() {
    run_shell("kill -KILL " + pid + " 2>/dev/null");
    if (!wm.empty()) run_shell("kill $(cat " + wm + ") 2>/dev/null; rm -f " + wm);
  }
  // The id of the viewable window with this title, looked for a while.
  std::string find(const std::string& title) {
    static const std::regex window_id(R"(Window id: (0x[0-9a-f]+))");
    for (int i = 0; i < 120; ++i) {
      const ProgramResult r = run_shell(display + "xwininfo -name '" + title + "' 2>/dev/null");
      std::smatch m;
      if (r.output.find("IsViewable") != std::string::npos && std::regex_search(r.output, m, window_id)) return m[1];
      run_shell("sleep 0.25");
    }
    return "";
  }
  // Whether the window is still on the screen.
  bool viewable(const std::string& id) {
    return run_shell(display + "xwininfo -id " + id + " 2>/dev/null").output.find("IsViewable") != std::string::npos;
  }
  // The id of the visible window whose UTF-8 title (_NET_WM_NAME) holds
  // `title`, looked for a while.
  std::string find_by_name(const std::string& title) {
    for (int i = 0; i < 120; ++i) {
      const ProgramResult r = run_shell(display + "xdotool search --onlyvisible --name " + shell_quote(title) +
                                        " 2>/dev/null | head -n 1");
      if (r.exit_code == 0 && !r.output.empty()) return r.output.substr(0, r.output.find('\n'));
      run_shell("sleep 0.25");
    }
    return "";
  }
  // The window's UTF-8 title as the desktop reads it.
  std::string utf8_title(const std::string& id) {
    return run_shell(display + "LC_ALL=C.UTF-8 xprop -id " + id + " _NET_WM_NAME").output;
  }
  void keys(const std::string& id, const std::string& keys) {
    run_shell(display + "timeout 60 xdotool " + (wm.empty() ? "windowfocus --sync " : "windowactivate --sync ") + id);
    run_shell("sleep 0.3");
    if (!keys.empty()) run_shell(display + "timeout 60 xdotool key --clearmodifiers " + keys);
  }
  // Ends the engine as the desktop would and reads its variables.
  std::map<int, std::string> end() {
    const ProgramResult ended = run_shell("kill -TERM " + pid + "; i=0; while kill -0 " + pid +
                                          " 2>/dev/null && [ $i -lt 120 ]; do i=$((i+1)); sleep 0.25; done; ! kill -0 " +
                                          pid + " 2>/dev/null");
    EXPECT_EQ(ended.exit_code, 0) << "the engine did not end after SIGTERM";
    return dumped(run_shell("cat " + shell_quote((game.path() / "vars.json").string())).output);
  }
  std::string log() { return run_shell("cat " + shell_quote((game.path() / "engine.log").string())).output; }
};

bool gtk_installed() { return run_shell("ldconfig -p | grep -q 'libgtk-3.so.0 '").exit_code == 0; }

// The same four boxes answered in SDL's box and in GTK's, which differ
// where the desktops do: Tab moves the focus from the default button to
// the next one in GTK's box and nothing in SDL's; a Yes/No box refuses to
// close in GTK's and means No in SDL's, which cannot refuse.
TEST(WindowDialogs, MessageBoxesAnsweredWithXdotoolReachTheResultVariables) {
  if (run_shell("command -v xdotool && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  struct Kind {
    const char* name;
    const char* dialogs;       // KIVRA_DIALOGS
    const char* tab_return;    // box one: Yes/No, No the default, "Tab Return"
    const char* closed_yes_no; // box four: Yes/No closed, then Return when it stays
  };
  std::vector<Kind> kinds = {{"SDL's box", "sdl", "2", "2"}};
  if (gtk_installed()) kinds.push_back({"GTK's box", "gtk", "1", "1"});
  for (const Kind& k : kinds) {
    fixture::GameFolder game(R"(.config width=160 height=120 title="kivra box test"
.var first int
.var second int
.var third int
.var fourth int
.label SYSTEM_START
wait frames=2
message_box caption="kivra box one" text="one?" yes_no=1 default_button=2 result_var=first
message_box caption="kivra box two" text="two?" yes_no_cancel=1 result_var=second
message_box caption="kivra box three" text="three" result_var=third
message_box caption="kivra box four" text="four?" yes_no=1 result_var=fourth
loop
  wait frames=1
end
)");
    WindowRun run(server, game, k.dialogs);
    const bool gtk = std::string(k.dialogs) == "gtk";
    // SDL: Tab moves nothing, Return presses the default, No. GTK: Tab
    // goes on from No, the last button, round to Yes.
    std::string id = run.find("kivra box one");
    ASSERT_FALSE(id.empty()) << k.name << ": the first box never showed: " << run.log();
    run.keys(id, "Tab Return");
    id = run.find("kivra box two");
    ASSERT_FALSE(id.empty()) << k.name << ": the second box never showed: " << run.log();
    run.keys(id, "Escape");  // Cancel beside Yes and No
    id = run.find("kivra box three");
    ASSERT_FALSE(id.empty()) << k.name << ": the third box never showed: " << run.log();
    run.keys(id, "Escape");  // OK alone
    // Closing a Yes/No box: SDL cannot refuse it, and it means No even with
    // Yes the default; GTK's box stays, and Return then presses Yes. Only a
    // window manager closes windows at Alt+F4.
    id = run.find("kivra box four");
    ASSERT_FALSE(id.empty()) << k.name << ": the fourth box never showed: " << run.log();
    if (!run.wm.empty()) run.keys(id, "alt+F4");
    if (gtk) {
      run.keys(id, "Escape");
      run_shell("sleep 0.5");
      EXPECT_TRUE(run.viewable(id)) << k.name << ": a Yes/No box closed";
      run.keys(id, "Return");
    }
    run_shell("sleep 0.5");
    auto v = run.end();
    if (!run.wm.empty() || gtk) {
      EXPECT_EQ(v[1003], k.closed_yes_no) << k.name << ": a Yes/No box closed";
    }
    EXPECT_EQ(v[1000], k.tab_return) << k.name << ": Tab Return from No, the default button";
    EXPECT_EQ(v[1001], "3") << k.name << ": Escape: Cancel in a Yes/No/Cancel box";
    EXPECT_EQ(v[1002], "1") << k.name << ": Escape: OK in a box with OK only";
  }
  if (!gtk_installed()) GTEST_SKIP() << "GTK 3 is not installed: only SDL's box was tried";
}

// GTK's box shows a Japanese caption and text: the title the desktop reads
// is the caption, and the text and the question icon are drawn. The
// Yes/No box neither closes at Escape nor at Alt+F4, and Tab takes the
// focus from Yes, the default, to No.
TEST(WindowDialogs, GtksBoxShowsJapaneseAndAYesNoBoxStaysOpenWhenClosed) {
  if (run_shell("command -v xdotool && command -v xwininfo && command -v xprop").exit_code != 0)
    GTEST_SKIP() << "xdotool, xwininfo or xprop is not installed";
  if (!gtk_installed()) GTEST_SKIP() << "GTK 3 is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra japanese test"
.var answer int
.label SYSTEM_START
wait frames=2
message_box caption="kivra 確認の箱" text="セーブしますか？ <b>&amp;</b> %s" yes_no=1 default_button=1 icon=2 result_var=answer
loop
  wait frames=1
end
)");
  WindowRun run(server, game, "gtk");
  const std::string id = run.find_by_name("kivra 確認の箱");
  ASSERT_FALSE(id.empty()) << "the box never showed: " << run.log();
  run_shell("sleep 0.5");
  EXPECT_NE(run.utf8_title(id).find("kivra 確認の箱"), std::string::npos) << run.utf8_title(id);
  if (run_shell("command -v import").exit_code == 0) {
    const auto shot = game.path() / "box.png";
    run_shell(run.display + "timeout 20 import -window " + id + " " + shell_quote(shot.string()));
    const Picture p = read_png(shot);
    // Above the buttons: the text in dark strokes, the icon in colour
    // where everything else is grey.
    int dark = 0, coloured = 0;
    for (int y = 0; y < p.height / 2; ++y)
      for (int x = 0; x < p.width; ++x) {
        const Rgb c = p.at(x, y);
        dark += c.r + c.g + c.b < 3 * 96;
        coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 60;
      }
    EXPECT_GT(dark, 150) << "the text drawn above the buttons (" << p.width << "x" << p.height << ")";
    EXPECT_GT(coloured, 40) << "the question icon drawn";
  }
  run.keys(id, "Escape");
  if (!run.wm.empty()) run.keys(id, "alt+F4");
  run_shell("sleep 0.7");
  EXPECT_TRUE(run.viewable(id)) << "the Yes/No box closed";
  run.keys(id, "Tab Return");
  run_shell("sleep 0.5");
  EXPECT_FALSE(run.viewable(id)) << "the box stayed after a button was pressed";
  auto v = run.end();
  EXPECT_EQ(v[1000], "2") << "No, the button after the default";
}

TEST(WindowDialogs, ClipboardRoundTripWithXclip) {
  if (run_shell("command -v xdotool && command -v xwininfo && command -v xclip").exit_code != 0)
    GTEST_SKIP() << "xdotool, xwininfo or xclip is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  // The script puts a text on the clipboard at once and reads the
  // clipboard whenever the key A is pressed.
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra clipboard test"
.var got text
.var reads int
.label SYSTEM_START
clipboard_set on=1 text="kivra 写す"
loop
  if key_frames[65] == 1
    clipboard_get on=1 var=got
    reads += 1
  end
  wait frames=1
end
)");
  WindowRun run(server, game);
  const std::string id = run.find("kivra clipboard test");
  ASSERT_FALSE(id.empty()) << "the window never showed: " << run.log();
  std::string copied;
  for (int i = 0; i < 40 && copied != "kivra 写す"; ++i) {
    copied = run_shell(run.display + "timeout 10 xclip -o -selection clipboard 2>/dev/null").output;
    if (copied != "kivra 写す") run_shell("sleep 0.25");
  }
  EXPECT_EQ(copied, "kivra 写す") << "what xclip read of the script's text";

  // xclip stays in the background to serve what it was given.
  ASSERT_EQ(run_shell("printf 'line one\\r\\nline 二\\t!' | " + run.display +
                      "timeout 60 xclip -i -selection clipboard -loops 3 >/dev/null 2>&1 &")
                .exit_code,
            0);
  run_shell("sleep 0.5");
  run.keys(id, "a");
  run_shell("sleep 1");
  auto v = run.end();
  EXPECT_EQ(v[1001], "1") << "the key A";
  EXPECT_EQ(v[1000], "\"line oneline 二!\"") << "line breaks and tabs dropped";
}

// The input dialog, GTK's where GTK is there and the engine's own drawn
// box without it: a character code page 932 lacks cannot be typed, typed
// text stops at the character limit, Backspace takes a character back,
// Escape does nothing, Return confirms, and the game does not see that
// Return. The box is asked for before the first frame, so the drawn box
// shows the window itself.
TEST(WindowDialogs, TheInputDialogTakesTypedTextUpToItsLimitAndReturnConfirms) {
  if (run_shell("command -v xdotool && command -v xwininfo").exit_code != 0)
    GTEST_SKIP() << "xdotool or xwininfo is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  struct Kind {
    const char* name;
    const char* dialogs;  // KIVRA_DIALOGS
    const char* window;   // where the keys go
  };
  const bool gtk = gtk_installed();
  std::vector<Kind> kinds = {{"the drawn box", "sdl", "kivra name test"}};
  if (gtk) kinds.push_back({"GTK's dialog", "gtk", "kivra name"});
  for (const Kind& k : kinds) {
    fixture::GameFolder game(R"(.config width=320 height=240 title="kivra name test"
.var name text
.var r int
.var enters int
.label SYSTEM_START
message_box input=1 caption="kivra name" text="名前を入れてください。Enter で決まります。" initial="ab" max_chars=5 text_var=name result_var=r
loop
  if key_frames[13] == 1
    enters += 1
  end
  wait frames=1
end
)");
    WindowRun run(server, game, k.dialogs);
    const std::string id = run.find(k.window);
    ASSERT_FALSE(id.empty()) << k.name << " never showed: " << run.log();
    run_shell("sleep 0.5");
    run.keys(id, "c eacute d e f g BackSpace Escape");  // é has no code page 932 form
    run_shell("sleep 0.3");
    if (std::string(k.dialogs) == "sdl" && run_shell("command -v import").exit_code == 0) {
      // The box is drawn over the game's black picture: its grey face shows.
      const auto shot = game.path() / "box.png";
      run_shell(run.display + "timeout 20 import -window " + id + " " + shell_quote(shot.string()));
      const Picture p = read_png(shot);
      int face = 0;
      for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) face += p.at(x, y) == Rgb{240, 240, 240};
      EXPECT_GT(face, p.width * p.height / 10) << "the drawn box is on the screen";
    }
    // Return held a while: the game must not take it for its own press.
    run.keys(id, "");  // the focus only
    run_shell(run.display + "timeout 20 xdotool keydown Return; sleep 0.4; " + run.display +
              "timeout 20 xdotool keyup Return");
    run_shell("sleep 0.5");
    auto v = run.end();
    EXPECT_EQ(v[1000], "\"abcd\"") << k.name << ": " << run.log();
    EXPECT_EQ(v[1001], "1") << k.name;
    EXPECT_EQ(v[1002], "0") << k.name << ": the Return that confirmed reached the game";
  }
  if (!gtk) GTEST_SKIP() << "GTK 3 is not installed: only the drawn box was tried";
}

// The notification icon through GTK, in the notification area trayer
// keeps at the top left of the screen: a right click opens the menu built
// from the script's group, and the item chosen with the keys becomes the
// last menu command with all its 32 bits; a menu closed with Escape gives 0.
TEST(WindowDialogs, TheNotificationIconsMenuDeliversTheChoice) {
  if (run_shell("command -v xdotool && command -v xwininfo && command -v trayer").exit_code != 0)
    GTEST_SKIP() << "xdotool, xwininfo or trayer is not installed";
  if (run_shell("ldconfig -p | grep -q 'libgtk-3.so.0 '").exit_code != 0) GTEST_SKIP() << "GTK 3 is not installed";
  platform::testing::Xvfb server;
  if (!server.running()) GTEST_SKIP() << "Xvfb could not start";
  const std::string display = "DISPLAY=" + server.display() + " ";
  const std::string tray_pid = "/tmp/kivra-trayer-" + server.display().substr(1);
  run_shell(display + "trayer --edge top --align left --widthtype request --height 24 --SetDockType true"
                      " >/dev/null 2>&1 & echo $! > " + tray_pid);
  struct EndTray {
    std::string pid;
    ~EndTray() { run_shell("kill $(cat " + pid + ") 2>/dev/null; rm -f " + pid); }
  } end_tray{tray_pid};
  fixture::GameFolder game(R"(.config width=160 height=120 title="kivra tray test"
.var seen int[3]
.var count int
.label SYSTEM_START
set_menu path="tray/" caption="T" order=1
set_menu path="tray/open" caption="Open" order=1 value=0x700012345
set_menu path="tray/quit" caption="Quit" order=2 value=2
tray_icon action=1 tooltip="kivra tray" menu="tray/"
menu_command = -1
loop
  if menu_command != -1
    if count < 3
      seen[count] = menu_command
      count += 1
    end
    menu_command = -1
  end
  wait frames=1
end
)");
  WindowRun run(server, game, "gtk");
  ASSERT_FALSE(run.find("kivra tray test").empty()) << run.log();
  run_shell("sleep 1.5");  // the icon finds its place in the tray
  const std::string xdo = display + "timeout 30 xdotool ";
  auto open_menu = [&] {
    run_shell(xdo + "mousemove 12 12 click 3");
    run_shell("sleep 0.7");
  };
  open_menu();
  run_shell(xdo + "key Down Return");
  run_shell("sleep 0.7");
  open_menu();
  run_shell(xdo + "key Escape");
  run_shell("sleep 0.7");
  open_menu();
  run_shell(xdo + "key Down Down Return");
  run_shell("sleep 0.7");
  auto v = run.end();
  EXPECT_EQ(v[1001], "3") << "three menus closed: " << run.log();
  EXPECT_EQ(v[1000], "74565,0,2") << "the low 32 bits of the first item, nothing, the second item";
}

}  // namespace
}  // namespace kivra::e2e
