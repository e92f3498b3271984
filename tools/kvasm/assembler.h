#pragma once
// The assembler: text sources (the form of FORMAT.md) -> every compiled
// file of a game's kvbin folder. assemble() builds the files' structures,
// game_files() their bytes, write_game_folder() a game folder on disk.
// Every fault in a source is an AssembleError naming its file and line. A
// goto or call (or a jump/call instruction) whose label is written out and
// that no source defines is assembled as written but also gives a warning.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/catalog/catalog.h"
#include "tools/kbn/config_writers.h"
#include "tools/kvasm/expression.h"
#include "vm/compiled/command_catalog.h"
#include "vm/compiled/label_table.h"
#include "vm/compiled/message_file.h"
#include "vm/compiled/script_body.h"
#include "vm/compiled/script_file_list.h"
#include "vm/compiled/script_info.h"
#include "vm/compiled/variable_decls.h"

namespace kivra::kvasm {

struct SourceFile {
  std::string name;  // shown in errors; the default script file name
  std::string text;  // UTF-8
};

struct AssembleError : std::runtime_error {
  AssembleError(std::string file_, int line_, const std::string& what)
      : std::runtime_error(file_ + ":" + std::to_string(line_) + ": " + what), file(std::move(file_)), line(line_) {}
  std::string file;
  int line;
};

// "file:line: warning: what" through text().
struct AssembleWarning {
  std::string file;
  int line = 0;
  std::string what;
  std::string text() const { return file + ":" + std::to_string(line) + ": warning: " + what; }
};

struct AssembleOptions {
  std::optional<std::string> key_text;  // wins over a .key directive
  const catalog::Catalog* catalog = nullptr;  // the built-in one when null
};

struct Game {
  compiled::MessageFile messages;
  compiled::CommandCatalog commands;
  compiled::ScriptInfo info;
  compiled::ScriptFileList files;
  compiled::VariableDecls variables;
  compiled::LabelTable labels;
  std::map<std::uint16_t, compiled::ScriptBody> bodies;
  kbn::EngineConfig config;
  std::string key_text;
  // Every variable name the sources could use (the system variables'
  // too), for tools and tests that read results back by name.
  std::map<std::string, std::uint16_t> variable_numbers;
  std::vector<AssembleWarning> warnings;  // in source order
};

Game assemble(const std::vector<SourceFile>& sources, const AssembleOptions& options = {});

// The compiled files by game file name ("kvbin/kvc.kbn", ...).
// Whether two declarations may use one variable number: only file-scope
// variables of different files, which are never loaded at the same time
// and so can reuse a number; any other pair would share its values unseen.
bool may_share_variable_number(const compiled::VariableDecl& a, const compiled::VariableDecl& b);

std::map<std::string, std::vector<std::uint8_t>> game_files(const Game& game);
// Writes GAME_DIR/kvbin/*.kbn (creating the folders) and, when there is
// none yet, GAME_DIR/kvcfg.dat with the settings tool's default values.
void write_game_folder(const Game& game, const std::filesystem::path& game_dir);

// A folder's *.kvs files in name order, or one file.
std::vector<SourceFile> read_sources(const std::filesystem::path& path);

// How an argument's value is typed: from the command's catalogue entry,
// with the assignment and declaration commands taking the target's type.
Expect argument_expect(const catalog::Catalog& cat, int command, int number, std::optional<int> target_type);
// The instruction word the assembler gives: the parameter signature of calls
// and returns (highest parameter number of each type), 0 for the rest.
std::uint16_t instruction_word(std::uint8_t command, std::span<const compiled::ArgumentRecord> args);

// Defaults the assembler gives every game unless its sources say otherwise.
const compiled::CommandCatalog& catalog_commands(const catalog::Catalog& cat);
const compiled::MessageFile& catalog_messages(const catalog::Catalog& cat);
const std::vector<compiled::VariableDecl>& catalog_variables(const catalog::Catalog& cat);
kbn::EngineConfig default_config();

}  // namespace kivra::kvasm
