#pragma once
// The script harness with the library commands installed, started through
// the compiled files as the engine reads them. A test's source ends with
// `quit`; variables are read back by name.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/cp932.h"
#include "tests/support/script_harness.h"
#include "vm/library/library_commands.h"

namespace kivra::vm::library::testing {

struct ScriptRun : kivra::testing::ScriptHarness {
  ScriptRun() { clock = 1234; }

  // Installs the library (its generator seeds from the clock as it then
  // stands), assembles and runs up to `frames` frames; false when the start
  // failed.
  bool start(const std::string& source, int frames = 1) {
    install_library_commands(vm);
    assemble({{"main.kvs", source}});
    if (!start_compiled()) return false;
    ScriptHarness::frames(frames);
    return true;
  }

  int var_number(std::string_view name) const { return number(name); }
};

// Text in CP932 from UTF-8 (test sources are UTF-8).
inline std::string sj(std::string_view utf8) { return *cp932::from_utf8(utf8); }

}  // namespace kivra::vm::library::testing
