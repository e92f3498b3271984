// The one command catalogue: the records and enums generated at build time
// agree with the text the tools parse, and every slot the engine binds is
// a command of the catalogue.
#include <gtest/gtest.h>

#include <string>

#include "graphics/commands/layer_commands.h"
#include "files/file_commands.h"
#include "graphics/layers/layer_tree.h"
#include "tools/catalog/builtin_commands.h"
#include "tools/catalog/catalog.h"
#include "tools/kvasm/assembler.h"
#include "vm/core/command_table.h"
#include "vm/library/library_commands.h"
#include "vm/system/text_readers.h"
#include "base/trees/tree_ops.h"

namespace kivra::catalog {
namespace {

TEST(CommandCatalogue, GeneratedRecordsMatchTheParsedText) {
  const Catalog& parsed = builtin();
  const auto generated = builtin_commands();
  ASSERT_EQ(generated.size(), parsed.commands.size());
  ASSERT_EQ(static_cast<int>(generated.size()), command_count);
  for (std::size_t s = 0; s < generated.size(); ++s) {
    const CommandSpec& want = parsed.commands[s];
    const BuiltinCommand& got = generated[s];
    EXPECT_EQ(got.name, want.name) << s;
    EXPECT_EQ(got.bound, want.bound) << s;
    ASSERT_EQ(got.arguments.size(), want.args.size()) << want.name;
    for (std::size_t n = 0; n < want.args.size(); ++n) {
      const BuiltinArgument& a = got.arguments[n];
      EXPECT_EQ(a.name, want.args[n].name) << want.name << " " << n;
      EXPECT_EQ(a.kind, want.args[n].kind) << want.name << " " << a.name;
      EXPECT_EQ(a.check, want.args[n].check) << want.name << " " << a.name;
      EXPECT_EQ(a.real, want.args[n].real) << want.name << " " << a.name;
    }
  }
  // What the machine runs built-in programs with is what the assembler
  // compiles games against.
  EXPECT_EQ(vm::builtin_command_catalog().commands, kvasm::catalog_commands(parsed).commands);
}

// The enumerators and argument constants name what the text names (ranges,
// # prefixes, placeholders and keyword names included).
TEST(CommandCatalogue, EnumsNameTheCataloguesNumbers) {
  struct Case {
    Command command;
    const char* name;
    int argument;
    const char* argument_name;
  };
  const Case cases[] = {
      {Command::nop, "nop", -1, nullptr},
      {Command::set_layer, "set_layer", args::set_layer::user2, "user2"},
      {Command::set_layer, "set_layer", args::set_layer::p11, "p11"},
      {Command::set_layer, "set_layer", args::set_layer::_49, "_49"},
      {Command::count_fields, "count_fields", args::count_fields::var, "var"},
      {Command::file_command, "file_command", args::file_command::delete_, "delete"},
      {Command::call, "call", args::call::r1, "r1"},
      {Command::call, "call", args::call::t16, "t16"},
      {Command::return_, "return", args::return_::t1, "t1"},
      {Command::command_options, "command_options", args::command_options::option121, "option121"},
      {Command::task, "task", args::task::run_now, "run_now"},
      {Command::var_util, "var_util", args::var_util::reset_text4, "reset_text4"},
      {Command::unbound120, "unbound120", -1, nullptr},
  };
  const Catalog& c = builtin();
  for (const Case& k : cases) {
    const int s = slot(k.command);
    EXPECT_EQ(c.commands.at(static_cast<std::size_t>(s)).name, k.name);
    if (k.argument_name) {
      EXPECT_EQ(c.argument_number(s, k.argument_name), k.argument) << k.name;
    }
  }
}

// Every slot that holds a handler after the engine's pieces are installed
// is a command of the catalogue, and every slot the catalogue leaves
// unbound keeps the handler that reports.
TEST(CommandCatalogue, TheEngineBindsOnlyCataloguedSlots) {
  RecordingReporter reporter;
  vm::Vm machine(reporter);
  vm::install_library_commands(machine);
  const auto readers = vm::system::install_text_readers(machine, {});
  trees::Forest forest = trees::make_forest();
  graphics::LayerTree tree(*forest.layers, 64, 48, reporter);
  graphics::LayerContext layers(tree);
  graphics::install_layer_commands(machine, layers);
  platform::ConfinedFolders folders(".");
  files::FileCommandContext file_context(folders);
  files::install_file_commands(machine, file_context);

  const auto defaults = vm::default_command_table();
  int bound_by_subsystems = 0;
  for (int s = 0; s < command_count; ++s) {
    const auto command = static_cast<Command>(s);
    const vm::Handler h = machine.handler_of(command);
    const bool catalogued = builtin().commands[static_cast<std::size_t>(s)].bound;
    EXPECT_EQ(h != &vm::commands::default_handler, catalogued) << builtin().commands[static_cast<std::size_t>(s)].name;
    if (h != defaults[static_cast<std::size_t>(s)]) ++bound_by_subsystems;
  }
  // The library's five, the readers' three, the layers' nine, the file command.
  EXPECT_EQ(bound_by_subsystems, 18);
}

}  // namespace
}  // namespace kivra::catalog
