// Feeds arbitrary text to the assembler. A refused source must say where;
// an accepted one must survive printing and assembling again unchanged.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/kvasm/assembler.h"
#include "tools/kvasm/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  std::string text(reinterpret_cast<const char*>(data), size);
  kvasm::Game game;
  try {
    game = kvasm::assemble({{"fuzz.kvs", text}});
  } catch (const kvasm::AssembleError& e) {
    if (e.file != "fuzz.kvs" || e.line < 1) std::abort();
    return 0;
  } catch (const std::length_error&) {
    return 0;  // a value the file format cannot hold (a writer refuses it)
  }
  std::map<std::string, std::vector<std::uint8_t>> files;
  try {
    files = kvasm::game_files(game);
  } catch (const std::length_error&) {
    return 0;
  }
  kvdis::KvbinFiles kvbin;
  for (auto& [name, bytes] : files) kvbin[name.substr(6)] = bytes;
  std::string printed;
  try {
    printed = kvdis::disassemble_game(kvbin);
  } catch (const kvdis::DisassembleError&) {
    return 0;  // e.g. a hand-set label in no body
  }
  if (printed.find("not reproduced") != std::string::npos) return 0;
  auto again = kvasm::game_files(kvasm::assemble({{"printed.kvs", printed}}));
  if (again != files) std::abort();
  return 0;
}
