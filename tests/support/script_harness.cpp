#include "tests/support/script_harness.h"

#include <gtest/gtest.h>

#include "base/cp932.h"
#include "vm/core/task.h"

namespace kivra::testing {

std::string tok(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string out = "tok{";
  for (std::uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + "}";
}

vm::VmServices ScriptHarness::services() {
  vm::VmServices s;
  s.now_ms = [this] { return clock; };
  s.sleep_ms = [this](std::uint32_t ms) { clock += ms; };
  s.window_active = [this] { return !window_active || window_active(); };
  s.desktop_mouse = [this]() -> std::optional<std::pair<int, int>> {
    if (!desktop_mouse) return std::nullopt;
    return desktop_mouse();
  };
  s.desktop_size = [] { return std::pair{800, 600}; };
  s.confirm_debug_quit = [this] { return confirm_debug_quit && confirm_debug_quit(); };
  s.show_message = [this](std::string_view t) { boxes.emplace_back(t); };
  return s;
}

void ScriptHarness::assemble(std::string_view source) {
  std::string text(source);
  if (text.find("SYSTEM_START") == std::string::npos) text = ".label SYSTEM_START\n" + text;
  assemble({{"main.kvs", text}});
}

void ScriptHarness::assemble(const std::vector<kvasm::SourceFile>& sources) {
  game = kvasm::assemble(sources);
  program.mutable_commands() = game.commands;
  for (const auto& f : game.files.records) program.add_file(f.number, f.name, game.bodies.at(f.number));
  for (const auto& l : game.labels.labels) program.add_label(l.name, l.file, l.ip, l.block_depth, l.loop_depth);
  for (const auto& d : game.variables.decls) program.declare(d);
  program.set_highest_variable(game.info.highest_variable);
}

bool ScriptHarness::start() { return vm.start_script_system(program); }

bool ScriptHarness::start_compiled() {
  for (auto& [name, bytes] : kvasm::game_files(game)) {
    std::string n = name;
    for (char& c : n)
      if (c == '/') c = '\\';
    files_.put(n, bytes);
  }
  return vm.start_script_system(files_.source(), compiled::ScriptKey::from_text(game.key_text));
}

bool ScriptHarness::frames(int n) {
  for (int k = 0; k < n; ++k)
    if (vm.run_frame()) return false;
  return true;
}

std::uint16_t ScriptHarness::number(std::string_view name) const {
  auto it = game.variable_numbers.find(std::string(name));
  if (it == game.variable_numbers.end()) {
    ADD_FAILURE() << "no variable " << name;
    return 0;
  }
  return it->second;
}

const vm::Variable& ScriptHarness::var(std::string_view name) const { return vm.variables().at(number(name)); }
vm::Variable& ScriptHarness::mutable_var(std::string_view name) { return vm.variables().at(number(name)); }

std::vector<int> ScriptHarness::numbers() const {
  std::vector<int> out;
  for (const auto& q : reporter.requests) out.push_back(q.number);
  return out;
}

vm::TaskRecord& ScriptHarness::task(std::string_view path) {
  auto* n = trees::find(vm.task_root(), path, trees::Kind::leaf);
  EXPECT_NE(n, nullptr) << "no task " << path;
  return *static_cast<vm::TaskRecord*>(n->record());
}

std::uint32_t ScriptHarness::label_ip(std::string_view name) const {
  const std::string cp = *cp932::from_utf8(name);
  for (const auto& l : game.labels.labels)
    if (l.name == cp) return l.ip;
  ADD_FAILURE() << "no label " << name;
  return 0;
}

}  // namespace kivra::testing
