#include "engine/command_line.h"

#include <charconv>

namespace kivra::engine {

// Folds only ASCII letters, independent of the locale, and needs the whole word to match: "/KVCFG"
// equals "/kvcfg", but "/kvcfgs" fails the final length check because i stops at 6 of 7.
bool option_equals(const std::string& arg, const char* option) {
  std::size_t i = 0;
  for (; option[i]; ++i) {
    if (i >= arg.size()) return false;
    char a = arg[i], b = option[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return i == arg.size();
}

CommandLineResult parse_command_line(const std::vector<std::string>& argv) {
  CommandLineResult r;
  CommandLine& c = r.line;
  auto fail = [&](std::string e) {
    r.error = std::move(e);
    return r;
  };
  for (std::size_t i = 1; i < argv.size(); ++i) {
    std::string a = argv[i];
    std::optional<std::string> inline_value;
    if (a.rfind("--", 0) == 0 && a.size() > 2) {
      if (auto eq = a.find('='); eq != std::string::npos) {
        inline_value = a.substr(eq + 1);
        a = a.substr(0, eq);
      }
    }
    auto value = [&](std::string& out) -> bool {
      if (inline_value) {
        out = *inline_value;
        return true;
      }
      if (i + 1 >= argv.size()) return false;
      out = argv[++i];
      return true;
    };
    auto no_value = [&]() { return !inline_value; };
    if (a == "--") {
      c.game_args.insert(c.game_args.end(), argv.begin() + static_cast<std::ptrdiff_t>(i) + 1, argv.end());
      break;
    } else if (a == "--help" || a == "-h") {
      c.help = true;
    } else if (a == "--version") {
      c.version = true;
    } else if (a == "--headless") {
      if (!no_value()) return fail("--headless takes no value");
      c.headless = true;
    } else if (a == "--verbose") {
      if (!no_value()) return fail("--verbose takes no value");
      c.verbose = true;
    } else if (a == "--fake-clock") {
      if (!no_value()) return fail("--fake-clock takes no value");
      c.fake_clock = true;
    } else if (a == "--frames") {
      std::string v;
      if (!value(v)) return fail("--frames needs a number");
      std::uint64_t n = 0;
      auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
      if (v.empty() || ec != std::errc() || p != v.data() + v.size())
        return fail("--frames needs a whole number, not \"" + v + "\"");
      c.frames = n;
    } else if (a == "--screenshot") {
      if (!value(c.screenshot) || c.screenshot.empty()) return fail("--screenshot needs a file name");
    } else if (a == "--screenshot-window") {
      std::string v;
      if (!value(v)) return fail("--screenshot-window needs N:FILE");
      const auto colon = v.find(':');
      if (colon != 1 || v[0] < '1' || v[0] > '3' || v.size() < 3)
        return fail("--screenshot-window needs a sub-window 1 to 3 and a file, N:FILE, not \"" + v + "\"");
      c.window_screenshots.emplace_back(v[0] - '0', v.substr(2));
    } else if (a == "--audio-out") {
      if (!value(c.audio_out) || c.audio_out.empty()) return fail("--audio-out needs a file name");
    } else if (a == "--dump-variables") {
      c.dump_variables = true;
      if (inline_value) c.dump_variables_file = *inline_value;
    } else if (a == "--input-script") {
      if (!value(c.input_script) || c.input_script.empty()) return fail("--input-script needs a file name");
    } else if (a == "--record-input") {
      if (!value(c.record_input) || c.record_input.empty()) return fail("--record-input needs a file name");
    } else if (a == "--fullscreen") {
      if (!no_value()) return fail("--fullscreen takes no value");
      c.fullscreen = true;
    } else if (a == "--window-size") {
      std::string v;
      if (!value(v)) return fail("--window-size needs WxH");
      const auto x = v.find('x');
      int w = 0, h = 0;
      bool ok = x != std::string::npos;
      if (ok) {
        auto [p1, e1] = std::from_chars(v.data(), v.data() + x, w);
        auto [p2, e2] = std::from_chars(v.data() + x + 1, v.data() + v.size(), h);
        ok = e1 == std::errc() && e2 == std::errc() && p1 == v.data() + x && p2 == v.data() + v.size();
      }
      if (!ok || w < 1 || h < 1 || w > 8192 || h > 8192)
        return fail("--window-size needs WxH with sizes 1 to 8192, not \"" + v + "\"");
      c.window_size = std::pair<int, int>{w, h};
    } else if (a == "--set") {
      std::string v;
      if (!value(v)) return fail("--set needs KEY=VALUE");
      auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) return fail("--set needs KEY=VALUE, not \"" + v + "\"");
      c.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a.size() > 1 && a[0] == '-' && a != "-") {
      return fail("unknown option " + argv[i]);
    } else if (!c.game_dir && c.game_args.empty() && !option_equals(a, "/kvcfg") && !option_equals(a, "/info")) {
      c.game_dir = a;
    } else {
      // Words after the game folder (and a leading "/kvcfg" or "/info")
      // belong to the game.
      c.game_args.push_back(a);
    }
  }
  return r;
}

std::string usage_text(const std::string& program) {
  return "Usage: " + program + " [options] [GAME_DIR] [-- game arguments]\n"
         "Runs the KIVRA game in GAME_DIR (default: the program's own folder).\n"
         "\n"
         "Options:\n"
         "  --help               show this text and exit\n"
         "  --version            show the engine version and exit\n"
         "  --headless           run without a window; reports and boxes go to stderr\n"
         "  --verbose            debug-level notes on stderr (always on with --headless)\n"
         "  --frames N           stop cleanly after N frames (exit code 0)\n"
         "  --fake-clock         a simulated clock: each frame takes exactly one frame period\n"
         "  --screenshot FILE    write the picture presented at the last frame to FILE (PNG)\n"
         "  --screenshot-window N:FILE  the same for sub-window N (1 to 3), as it was last shown\n"
         "  --audio-out FILE     write the sound the mixer produced during the run to FILE (WAV)\n"
         "  --dump-variables[=FILE]  print the script variables at the end (default: stdout)\n"
         "  --set KEY=VALUE      override an engine setting (see kivra-settings.txt)\n"
         "  --fullscreen         start in full screen\n"
         "  --window-size WxH    start with a window client area of W x H (the picture is scaled)\n"
         "  --input-script FILE  replay the events FILE gives per turn (headless; see README)\n"
         "  --record-input FILE  write this run's events and clock readings to FILE\n"
         "  --                   everything after it is passed to the game's scripts\n"
         "\n"
         "Game arguments \"/kvcfg\" (start the settings tool) and \"/info\" (show the\n"
         "library notices) keep their meaning as the first game argument.\n";
}

ScriptCommandLine script_command_line(const std::string& program, const std::vector<std::string>& game_args) {
  ScriptCommandLine t;
  t[0] = program;
  // Slot 0 holds the program, so game word i lands in slot i + 1. Words beyond kMaxGameArguments
  // are dropped silently.
  for (std::size_t i = 0; i < game_args.size() && i < kMaxGameArguments; ++i) t[i + 1] = game_args[i];
  return t;
}

}  // namespace kivra::engine
