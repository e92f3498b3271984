// kvasm: assembles a folder of text sources into a game folder's kvbin files.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/default_keys.h"
#include "tools/kvasm/assembler.h"

namespace {

// The key text is passed as a length and a pointer through "%.*s", which needs no terminating
// null; printf takes that precision as an int, hence the cast.
void usage(FILE* out) {
  std::fprintf(out,
               "usage: kvasm SOURCE -o GAME_DIR [--key-text TEXT]\n"
               "\n"
               "Assembles SOURCE (a folder of *.kvs files in name order, or one file)\n"
               "into GAME_DIR/kvbin: kve, kvc, kvt, kvt_list, kvv, kvl, kvcfg and one\n"
               "kvtNNNNN.kbn body per script file. The text form is described in\n"
               "tools/kvasm/FORMAT.md.\n"
               "\n"
               "  -o GAME_DIR       the game folder to write (created when missing)\n"
               "  --key-text TEXT   the script key text (default \"%.*s\"; wins over .key)\n"
               "  --help            this text\n",
               static_cast<int>(kivra::kDefaultScriptKeyText.size()), kivra::kDefaultScriptKeyText.data());
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, out;
  kivra::kvasm::AssembleOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    // An option that is the last argument has no value, fails the i + 1 test and, starting with
    // '-', ends in the usage text and exit code 2. For --key-text, emplace() first makes the
    // optional hold a string, so an empty text that was given still differs from none.
    if ((a == "-o" || a == "--key-text") && i + 1 < argc) {
      (a == "-o" ? out : options.key_text.emplace()) = argv[++i];
    } else if (!a.empty() && a[0] != '-' && source.empty()) {
      source = a;
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (source.empty() || out.empty()) {
    usage(stderr);
    return 2;
  }
  try {
    // Reading and assembling finish before write_game_folder is called, so a source fault that
    // throws ends with exit code 1 and skips the writing step.
    auto game = kivra::kvasm::assemble(kivra::kvasm::read_sources(source), options);
    kivra::kvasm::write_game_folder(game, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvasm: %s\n", e.what());
    return 1;
  }
  return 0;
}
