#pragma once
// The disassembler: compiled files back to text. A whole game prints in the
// assembler's text form so that assembling the printout gives the same
// bytes (an expression or record the infix form cannot write exactly is
// printed with the raw escapes); a single file prints as a table.
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/catalog/catalog.h"

namespace kivra::kvdis {

struct DisassembleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct DisassembleOptions {
  std::string key_text;  // empty: the default script key text
  const catalog::Catalog* catalog = nullptr;
  // kvv.kbn of the same game, so that a body printed alone names and types
  // its variables as the whole game would.
  std::vector<std::uint8_t> variables_file;
};

// Files of a kvbin folder by lower-case file name ("kvc.kbn").
using KvbinFiles = std::map<std::string, std::vector<std::uint8_t>>;

// The whole game as assembler source. Throws DisassembleError (with the
// readers' reports) when a file is missing or damaged.
std::string disassemble_game(const KvbinFiles& files, const DisassembleOptions& options = {});

// One file, by its name: bodies as source text, the rest as tables.
std::string describe_file(const std::string& name, const std::vector<std::uint8_t>& bytes,
                          const DisassembleOptions& options = {});

// Reads every *.kbn of a folder (a game folder's kvbin is used when given
// the game folder).
KvbinFiles read_kvbin_folder(const std::string& path);

}  // namespace kivra::kvdis
