#pragma once
// The save commands: save data (86) prepares numbered blocks and writes
// them into a save file or a memory save, load data (54) reads one block
// back into variables or a layer, release save (87) drops the prepared
// blocks. The state they share (the save folder, the prepared blocks, the
// memory saves, the layer tree) is the context they are installed with.
//
// Save (86), by argument: 0 file name, 1 memory slot (0-499; 99999 packs
// every memory save into block 1024 and does nothing else), 2 data number
// (1-1023) of a block to prepare: with any group selector (6-17: argument
// 6 + 4 (type - 1) + (class - 1), the largest class and type given win) the
// selected variables as one group, else the layer of 4 (with the suffix 5)
// or the variable 3 names. Without a data number the prepared blocks are
// written to the memory slot, else to the file; written or not, they are
// released.
//
// Load (54), checks in order: the arguments (data number 1-1024, or 1-1022
// from a memory save; the slot; the file name; the destination layer must
// exist, 101250), the file must exist (102100), the image (see
// save_image.h), the block must be present (102140), then block 1024
// unpacks into the memory saves, any other block's record is unpacked
// (save_record.h) and checked against its destination: a layer takes only
// a layer block (108100, then layer_image_record.h), a variable refuses one
// (108050, then variable_record.h). Nothing changes before every check has
// passed.
#include <functional>
#include <string>

#include "graphics/layers/layer_tree.h"
#include "save/memory_saves.h"
#include "save/prepared_blocks.h"
#include "save/save_folder.h"
#include "vm/core/vm.h"

namespace kivra::save {

// Argument numbers; the load command numbers its first six as the save command does.
namespace save_arg {
namespace ids = vm::args::save_data;
inline constexpr std::uint8_t file = ids::file, slot = ids::slot, data = ids::data, variable = ids::var,
                              layer = ids::layer, suffix = ids::suffix, first_selector = ids::integers1,
                              last_selector = ids::texts4;
static_assert(vm::args::load_data::file == file && vm::args::load_data::slot == slot &&
              vm::args::load_data::data == data && vm::args::load_data::var == variable &&
              vm::args::load_data::layer == layer && vm::args::load_data::suffix == suffix);
}  // namespace save_arg

struct SaveContext {
  explicit SaveContext(std::string save_folder) : folder(std::move(save_folder)) {}
  SaveContext(const SaveContext&) = delete;
  SaveContext& operator=(const SaveContext&) = delete;

  SaveFolder folder;
  PreparedBlocks blocks;
  MemorySaves memory;
  // The layer tree (null before it exists) and the scripts' current layer path.
  std::function<graphics::LayerTree*()> layers;
  std::function<std::string()> layer_path;
};

int save_data(vm::Vm& vm, SaveContext& ctx);     // 86
int load_data(vm::Vm& vm, SaveContext& ctx);     // 54
int release_save(vm::Vm& vm, SaveContext& ctx);  // 87

// Binds the three commands with the context; the caller keeps it alive
// while the machine runs.
void install_save_commands(vm::Vm& vm, SaveContext& ctx);

}  // namespace kivra::save
