#pragma once
// A game assembled from kvasm source, run on a machine with the library
// commands installed, a fake clock and a recording reporter. The script
// ends with `quit`; variables are read back by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp932.h"
#include "base/report.h"
#include "tools/kvasm/assembler.h"
#include "vm/compiled/file_source.h"
#include "vm/core/vm.h"
#include "vm/library/library_commands.h"

namespace kivra::vm::library::testing {

struct ScriptRun {
  RecordingReporter reporter;
  compiled::MemoryFileSource files{reporter};
  std::uint32_t clock = 1234;
  std::vector<std::string> boxes;
  kvasm::Game game;
  Vm vm{reporter, services()};

  VmServices services() {
    VmServices s;
    s.now_ms = [this] { return clock; };
    s.show_message = [this](std::string_view t) { boxes.emplace_back(t); };
    return s;
  }

  // Assembles and runs up to `frames` frames; false when the start failed.
  bool start(const std::string& source, int frames = 1) {
    source_ = source;
    game = kvasm::assemble({{"main.kvs", source}});
    for (auto& [name, bytes] : kvasm::game_files(game)) {
      std::string n = name;
      for (char& c : n)
        if (c == '/') c = '\\';
      files.put(n, bytes);
    }
    install_library_commands(vm);
    if (!vm.start_script_system(files.source(), compiled::ScriptKey::from_text(game.key_text))) return false;
    for (int k = 0; k < frames && !vm.run_frame(); ++k) {
    }
    return true;
  }

  // Variables take the numbers 1000, 1001, ... in the order of their
  // `.var` lines (the tests give no num=).
  int var_number(std::string_view name) const {
    int n = 1000;
    std::size_t at = 0;
    while ((at = source_.find(".var ", at)) != std::string::npos) {
      at += 5;
      const std::size_t end = source_.find_first_of(" \n", at);
      if (source_.substr(at, end - at) == name) return n;
      ++n;
    }
    ADD_FAILURE() << "no variable " << name;
    return 0;
  }

  const Variable& var(std::string_view name) const { return vm.variables().at(var_number(name)); }
  std::int64_t i(std::string_view name, std::size_t e = 0) const { return var(name).integers.at(e); }
  double r(std::string_view name, std::size_t e = 0) const { return var(name).reals.at(e); }
  const std::string& t(std::string_view name, std::size_t e = 0) const { return var(name).texts.at(e); }
  std::vector<int> numbers() const {
    std::vector<int> out;
    for (const auto& q : reporter.requests) out.push_back(q.number);
    return out;
  }

private:
  std::string source_;
};

// Text in CP932 from UTF-8 (test sources are UTF-8).
inline std::string sj(std::string_view utf8) { return *cp932::from_utf8(utf8); }

}  // namespace kivra::vm::library::testing
