/*
 * Checks how the program's arguments are split into engine options, a game folder and the
 * arguments left for the game, and how the latter become the fixed table that scripts read. The
 * tests go through one helper that supplies the program name. Bad input is expected to come back
 * as text in the error field.
 */
#include "engine/command_line.h"

#include <gtest/gtest.h>

namespace kivra::engine {
namespace {

// The parser takes the whole argument vector, program name first, so the tests can list just what
// follows it.
CommandLineResult parse(std::vector<std::string> args) {
  args.insert(args.begin(), "kivra");
  return parse_command_line(args);
}

TEST(CommandLine, OptionsGameFolderAndGameArguments) {
  // Covers both spellings of a value, separate and after an equals sign. The second --frames comes
  // after the bare --, so it goes to the game and frames stays 120.
  auto r = parse({"--headless", "--frames", "120", "--fake-clock", "--screenshot=shot.png", "--set",
                  "editor=vi {path}", "--dump-variables=vars.txt", "games/demo", "--", "--frames", "x"});
  ASSERT_EQ(r.error, "");
  const CommandLine& c = r.line;
  EXPECT_TRUE(c.headless);
  EXPECT_TRUE(c.fake_clock);
  EXPECT_EQ(c.frames, 120u);
  EXPECT_EQ(c.screenshot, "shot.png");
  EXPECT_TRUE(c.dump_variables);
  EXPECT_EQ(c.dump_variables_file, "vars.txt");
  ASSERT_EQ(c.settings.size(), 1u);
  EXPECT_EQ(c.settings[0], (std::pair<std::string, std::string>{"editor", "vi {path}"}));
  EXPECT_EQ(c.game_dir, "games/demo");
  EXPECT_EQ(c.game_args, (std::vector<std::string>{"--frames", "x"}));
}

TEST(CommandLine, KvcfgAndInfoStayGameArgumentsInAnyCase) {
  auto r = parse({"/KVCFG"});
  // As the first plain word it could pass for a folder, yet it must not become one.
  EXPECT_FALSE(r.line.game_dir);
  EXPECT_EQ(r.line.game_args, std::vector<std::string>{"/KVCFG"});
  r = parse({"mygame", "/Info", "more"});
  EXPECT_EQ(r.line.game_dir, "mygame");
  EXPECT_EQ(r.line.game_args, (std::vector<std::string>{"/Info", "more"}));
  EXPECT_TRUE(option_equals("/kVcFg", "/kvcfg"));
  EXPECT_FALSE(option_equals("/kvcfgx", "/kvcfg"));
  EXPECT_FALSE(option_equals("/kvc", "/kvcfg"));
}

TEST(CommandLine, MistakesGiveAMessage) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"--frames"}, {"--frames", "ten"}, {"--frames", "-3"}, {"--bogus"}, {"--set", "novalue"},
           {"--set", "=x"}, {"--screenshot"}, {"--headless=1"}}) {
    // Covers missing, non-numeric and negative values, an unknown option, a setting without a key,
    // and a value given to a plain flag.
    EXPECT_NE(parse(args).error, "") << args[0];
  }
  EXPECT_TRUE(parse({"--help"}).line.help);
  EXPECT_TRUE(parse({"--version"}).line.version);
}

TEST(CommandLine, ScriptsSeeTheProgramAndAtMostEightArguments) {
  auto t = script_command_line("/opt/g/kivra", {"a", "b"});
  EXPECT_EQ(t[0], "/opt/g/kivra");
  EXPECT_EQ(t[2], "b");
  EXPECT_EQ(t[3], "");
  t = script_command_line("p", {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
  // The table has nine entries, the program and eight arguments, so "9" is dropped.
  EXPECT_EQ(t[8], "8");
  EXPECT_EQ(t.size(), 9u);
}

}  // namespace
}  // namespace kivra::engine
