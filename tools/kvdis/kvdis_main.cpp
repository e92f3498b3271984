// kvdis: prints compiled kvbin files; a game folder prints as assembler
// source that kvasm turns back into the same bytes.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/default_keys.h"
#include "tools/kvasm/disassembler.h"

namespace {

void usage(FILE* out) {
  std::fprintf(out,
               "usage: kvdis FILE_OR_KVBIN_DIR [--key-text TEXT]\n"
               "\n"
               "A game folder or its kvbin folder prints as kvasm source: assembling\n"
               "the output gives the same files. A single .kbn file prints as a table\n"
               "(a kvtNNNNN.kbn body as source lines).\n"
               "\n"
               "  --key-text TEXT   the script key text (default \"%.*s\")\n"
               "  --help            this text\n",
               static_cast<int>(kivra::kDefaultScriptKeyText.size()), kivra::kDefaultScriptKeyText.data());
}

}  // namespace

int main(int argc, char** argv) {
  std::string target;
  kivra::kvdis::DisassembleOptions options;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      usage(stdout);
      return 0;
    }
    // When the option is repeated, the last text wins. Without a value it falls through to the
    // usage text and exit code 2.
    if (a == "--key-text" && i + 1 < argc) {
      options.key_text = argv[++i];
    } else if (!a.empty() && a[0] != '-' && target.empty()) {
      target = a;
    } else {
      usage(stderr);
      return 2;
    }
  }
  if (target.empty()) {
    usage(stderr);
    return 2;
  }
  try {
    // The whole listing is built before anything is printed, so an exception leaves standard
    // output empty and gives exit code 1.
    std::string text;
    if (std::filesystem::is_directory(target)) {
      text = kivra::kvdis::disassemble_game(kivra::kvdis::read_kvbin_folder(target), options);
    } else {
      // Binary mode keeps the bytes as stored; text mode on Windows would change line ends.
      std::ifstream in(target, std::ios::binary);
      if (!in) throw std::runtime_error("cannot read " + target);
      std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
      // A kvv.kbn beside the target is handed over in options.variables_file, so a single file can
      // be described with its neighbour's data. For a bare name such as "x.kbn" the parent path is
      // empty and the current folder is searched. When there is none, the option keeps its
      // default.
      auto kvv = std::filesystem::path(target).parent_path() / "kvv.kbn";
      if (std::filesystem::exists(kvv)) {
        std::ifstream v(kvv, std::ios::binary);
        options.variables_file.assign(std::istreambuf_iterator<char>(v), {});
      }
      // Only the last path component is passed on, so the description does not depend on the
      // folder the file was named through.
      text = kivra::kvdis::describe_file(std::filesystem::path(target).filename().string(), bytes, options);
    }
    // Writes by length, because the text may hold null bytes that would end a C string early.
    std::fwrite(text.data(), 1, text.size(), stdout);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kvdis: %s\n", e.what());
    return 1;
  }
  return 0;
}
