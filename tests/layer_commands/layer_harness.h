#pragma once
// The script harness running a kvasm source against a layer tree of its own
// (64 x 48 screen), with the layer commands installed and the compositor on
// one worker. Image files load as in the engine:
// from a game folder of the harness's own (put() writes into it) through
// the loader, the image cache and the decoder thread. Frames run the
// scripts, then compose window 0, so a test reads what the screen shows
// after each.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "base/worker_pool.h"
#include "graphics/commands/layer_commands.h"
#include "graphics/commands/layer_images.h"
#include "graphics/compositor/compositor.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "graphics/layers/layer_tree.h"
#include "resources/file_access.h"
#include "resources/image_cache.h"
#include "resources/loader.h"
#include "resources/notices.h"
#include "resources/pack_table.h"
#include "tests/support/script_harness.h"

namespace kivra::graphics::testing_layers {

inline constexpr int screen_w = 64, screen_h = 48;

struct LayerHarness : kivra::testing::ScriptHarness {
  NullNotices notices;
  // The game folder is root/game, made on the first put().
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("kivra_layer_files_" + std::to_string(::getpid()) + "_" +
                                std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  FolderFileAccess files{root / "game"};
  PackTable packs{PackSettings::defaults(), reporter, notices};
  Loader loader{packs, files, reporter, notices};
  ImageCache image_cache;
  // As the engine runs it: the library decoders set the filler themselves.
  imaging::ImageDecoderThread decoder{imaging::library_decoders({}), imaging::Normalise::by_decoder};
  trees::Forest forest = trees::make_forest();
  LayerTree tree{*forest.layers, screen_w, screen_h, vm.reporter()};
  WorkerPool pool{1};
  Compositor compositor{tree, pool, row_routines(RowTier::scalar), vm.reporter()};
  LayerContext ctx{tree};
  bool frame_was_changed = false;  // the flag as the last frame left it

  LayerHarness() {
    ctx.compositor = &compositor;
    ctx.loader = &loader;
    // Through ctx.loader, which a harness reading another folder replaces.
    ctx.load_image = [this](LayerRecord& layer, std::string_view file) {
      imaging::StatusOutlets outlets;
      outlets.message_box = [this](std::string_view text, bool) { boxes.emplace_back(text); };
      return load_image_file(*ctx.loader, image_cache, decoder, layer, file,
                             vm.command_name(vm::Command::set_layer), std::move(outlets), vm.reporter());
    };
    install_layer_commands(vm, ctx);
  }
  ~LayerHarness() { std::filesystem::remove_all(root); }
  LayerHarness(const LayerHarness&) = delete;
  LayerHarness& operator=(const LayerHarness&) = delete;

  // Writes a file into the game folder ("../" names land beside it).
  void put(const std::string& name, std::string_view bytes) {
    const std::filesystem::path file = root / "game" / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // Assembles the source (one file; SYSTEM_START is put at its top, `quit`
  // at its end) and starts the machine on it.
  bool start(std::string_view body) {
    return ScriptHarness::start(".label SYSTEM_START\n" + std::string(body) + "\nquit\n");
  }
  // Runs one frame of the scripts, then composes and presents window 0;
  // false once the machine has stopped.
  bool frame() {
    const bool stopped = vm.run_frame();
    frame_was_changed = ctx.frame_changed;
    ctx.frame_changed = false;  // the composition step consumes it
    compositor.compose_window(0);
    tree.reset_after_present();
    return !stopped;
  }
  void run_to_end(int limit = 100) {
    for (int k = 0; k < limit && frame(); ++k) {
    }
  }

  // Variables by number (kvasm numbers a source's from 1000 in order).
  std::int64_t integer(std::uint32_t n) const { return vm.variables().at(n).integers.at(0); }
  const std::string& text(std::uint32_t n) const { return vm.variables().at(n).texts.at(0); }

  trees::Node* node(std::string_view path) const {
    trees::Node* n = tree.find(path, trees::Kind::leaf);
    return n ? n : tree.find(path, trees::Kind::group);
  }
  LayerRecord* record(std::string_view path) const {
    trees::Node* n = node(path);
    return n ? layer_of(*n) : nullptr;
  }
  std::uint32_t screen_pixel(int x, int y) const {
    const std::uint8_t* p = layer_of(*tree.window_set())->owned_pixels->pixel(x, y);
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
  }
};

}  // namespace kivra::graphics::testing_layers
