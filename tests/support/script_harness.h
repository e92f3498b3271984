#pragma once
// The one way behaviour tests run scripts: a game written as kvasm text,
// assembled in-process and loaded into a machine with a fake clock, a
// recording reporter and settable window/desktop answers. A test (or a
// subsystem harness built on this one, which installs that subsystem's
// commands) assembles, may adjust the program, starts, runs frames and
// reads variables back by their source names.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/report.h"
#include "tools/kvasm/assembler.h"
#include "vm/compiled/file_source.h"
#include "vm/core/program.h"
#include "vm/core/vm.h"

namespace kivra::testing {

// Raw expression bytes as kvasm writes them (`tok{...}`), for the records a
// test must give exactly as they are.
std::string tok(std::span<const std::uint8_t> bytes);

struct ScriptHarness {
  RecordingReporter reporter;
  std::uint32_t clock = 1000;
  std::function<bool()> window_active;  // unset: active
  std::function<std::optional<std::pair<int, int>>()> desktop_mouse;
  std::function<bool()> confirm_debug_quit;
  std::vector<std::string> boxes;  // texts of the plain message boxes shown
  vm::MemoryProgram program;
  kvasm::Game game;
  vm::Vm vm{reporter, services()};

  ScriptHarness() = default;
  ScriptHarness(const ScriptHarness&) = delete;
  ScriptHarness& operator=(const ScriptHarness&) = delete;

  // Assembles one source as file 0 "main"; `.label SYSTEM_START` is put at
  // its top unless the source places one itself. The result is loaded into
  // `program`, where a test may still change tables before start().
  void assemble(std::string_view source);
  // Several sources (script files 0, 1, ... in order), as they are.
  void assemble(const std::vector<kvasm::SourceFile>& sources);
  // Starts the machine on `program`.
  bool start();
  bool start(std::string_view source) {
    assemble(source);
    return start();
  }
  // Starts through the compiled files' bytes (the reading path the engine
  // takes) instead of `program`.
  bool start_compiled();

  // Runs up to n frames, fewer once the machine stops; false once stopped.
  bool frames(int n);

  // Variables by source name (system variables by their catalogue names).
  std::uint16_t number(std::string_view name) const;
  const vm::Variable& var(std::string_view name) const;
  std::int64_t i(std::string_view name, std::size_t e = 0) const { return var(name).integers.at(e); }
  double r(std::string_view name, std::size_t e = 0) const { return var(name).reals.at(e); }
  const std::string& t(std::string_view name, std::size_t e = 0) const { return var(name).texts.at(e); }
  vm::Variable& mutable_var(std::string_view name);

  // The message numbers reported so far, in order.
  std::vector<int> numbers() const;
  // A task's record by its path ("SYSTEM", "SYSTEM/child").
  vm::TaskRecord& task(std::string_view path);
  // The instruction index a label points at.
  std::uint32_t label_ip(std::string_view name) const;

private:
  vm::VmServices services();
  compiled::MemoryFileSource files_{reporter};
};

}  // namespace kivra::testing
