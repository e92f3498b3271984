// Any bytes taken as a save image: reading the image, then every block it
// holds unpacked and checked against variables of several shapes, as a
// layer image, as a group and as the combined memory-save block, must never
// misbehave; whatever passes the checks must be what the checks promise.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "save/layer_image_record.h"
#include "save/memory_saves.h"
#include "save/save_image.h"
#include "save/save_record.h"
#include "save/variable_record.h"

namespace {

using namespace kivra;

vm::Variable shaped(std::uint8_t type, std::vector<std::uint32_t> dims) {
  vm::Variable v;
  v.type = type;
  v.dimension_count = static_cast<std::uint8_t>(dims.size());
  v.element_count = 1;
  for (std::size_t d = 0; d < dims.size(); ++d) {
    v.dimensions[d] = dims[d];
    v.element_count *= dims[d];
  }
  return v;
}

void check_variable(std::span<const std::uint8_t> raw, const vm::Variable& dest) {
  save::RestoredValues values;
  if (save::decode_variable(raw, dest, "fuzz.sd", values)) return;
  const std::size_t n = values.integers.size() + values.reals.size() + values.texts.size();
  if (n != dest.element_count) std::abort();
  for (const auto& t : values.texts)
    if (t.size() > save::max_saved_text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> image(data, size);
  save::ImageIndex index;
  if (save::read_image(image, "fuzz.sd", index)) return 0;
  std::vector<vm::Variable> table(1004);
  table[1000] = shaped(vm::type_integer, {});
  table[1001] = shaped(vm::type_real, {2, 3});
  table[1002] = shaped(vm::type_text, {4});
  table[1003] = shaped(vm::type_text, {});
  for (std::uint32_t n = 1; n <= save::max_data_number; ++n) {
    if (!index.has(n)) continue;
    const auto block = save::block_record(image, index, n);
    if (n == save::combined_data_number) {
      save::MemoryImages slots;
      save::unpack_memory_saves(block, slots);
      continue;
    }
    save::RecordView r;
    if (save::read_record(block, r)) continue;
    std::vector<std::uint8_t> raw;
    if (r.kind == save::kind_layer) {
      if (save::unpack_zlib(r, 64u << 20, raw)) continue;
      save::LayerPixels px;
      if (!save::decode_layer(raw, "W0/fuzz", px) &&
          px.pixels.size() != static_cast<std::size_t>(px.width) * 4 * static_cast<std::size_t>(px.height))
        std::abort();
    } else if (r.kind == save::kind_variable) {
      if (save::unpack_snappy(r, save::max_variable_raw, raw)) continue;
      for (std::size_t v = 1000; v < table.size(); ++v) check_variable(raw, table[v]);
    } else {
      save::RestoredGroup group;
      if (!save::decode_group(r.payload, table, "fuzz.sd", group))
        for (auto& [number, values] : group.members)
          if (number < 1000 || number >= table.size()) std::abort();
    }
  }
  // Whatever was read builds into an image that reads back.
  save::PreparedBlocks none;
  std::vector<std::uint8_t> rebuilt;
  if (!save::build_image(image, index, none, rebuilt)) {
    save::ImageIndex again;
    if (save::read_image(rebuilt, "fuzz.sd", again)) std::abort();
  }
  return 0;
}
