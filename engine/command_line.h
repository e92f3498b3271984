#pragma once
// The program's command line: kivra [options] [GAME_DIR] [-- game arguments].
// Options and GAME_DIR belong to the engine; the game's arguments (and a
// leading "/kvcfg" or "/info") go into the table scripts see, which holds the
// program name and at most eight arguments.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kivra::engine {

struct CommandLine {
  bool help = false;
  bool version = false;
  bool headless = false;
  bool fake_clock = false;
  bool verbose = false;                 // debug-level notes on stderr
  std::optional<std::uint64_t> frames;  // stop cleanly after this many frames
  std::string screenshot;               // PNG written at the end of the run
  std::vector<std::pair<int, std::string>> window_screenshots;  // --screenshot-window N:FILE (sub-windows 1-3)
  std::string audio_out;                // WAV of the mixed sound, written at the end
  bool dump_variables = false;
  std::string dump_variables_file;      // empty: standard output
  std::vector<std::pair<std::string, std::string>> settings;  // --set KEY=VALUE
  std::string input_script;             // events per turn, replayed (headless)
  std::string record_input;             // this run's events, written in the same format
  bool fullscreen = false;
  std::optional<std::pair<int, int>> window_size;  // --window-size WxH
  std::optional<std::string> game_dir;
  std::vector<std::string> game_args;
};

struct CommandLineResult {
  CommandLine line;
  std::string error;  // empty when the line was understood
};

// argv[0] is the program; it is not part of the result.
CommandLineResult parse_command_line(const std::vector<std::string>& argv);

std::string usage_text(const std::string& program);

inline constexpr std::size_t kMaxGameArguments = 8;
// The program name and up to eight game arguments, missing ones empty.
using ScriptCommandLine = std::array<std::string, 1 + kMaxGameArguments>;
ScriptCommandLine script_command_line(const std::string& program, const std::vector<std::string>& game_args);

// Case-insensitive comparison with an ASCII option such as "/kvcfg".
bool option_equals(const std::string& arg, const char* option);

}  // namespace kivra::engine
