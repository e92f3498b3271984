// kvasm: assembles a folder of text sources into a game folder's kvbin files.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "base/default_keys.h"
#include "tools/kvasm/assembler.h"

namespace {

void usage(FILE* out) {
  std::fprintf(out,
               "usage: kvasm SOURCE -o GAME_DIR [--key-text TEXT] [--werror]\n"
               "\n"
               "Assembles SOURCE (a folder of *.kvs files in name order, or one file)\n"
               "into GAME_DIR/kvbin: kve, kvc, kvt, kvt_list, kvv, kvl, kvcfg and one\n"
               "kvtNNNNN.kbn body per script file. The text form is described in\n"
               "tools/kvasm/FORMAT.md.\n"
               "\n"
               "A goto or call (or a jump or call instruction) to a label written out\n"
               "that no file defines is a warning, FILE:LINE: warning: ..., on stderr;\n"
               "a computed label, call (EXPRESSION), is left to the engine.\n"
               "\n"
               "  -o GAME_DIR       the game folder to write (created when missing)\n"
               "  --key-text TEXT   the script key text (default \"%.*s\"; wins over .key)\n"
               "  --werror          warnings fail the run (exit 1, nothing written)\n"
               "  --help            this text\n",
               static_cast<int>(kivra::kDefaultScriptKeyText.size()), kivra::kDefaultScriptKeyText.data());
}

}  // namespace

int main(int argc, char** argv) {
  std::string source, out;
  kivra::kvasm::AssembleOptions options;
  bool werror = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    if (a == "--werror") {
      werror = true;
    } else if ((a == "-o" || a == "--key-text") && i + 1 < argc) {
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
    auto game = kivra::kvasm::assemble(kivra::kvasm::read_sources(source), options);
    for (const auto& w : game.warnings) std::fprintf(stderr, "%s\n", w.text().c_str());
    if (werror && !game.warnings.empty()) {
      std::fprintf(stderr, "kvasm: %zu warning(s) treated as errors (--werror); nothing written\n",
                   game.warnings.size());
      return 1;
    }
    kivra::kvasm::write_game_folder(game, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvasm: %s\n", e.what());
    return 1;
  }
  return 0;
}
