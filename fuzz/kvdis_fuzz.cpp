// kvdis over arbitrary compiled files. The first input byte picks one file
// of a small assembled game (or kvcfg.kbn, which it lacks); the rest takes
// that file's place. The file printed alone as a table, and the game with
// it printed as source, either succeed or refuse with a DisassembleError;
// a game printout that claims to be exact (it has no "not reproduced"
// note) assembles back to the same bytes, less any bytes past the parts a
// file declares.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/kvasm/assembler.h"
#include "tools/kvasm/disassembler.h"
#include "fuzz/kvdis_fuzz_game.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace kivra;
  const fuzz::KvdisBase& b = fuzz::kvdis_base();
  const std::string& name = b.names[data[0] % b.names.size()];
  const std::vector<std::uint8_t> bytes(data + 1, data + size);
  kvdis::DisassembleOptions options;
  options.variables_file = b.files.at("kvv.kbn");
  try {
    (void)kvdis::describe_file(name, bytes, options);
  } catch (const kvdis::DisassembleError&) {
  }
  kvdis::KvbinFiles files = b.files;
  files[name] = bytes;
  std::string printed;
  try {
    printed = kvdis::disassemble_game(files);
  } catch (const kvdis::DisassembleError&) {
    return 0;
  }
  if (printed.find("not reproduced") != std::string::npos) return 0;
  std::map<std::string, std::vector<std::uint8_t>> again;
  try {
    again = kvasm::game_files(kvasm::assemble({{"printed.kvs", printed}}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the printout of %s does not assemble: %s\n", name.c_str(), e.what());
    std::abort();
  }
  for (const auto& [path, original] : files) {
    auto it = again.find("kvbin/" + path);
    // Bytes after the parts a file's header declares are skipped by the
    // readers, so no printout carries them: the rest must match.
    const bool same = it != again.end() && it->second.size() <= original.size() &&
                      std::equal(it->second.begin(), it->second.end(), original.begin());
    if (!same) {
      std::fprintf(stderr, "%s differs after printing and assembling\n", path.c_str());
      std::abort();
    }
  }
  return 0;
}
