// The library commands on large arrays, each against the same work done
// directly on the storage in C++ (the peer), so the ratio shows what the
// command path costs on top of the element moves and compares:
// declaring a 10^6-element text array, inserting at index 0 of it, searching it for its
// last element (integer and text), and the memory an empty 4,000,000-
// element text array takes per element.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "base/report.h"
#include "tools/kvasm/assembler.h"
#include "vm/compiled/file_source.h"
#include "vm/core/vm.h"
#include "vm/library/library_commands.h"

namespace {

using namespace kivra;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Game {
  RecordingReporter reporter;
  compiled::MemoryFileSource files{reporter};
  vm::Vm machine{reporter};

  // Assembles the source; its first frame runs the set-up part (up to the
  // first `wait`), each later frame one timed part.
  explicit Game(const std::string& source) {
    const auto game = kvasm::assemble({{"bench.kvs", source}});
    for (auto& [name, bytes] : kvasm::game_files(game)) {
      std::string n = name;
      std::replace(n.begin(), n.end(), '/', '\\');
      files.put(n, bytes);
    }
    vm::install_library_commands(machine);
    if (!machine.start_script_system(files.source(), compiled::ScriptKey::from_text(game.key_text))) std::abort();
    machine.run_frame();
  }
  double timed_frame() {
    const auto t0 = Clock::now();
    machine.run_frame();
    const double s = seconds_since(t0);
    if (!reporter.requests.empty()) {
      std::fprintf(stderr, "report %d\n", reporter.requests[0].number);
      std::abort();
    }
    return s;
  }
  vm::Variable& var(std::uint32_t n) { return machine.variables().at(n); }
};

constexpr int elements = 1000000;
constexpr int inserts = 50;
constexpr int searches = 20;

void insert_at_zero() {
  Game g(".var names text[" + std::to_string(elements) + "] = \"item\"\n.label SYSTEM_START\nwait frames=1\n"
         "loop " + std::to_string(inserts) + "\n  var_util source=`names insert=0\nend\nwait frames=1\nquit\n");
  const double ours = g.timed_frame();

  std::vector<std::string> peer(elements, "item");
  const auto t0 = Clock::now();
  for (int k = 0; k < inserts; ++k) {
    std::move_backward(peer.begin(), peer.end() - 1, peer.end());
    peer[0] = std::string();
  }
  const double direct = seconds_since(t0);
  if (g.var(1000).texts != peer) std::abort();
  std::printf("BENCH vm_library_insert_at_0_of_1e6_texts %.3f ms\n", ours * 1000 / inserts);
  std::printf("RATIO vm_library_insert_vs_direct_move %.3f\n", direct / ours);
}

void declare_texts() {
  Game g(".var names text\n.label SYSTEM_START\nwait frames=1\n"
         "dim_text var=names[" + std::to_string(elements) + "] value=\"item\"\nwait frames=1\nquit\n");
  const double ours = g.timed_frame();
  if (g.var(1000).element_count != elements) std::abort();
  const auto t0 = Clock::now();
  std::vector<std::string> peer(elements, "item");
  const double direct = seconds_since(t0);
  std::printf("BENCH vm_library_declare_1e6_texts %.3f ms\n", ours * 1000);
  std::printf("RATIO vm_library_declare_vs_vector_fill %.3f\n", direct / ours);
}

void search_last() {
  Game g(".var names text[" + std::to_string(elements) + "]\n.var nums int[" + std::to_string(elements) +
         "]\n.var out int\n.var out2 int\n.label SYSTEM_START\n"
         "names[" + std::to_string(elements - 1) + "] = \"needle\"\nnums[" + std::to_string(elements - 1) +
         "] = 7\nwait frames=1\n"
         "loop " + std::to_string(searches) + "\n  var_info var=`names result=out find=1 text_value=\"needle\"\nend\n"
         "wait frames=1\n"
         "loop " + std::to_string(searches) + "\n  var_info var=nums result=out2 find=1 int_value=7\nend\n"
         "wait frames=1\nquit\n");
  const double text_ours = g.timed_frame();
  const double int_ours = g.timed_frame();
  if (g.var(1002).integers[0] != elements - 1 || g.var(1003).integers[0] != elements - 1) std::abort();

  const auto& texts = g.var(1000).texts;
  const auto& ints = g.var(1001).integers;
  std::size_t found = 0;
  auto t0 = Clock::now();
  for (int k = 0; k < searches; ++k) found += static_cast<std::size_t>(std::find(texts.begin(), texts.end(), "needle") - texts.begin());
  const double text_direct = seconds_since(t0);
  t0 = Clock::now();
  for (int k = 0; k < searches; ++k) found += static_cast<std::size_t>(std::find(ints.begin(), ints.end(), 7) - ints.begin());
  const double int_direct = seconds_since(t0);
  if (found != static_cast<std::size_t>(2 * searches) * (elements - 1)) std::abort();
  std::printf("BENCH vm_library_search_1e6_texts %.3f ms\n", text_ours * 1000 / searches);
  std::printf("BENCH vm_library_search_1e6_integers %.3f ms\n", int_ours * 1000 / searches);
  std::printf("RATIO vm_library_text_search_vs_std_find %.3f\n", text_direct / text_ours);
  std::printf("RATIO vm_library_integer_search_vs_std_find %.3f\n", int_direct / int_ours);
}

// Heap in use, counting the large blocks the allocator maps on their own.
std::size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

void empty_text_array_memory() {
  const std::size_t before = heap_in_use();
  {
    Game g(".var big text[4000000]\n.label SYSTEM_START\nquit\n");
    const std::size_t after = heap_in_use();
    const double per = static_cast<double>(after - before) / 4000000.0;
    std::printf("BENCH vm_library_empty_text_element %.1f bytes\n", per);
    // Aim: no more than 40 bytes for each empty text element.
    std::printf("RATIO vm_library_text_element_vs_40_bytes %.3f\n", 40.0 / per);
  }
}

}  // namespace

int main() {
  declare_texts();
  insert_at_zero();
  search_last();
  empty_text_array_memory();
  return 0;
}
