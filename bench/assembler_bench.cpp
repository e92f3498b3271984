// Assembler and disassembler speed on a large generated game: a 200,000
// instruction body of structured statements and expressions, assembled,
// written out and printed back. The ratio compares the assembler with a
// plain copy of the source text through the lexer alone, so it shows what
// parsing and encoding cost on top of reading the tokens.
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/kvasm/assembler.h"
#include "tools/kvasm/disassembler.h"
#include "tools/kvasm/lexer.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

int main() {
  using namespace kivra;
  std::string src = ".var n int\n.var t text\n.var grid int[16,16]\n.label SYSTEM_START\n";
  int instructions = 0;
  for (int i = 0; instructions < 200000; ++i) {
    src += "if n % 7 == " + std::to_string(i % 7) + " && t != \"x\"\n";
    src += "  grid[n % 16, " + std::to_string(i % 16) + "] += n * 3 - 1\n";
    src += "else\n  t = \"v\" + str(n)\nend\n";
    src += "set_layer name=\"layer\" number=" + std::to_string(i) + " x+=n y=2 opacity=128\n";
    instructions += 6;
  }

  auto t0 = std::chrono::steady_clock::now();
  std::size_t tokens = 0;
  std::size_t start = 0;
  while (start < src.size()) {
    std::size_t end = src.find('\n', start);
    kvasm::Lexer lx(std::string_view(src).substr(start, end - start));
    while (!lx.at_end()) {
      lx.next();
      ++tokens;
    }
    start = end + 1;
  }
  double lex = seconds_since(t0);

  t0 = std::chrono::steady_clock::now();
  auto game = kvasm::assemble({{"big.kvs", src}});
  auto files = kvasm::game_files(game);
  double asm_time = seconds_since(t0);

  kvdis::KvbinFiles kvbin;
  for (auto& [name, bytes] : files) kvbin[name.substr(6)] = bytes;
  t0 = std::chrono::steady_clock::now();
  std::string printed = kvdis::disassemble_game(kvbin);
  double dis_time = seconds_since(t0);

  std::size_t body = files["kvbin/kvt00000.kbn"].size();
  std::printf("BENCH kvasm_200k_instructions %.1f ms\n", asm_time * 1000);
  std::printf("BENCH kvdis_200k_instructions %.1f ms\n", dis_time * 1000);
  std::printf("BENCH kvasm_body_bytes %zu bytes\n", body);
  std::printf("RATIO kvasm_lexing_share %.3f\n", asm_time > 0 ? lex / asm_time : 0.0);
  std::printf("BENCH lexed_tokens %zu tokens\n", tokens);
  return printed.empty() ? 1 : 0;
}
