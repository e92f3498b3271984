// The built-in catalogues: complete, consistent and usable by the engine
// (message texts with only the placeholders a typed formatter fills).
#include <gtest/gtest.h>

#include <set>

#include "tools/catalog/catalog.h"
#include "tools/catalog/command_ids.h"

namespace kivra::catalog {
namespace {

TEST(Catalog, CommandSlots) {
  const Catalog& c = builtin();
  ASSERT_EQ(c.commands.size(), 121u);
  std::set<int> unbound;
  for (int i = 0; i < 121; ++i)
    if (!c.commands[i].bound) unbound.insert(i);
  std::set<int> expected{16, 17, 18, 19, 59, 85, 113, 114, 115, 117, 118, 119, 120};
  for (int i = 29; i <= 41; ++i) expected.insert(i);
  EXPECT_EQ(unbound, expected);
  std::set<std::string> names;
  for (const auto& cmd : c.commands) {
    EXPECT_TRUE(names.insert(cmd.name).second) << cmd.name;
    std::set<std::string> args;
    for (const auto& a : cmd.args) EXPECT_TRUE(args.insert(a.name).second) << cmd.name << " " << a.name;
  }
  // Argument lists reach every number their handlers read.
  EXPECT_EQ(c.commands[slot(Command::command_options)].args.size(), 123u);
  EXPECT_EQ(c.commands[slot(Command::call)].args.size(), 49u);
  EXPECT_EQ(c.commands[slot(Command::return_)].args.size(), 48u);
  EXPECT_EQ(c.commands[slot(Command::task)].args.size(), 38u);
  EXPECT_EQ(c.commands[slot(Command::call)].args[args::call::label].kind, kKindText);
  EXPECT_TRUE(c.commands[slot(Command::call)].args[args::call::r1].real);
  EXPECT_EQ(c.commands[slot(Command::call)].args[args::call::t1].kind, kKindText);
  EXPECT_EQ(c.commands[slot(Command::assign)].args[args::assign::value].kind, kKindRaw);
  EXPECT_EQ(c.argument_number(c.command_number("wait"), "ms"), 1);
  EXPECT_EQ(c.command_number("unbound16"), -1);
}

TEST(Catalog, SystemVariables) {
  const Catalog& c = builtin();
  ASSERT_EQ(c.variables.size(), 1000u);
  std::set<std::string> names;
  for (const auto& v : c.variables) EXPECT_TRUE(names.insert(v.name).second) << v.name;
  EXPECT_EQ(c.variables[10].type, kTypeReal);
  EXPECT_EQ(c.variables[122].type, kTypeText);
  EXPECT_EQ(c.variables[53].dims, std::vector<std::uint32_t>{17});
  ASSERT_NE(c.variable("key_enter"), nullptr);
  EXPECT_EQ(c.variable("key_enter")->number, 147 + 9);
  EXPECT_EQ(c.key_map[9], 13);  // the key map entry behind key_enter is VK_RETURN
  EXPECT_EQ(c.variable("press_any")->number, 281);
  EXPECT_EQ(c.variable("keyindex_any")->number, 415);
  EXPECT_EQ(c.variables[999].name, "sys999");
}

TEST(Catalog, MessagesAndErrnoTexts) {
  const Catalog& c = builtin();
  EXPECT_EQ(c.errno_texts.size(), 37u);
  const int engine_held[] = {100000, 100010, 104010, 104030, 104060, 104100, 104110, 104111,
                             104120, 104130, 104140, 104150, 106010, 900040, 901040};
  std::set<std::uint32_t> numbers;
  for (const auto& m : c.messages) {
    EXPECT_TRUE(numbers.insert(m.number).second) << m.number;
    for (int h : engine_held) EXPECT_NE(m.number, static_cast<std::uint32_t>(h));
    for (std::size_t i = 0; i < m.text.size(); ++i)
      if (m.text[i] == '%') {
        // A '%' in last place has nothing after it, so the test stops before the next line would
        // index past the text.
        ASSERT_LT(i + 1, m.text.size()) << m.number;
        EXPECT_TRUE(m.text[i + 1] == 'd' || m.text[i + 1] == 's') << m.number << ": " << m.text;
        // Steps over the letter just checked: in "%s outside %s" the marks are found at 0 and 11.
        // A "%%" fails above, because its second '%' is neither d nor s.
        ++i;
      }
  }
  for (std::uint32_t n : {101000u, 101300u, 108180u, 900050u, 105000u, 901030u}) EXPECT_TRUE(numbers.count(n)) << n;
}

TEST(Catalog, MalformedEntriesNameFileAndLine) {
  CatalogTexts t = builtin_texts();
  std::string bad_commands = "0 nop\n2 skipped\n";
  t.commands = bad_commands;
  try {
    parse(t);
    FAIL();
  } catch (const CatalogError& e) {
    // With start position 0, rfind can match only at the very beginning, so the message must start
    // with file and line while the rest stays open.
    EXPECT_EQ(std::string(e.what()).rfind("commands.txt:2:", 0), 0u) << e.what();
  }
  t = builtin_texts();
  std::string bad_vars = "5 float x\n";
  t.variables = bad_vars;
  EXPECT_THROW(parse(t), CatalogError);
}

}  // namespace
}  // namespace kivra::catalog
