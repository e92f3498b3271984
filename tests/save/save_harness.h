#pragma once
// The script harness with the save commands installed on a save folder in
// a fresh temporary folder and a layer tree of its own (64 x 48 screen).
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "graphics/layers/layer_tree.h"
#include "save/save_commands.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/script_harness.h"
#include "base/trees/tree_ops.h"

namespace kivra::save::testing {

struct SaveHarness : kivra::testing::ScriptHarness {
  engine::test::TempFolder temp;
  std::filesystem::path folder;  // made by the first write
  trees::Forest forest = trees::make_forest();
  graphics::LayerTree tree{*forest.layers, 64, 48, vm.reporter()};
  SaveContext ctx;

  // A save folder of its own, or the one given.
  explicit SaveHarness(std::filesystem::path at = {})
      : folder(at.empty() ? temp.path() / "saves" / "game" : at), ctx(folder.string() + "/") {
    ctx.layers = [this] { return &tree; };
    ctx.layer_path = [] { return std::string("W0"); };
    install_save_commands(vm, ctx);
  }

  // Runs a body (SYSTEM_START at its top, quit at its end) to its end.
  bool run(std::string_view body, int frames = 5) {
    if (!start(".label SYSTEM_START\n" + std::string(body) + "\nquit\n")) return false;
    ScriptHarness::frames(frames);
    return true;
  }
  std::filesystem::path file(std::string_view name) const { return folder / std::string(name); }
  std::vector<std::uint8_t> read(std::string_view name) const {
    std::ifstream in(file(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void write(std::string_view name, const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::create_directories(folder);
    std::ofstream out(file(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  graphics::LayerRecord* layer(std::string_view path) const {
    trees::Node* n = tree.find(path, trees::Kind::leaf);
    return n ? graphics::layer_of(*n) : nullptr;
  }
};

}  // namespace kivra::save::testing
