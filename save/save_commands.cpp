#include "save/save_commands.h"

#include <cstring>
#include <new>
#include <optional>

#include "graphics/layers/pixel_buffer.h"
#include "save/layer_image_record.h"
#include "save/save_image.h"
#include "save/save_messages.h"
#include "save/save_names.h"
#include "save/save_record.h"
#include "save/variable_record.h"
#include "vm/library/argument_access.h"

namespace kivra::save {
namespace {

using vm::library::integer_argument;
using vm::library::text_argument;

int deliver(vm::Vm& vm, const Fault& f) {
  if (!f.text.empty()) vm.show_message(f.text);
  if (f.kind == Fault::Kind::report) vm.reporter().report({f.code, f.fatal, true, f.args});
  return -1;
}

using vm::Command;

Fault out_of_range(vm::Vm& vm, Command command, std::uint8_t argument, std::int64_t value, std::int64_t low,
                   std::int64_t high) {
  return Fault::report(msg::argument_range,
                       {vm.command_name(command), vm.argument_name(command, argument), value, low, high});
}

// A script variable that can take or give a whole record.
Failure script_variable(vm::Vm& vm, std::int64_t reference, std::uint32_t& number) {
  number = vm::reference_variable(reference);
  const vm::Variable* v = vm.variable(number);
  if (number < vm::first_script_variable || !v || !v->declared()) return Fault::report(msg::variable_outside);
  return std::nullopt;
}

struct FoundLayer {
  graphics::LayerTree* tree = nullptr;
  trees::Node* node = nullptr;
  std::string path;
};

// The layer arguments 4 and 5 name; false after a report (a path error
// reports itself).
bool find_layer(vm::Vm& vm, SaveContext& ctx, Command command, FoundLayer& out) {
  std::string name;
  std::int64_t suffix = 0;
  if (!text_argument(vm, save_arg::layer, name) || !integer_argument(vm, save_arg::suffix, suffix)) return false;
  const std::optional<std::int64_t> number =
      vm.args().given(save_arg::suffix) ? std::optional<std::int64_t>(suffix) : std::nullopt;
  out.tree = ctx.layers ? ctx.layers() : nullptr;
  out.path = number ? graphics::numbered_layer_name(name, *number) : name;
  if (out.tree) {
    graphics::ResolvedLayerName resolved =
        out.tree->resolve(name, number, ctx.layer_path ? ctx.layer_path() : std::string("W0"));
    if (!resolved.ok) return false;
    out.path = resolved.path;
    out.node = out.tree->find(resolved.path, trees::Kind::leaf);
  }
  if (!out.node || !graphics::layer_of(*out.node)) {
    deliver(vm, Fault::report(msg::layer_missing, {vm.command_name(command), out.path}));
    return false;
  }
  return true;
}

// ---- saving -----------------------------------------------------------

int prepare_block(vm::Vm& vm, SaveContext& ctx, std::int64_t number) {
  const vm::DecodedArguments& a = vm.args();
  if (number < 1 || number >= combined_data_number)
    return deliver(vm, out_of_range(vm, Command::save_data, save_arg::data, number, 1, combined_data_number - 1));
  const auto n = static_cast<std::uint32_t>(number);
  if (ctx.blocks.in_use(n))
    return deliver(vm, Fault::report(msg::data_in_use, {vm.command_name(Command::save_data),
                                                         vm.argument_name(Command::save_data, save_arg::data), number}));
  int var_class = 0, type = 0;
  for (std::uint8_t s = save_arg::first_selector; s <= save_arg::last_selector; ++s) {
    if (!a.given(s)) continue;
    var_class = std::max(var_class, (s - save_arg::first_selector) % 4 + 1);
    type = std::max(type, (s - save_arg::first_selector) / 4 + 1);
  }
  std::vector<std::uint8_t> record;
  Failure failure;
  if (type != 0) {
    failure = append_group_record(record, vm.variables(), static_cast<std::uint8_t>(var_class),
                                  static_cast<std::uint8_t>(type));
  } else if (a.given(save_arg::layer)) {
    FoundLayer layer;
    if (!find_layer(vm, ctx, Command::save_data, layer)) return -1;
    failure = append_layer_record(record, *graphics::layer_of(*layer.node));
  } else if (a.given(save_arg::variable)) {
    std::int64_t reference = 0;
    if (!integer_argument(vm, save_arg::variable, reference)) return -1;
    std::uint32_t variable = 0;
    failure = script_variable(vm, reference, variable);
    if (!failure) failure = append_variable_record(record, static_cast<std::uint16_t>(variable), *vm.variable(variable));
  } else {
    return 0;  // nothing named to store
  }
  if (failure) return deliver(vm, *failure);
  ctx.blocks.put(n, std::move(record));
  return 0;
}

int pack_memory(vm::Vm& vm, SaveContext& ctx) {
  if (ctx.blocks.in_use(combined_data_number))
    return deliver(vm, Fault::report(msg::data_in_use, {vm.command_name(Command::save_data),
                                                         vm.argument_name(Command::save_data, save_arg::slot),
                                                         std::int64_t{combined_data_number}}));
  std::vector<std::uint8_t> record;
  if (Failure f = pack_memory_saves(ctx.memory.images(), record)) return deliver(vm, *f);
  ctx.blocks.put(combined_data_number, std::move(record));
  return 0;
}

// Builds the image that replaces `old` (absent when empty).
Failure next_image(SaveContext& ctx, std::span<const std::uint8_t> old, std::string_view name,
                   std::vector<std::uint8_t>& image) {
  ImageIndex index;
  if (!old.empty())
    if (Failure f = read_image(old, name, index)) return f;
  return build_image(old, index, ctx.blocks, image);
}

int write_memory(vm::Vm& vm, SaveContext& ctx, std::int64_t slot) {
  Failure failure;
  if (slot < 0 || slot >= memory_slot_count) {
    failure = out_of_range(vm, Command::save_data, save_arg::slot, slot, 0, memory_slot_count - 1);
  } else {
    for (std::uint32_t n : ctx.blocks.numbers())
      if (n > max_memory_data_number && !failure)
        failure = out_of_range(vm, Command::save_data, save_arg::data, n, 1, max_memory_data_number);
  }
  std::vector<std::uint8_t> image;
  if (!failure) failure = next_image(ctx, ctx.memory.image(static_cast<int>(slot)), memory_source_name, image);
  ctx.blocks.release_all();
  if (failure) return deliver(vm, *failure);
  ctx.memory.replace(static_cast<int>(slot), std::move(image));
  return 0;
}

int write_file(vm::Vm& vm, SaveContext& ctx) {
  std::string script_name, name;
  if (!text_argument(vm, save_arg::file, script_name)) return -1;
  Failure failure = save_file_name(script_name, name);
  std::vector<std::uint8_t> image;
  if (!failure) {
    const auto old = ctx.folder.read(name);
    failure = next_image(ctx, old ? std::span<const std::uint8_t>(*old) : std::span<const std::uint8_t>(), name, image);
    if (!failure && !ctx.folder.write(name, image)) {
      failure = Fault::report(msg::write_failed);
      failure->fatal = false;  // the old save is still there; the game may go on
    }
  }
  ctx.blocks.release_all();
  if (failure) return deliver(vm, *failure);
  return 0;
}

// ---- loading ------------------------------------------------------------

int restore_layer(vm::Vm& vm, const FoundLayer& layer, const RecordView& r, std::span<const std::uint8_t> raw) {
  if (r.kind != kind_layer) return deliver(vm, Fault::report(msg::not_a_layer));
  LayerPixels saved;
  if (Failure f = decode_layer(raw, layer.path, saved)) return deliver(vm, *f);
  auto buffer = graphics::PixelBuffer::allocate(saved.width, saved.height, vm.reporter());
  if (!buffer) return -1;
  const std::size_t row = static_cast<std::size_t>(saved.width) * 4;
  for (int y = 0; y < saved.height; ++y)
    std::memcpy(buffer->row(y), saved.pixels.data() + row * static_cast<std::size_t>(y), row);
  auto fresh = std::make_shared<graphics::LayerRecord>();
  graphics::install_image(*fresh, std::move(*buffer));
  // The old layer goes (its area redrawn) and a new one with the default
  // properties takes its place and name, first in draw order.
  layer.tree->mark_layer_changed(*layer.node);
  if (graphics::LayerRecord* old = graphics::layer_of(*layer.node)) --old->share_count;
  layer.node->set_record(std::make_unique<graphics::LayerNodeRecord>(std::move(fresh)));
  layer.tree->change_draw_order(*layer.node, 1);
  layer.tree->mark_layer_changed(*layer.node);
  return 0;
}

int restore_variables(vm::Vm& vm, const RecordView& r, std::span<const std::uint8_t> raw, std::string_view source) {
  if (r.kind == kind_layer) return deliver(vm, Fault::report(msg::layer_into_variable));
  if (r.kind == kind_group) {
    RestoredGroup group;
    if (Failure f = decode_group(r.payload, vm.variables(), source, group)) return deliver(vm, *f);
    for (auto& [number, values] : group.members) apply_values(values, *vm.variable(number));
    return 0;
  }
  std::int64_t reference = 0;
  if (!integer_argument(vm, save_arg::variable, reference)) return -1;
  std::uint32_t number = 0;
  if (Failure f = script_variable(vm, reference, number)) return deliver(vm, *f);
  RestoredValues values;
  if (Failure f = decode_variable(raw, *vm.variable(number), source, values)) return deliver(vm, *f);
  apply_values(values, *vm.variable(number));
  return 0;
}

int load_block(vm::Vm& vm, SaveContext& ctx, std::int64_t data, bool from_memory, std::int64_t slot) {
  const vm::DecodedArguments& a = vm.args();
  const std::int64_t highest = from_memory ? max_memory_data_number : max_data_number;
  if (data < 1 || data > highest) return deliver(vm, out_of_range(vm, Command::load_data, save_arg::data, data, 1, highest));
  if (from_memory && (slot < 0 || slot >= memory_slot_count))
    return deliver(vm, out_of_range(vm, Command::load_data, save_arg::slot, slot, 0, memory_slot_count - 1));
  std::string name(memory_source_name);
  if (!from_memory) {
    std::string script_name;
    if (!text_argument(vm, save_arg::file, script_name)) return -1;
    if (Failure f = save_file_name(script_name, name)) return deliver(vm, *f);
  }
  FoundLayer layer;
  const bool into_layer = a.given(save_arg::layer);
  if (into_layer && !find_layer(vm, ctx, Command::load_data, layer)) return -1;

  std::optional<std::vector<std::uint8_t>> file;
  if (!from_memory) {
    file = ctx.folder.read(name);
    if (!file)
      return deliver(vm, Fault::report(msg::file_missing, {vm.command_name(Command::load_data),
                                                           vm.argument_name(Command::load_data, save_arg::file), name}));
  }
  const std::span<const std::uint8_t> image = from_memory ? std::span<const std::uint8_t>(ctx.memory.image(static_cast<int>(slot)))
                                                          : std::span<const std::uint8_t>(*file);
  ImageIndex index;
  if (Failure f = read_image(image, name, index)) return deliver(vm, *f);
  const auto n = static_cast<std::uint32_t>(data);
  if (!index.has(n))
    return deliver(vm, Fault::report(msg::block_absent, {vm.command_name(Command::load_data), name, data}));
  const std::span<const std::uint8_t> block = block_record(image, index, n);

  if (n == combined_data_number) {
    MemoryImages unpacked;
    if (Failure f = unpack_memory_saves(block, unpacked)) return deliver(vm, *f);
    ctx.memory.replace_all(unpacked);
    return 0;
  }
  RecordView r;
  if (Failure f = read_record(block, r)) return deliver(vm, *f);
  std::vector<std::uint8_t> raw;
  Failure unpacked;
  if (r.kind == kind_layer) {
    unpacked = unpack_zlib(r, layer_raw_prefix + graphics::max_pixel_buffer_bytes, raw);
  } else if (r.kind == kind_variable) {
    unpacked = unpack_snappy(r, max_variable_raw, raw);
  } else if (r.raw != r.stored) {
    unpacked = Fault::report(msg::damaged);
  }
  if (unpacked) return deliver(vm, *unpacked);
  if (into_layer) return restore_layer(vm, layer, r, raw);
  return restore_variables(vm, r, raw, name);
}

}  // namespace

int save_data(vm::Vm& vm, SaveContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  try {
    std::int64_t slot = 0, data = 0;
    if (!integer_argument(vm, save_arg::slot, slot) || !integer_argument(vm, save_arg::data, data)) return -1;
    if (a.given(save_arg::slot) && slot == pack_all_memory_saves) return pack_memory(vm, ctx);
    if (a.given(save_arg::data)) return prepare_block(vm, ctx, data);
    if (a.given(save_arg::slot)) return write_memory(vm, ctx, slot);
    if (a.given(save_arg::file)) return write_file(vm, ctx);
    return 0;
  } catch (const std::bad_alloc&) {
    if (!a.given(save_arg::data)) ctx.blocks.release_all();
    return deliver(vm, Fault::box(save_memory_box()));
  }
}

int load_data(vm::Vm& vm, SaveContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  const vm::DecodedArguments& a = vm.args();
  std::int64_t slot = 0, data = 0;
  if (!integer_argument(vm, save_arg::slot, slot) || !integer_argument(vm, save_arg::data, data)) return -1;
  const bool from_memory = a.given(save_arg::slot);
  try {
    return load_block(vm, ctx, data, from_memory, slot);
  } catch (const std::bad_alloc&) {
    if (!from_memory) return deliver(vm, Fault::box(load_memory_box()));
    const auto& image = ctx.memory.image(static_cast<int>(slot));
    ImageIndex index;
    std::uint32_t stored = 0, raw = 0;
    if (!read_image(image, memory_source_name, index) && index.has(static_cast<std::uint32_t>(data))) {
      auto block = block_record(image, index, static_cast<std::uint32_t>(data));
      stored = get_u32(block, 4);
      raw = get_u32(block, 8);
    }
    return deliver(vm, Fault::box(load_memory_box(data, stored, raw)));
  }
}

int release_save(vm::Vm& vm, SaveContext& ctx) {
  if (!vm.decode_arguments()) return -1;
  ctx.blocks.release_all();
  return 0;
}

void install_save_commands(vm::Vm& vm, SaveContext& ctx) {
  vm.bind<&save_data>(Command::save_data, ctx);
  vm.bind<&load_data>(Command::load_data, ctx);
  vm.bind<&release_save>(Command::release_save, ctx);
}

}  // namespace kivra::save
