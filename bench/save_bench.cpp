// Save data: saving and loading (file write and read included) a
// 4,000,000-element integer array and a 1920x1080 layer (BENCH, ms), the
// layer save against bare zlib level 9 on the same pixels (RATIO, goal
// >= 0.9), packing 500 memory saves and rewriting a file of 1024 blocks.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "bench/bench_support.h"
#include "graphics/layers/pixel_buffer.h"
#include "resources/compression.h"
#include "save/layer_image_record.h"
#include "save/memory_saves.h"
#include "save/save_folder.h"
#include "save/save_image.h"
#include "save/save_record.h"
#include "save/variable_record.h"

namespace {

using namespace kivra;
using Bytes = std::vector<std::uint8_t>;

constexpr int kW = 1920, kH = 1080;
constexpr std::uint32_t kElements = 4000000;

vm::Variable int_array() {
  vm::Variable v;
  v.type = vm::type_integer;
  v.dimension_count = 1;
  v.dimensions[0] = v.element_count = kElements;
  v.integers.resize(kElements);
  // Game state: counters, flags and scores, mostly small numbers.
  std::mt19937 random(3);
  for (std::uint32_t k = 0; k < kElements; ++k) v.integers[k] = (k % 7 == 0) ? random() % 100000 : k / 1000;
  return v;
}

Bytes image_of(std::uint32_t number, Bytes record) {
  save::PreparedBlocks blocks;
  blocks.put(number, std::move(record));
  Bytes image;
  save::build_image({}, save::ImageIndex{}, blocks, image);
  return image;
}

bool check(bool ok, const char* what) {
  if (!ok) std::printf("FAILED %s\n", what);
  return ok;
}

// Reads block `number`'s record back from the saved file as loading does;
// false where any step fails. `file` keeps the bytes the record points into.
bool read_saved_record(const save::SaveFolder& folder, const char* name, std::uint32_t number, Bytes& file,
                       save::RecordView& r) {
  auto bytes = folder.read(name);
  if (!bytes) return false;
  file = std::move(*bytes);
  save::ImageIndex index;
  return !save::read_image(file, name, index) && !save::read_record(save::block_record(file, index, number), r);
}

}  // namespace

int main() {
  const auto folder_path = std::filesystem::temp_directory_path() / ("kivra-save-bench-" + std::to_string(getpid()));
  save::SaveFolder folder(folder_path.string());
  bool ok = true;

  // ---- the integer array ----
  const vm::Variable array = int_array();
  const double save_array = bench::best_ms(5, [&] {
    Bytes record;
    save::append_variable_record(record, 1000, array);
    folder.write("array.sd", image_of(1, std::move(record)));
  });
  vm::Variable loaded = array;
  std::fill(loaded.integers.begin(), loaded.integers.end(), 0);
  const double load_array = bench::best_ms(5, [&] {
    Bytes file, raw;
    save::RecordView r;
    save::RestoredValues values;
    if (!read_saved_record(folder, "array.sd", 1, file, r) || save::unpack_snappy(r, save::max_variable_raw, raw) ||
        save::decode_variable(raw, loaded, "array.sd", values))
      return;
    save::apply_values(values, loaded);
  });
  ok &= check(loaded.integers == array.integers, "the array comes back");
  std::printf("BENCH save_int_array_4m %.1f ms\n", save_array);
  std::printf("BENCH load_int_array_4m %.1f ms\n", load_array);

  // ---- the layer ----
  RecordingReporter quiet;
  graphics::LayerRecord layer;
  {
    auto pixels = graphics::PixelBuffer::allocate(kW, kH, quiet);
    const Bytes picture = bench::grain_gradient(kW, kH, bench::Alpha::opaque);
    std::memcpy(pixels->data(), picture.data(), picture.size());
    graphics::install_image(layer, std::move(*pixels));
  }
  Bytes layer_record;
  const double record_layer = bench::best_ms(3, [&] {
    layer_record.clear();
    save::append_layer_record(layer_record, layer);
  });
  const double zlib_layer = bench::best_ms(3, [&] {
    Bytes out(compression::zlib_compress_bound(std::size_t{kW} * kH * 4));
    std::size_t n = out.size();
    compression::zlib_compress(out.data(), n, layer.owned_pixels->data(), std::size_t{kW} * kH * 4, 9);
  });
  const double save_layer = bench::best_ms(3, [&] {
    Bytes record;
    save::append_layer_record(record, layer);
    folder.write("layer.sd", image_of(3, std::move(record)));
  });
  bool layer_back = false;
  const double load_layer = bench::best_ms(5, [&] {
    Bytes file, raw;
    save::RecordView r;
    save::LayerPixels px;
    if (!read_saved_record(folder, "layer.sd", 3, file, r) ||
        save::unpack_zlib(r, save::layer_raw_prefix + graphics::max_pixel_buffer_bytes, raw) ||
        save::decode_layer(raw, "W0/bench", px))
      return;
    auto buffer = graphics::PixelBuffer::allocate(px.width, px.height, quiet);
    for (int y = 0; y < px.height; ++y) std::memcpy(buffer->row(y), px.pixels.data() + std::size_t{kW} * 4 * y, kW * 4);
    layer_back = std::memcmp(buffer->data(), layer.owned_pixels->data(), std::size_t{kW} * kH * 4) == 0;
  });
  ok &= check(layer_back, "the layer comes back");
  std::printf("BENCH save_layer_1080p %.1f ms\n", save_layer);
  std::printf("BENCH load_layer_1080p %.1f ms\n", load_layer);
  std::printf("RATIO save_layer_vs_zlib %.3f\n", zlib_layer / record_layer);

  // ---- 500 memory saves, and a file of 1024 blocks rewritten ----
  save::MemoryImages slots;
  {
    vm::Variable small = array;
    small.integers.resize(2000);
    small.dimensions[0] = small.element_count = 2000;
    Bytes record;
    save::append_variable_record(record, 1000, small);
    const Bytes image = image_of(1, record);
    for (auto& s : slots) s = image;
  }
  const double pack = bench::best_ms(3, [&] {
    Bytes combined;
    save::pack_memory_saves(slots, combined);
  });
  std::printf("BENCH pack_500_memory_saves %.1f ms\n", pack);
  save::PreparedBlocks all;
  for (std::uint32_t n = 1; n <= 1024; ++n) {
    Bytes record;
    vm::Variable one;
    one.type = vm::type_integer;
    one.element_count = 1;
    one.integers = {n};
    save::append_variable_record(record, 1000, one);
    all.put(n, std::move(record));
  }
  Bytes many;
  save::build_image({}, save::ImageIndex{}, all, many);
  folder.write("many.sd", many);
  const double rewrite = bench::best_ms(5, [&] {
    auto old = folder.read("many.sd");
    save::ImageIndex index;
    save::read_image(*old, "many.sd", index);
    Bytes image;
    save::build_image(*old, index, all, image);
    folder.write("many.sd", image);
  });
  std::printf("BENCH rewrite_1024_blocks %.2f ms\n", rewrite);

  std::error_code ec;
  std::filesystem::remove_all(folder_path, ec);
  return ok ? 0 : 1;
}
