#include "graphics/commands/layer_commands.h"

#include "graphics/commands/command_support.h"
#include "graphics/frame_archive/frame_archives.h"

namespace kivra::graphics {

void install_layer_commands(vm::Vm& vm, LayerContext& context) {
  using vm::Command;
  vm.bind<&layer_commands::set_layer>(Command::set_layer, context);
  vm.bind<&layer_commands::delete_layer>(Command::delete_layer, context);
  vm.bind<&layer_commands::get_layer>(Command::get_layer, context);
  for (Command slot : {Command::eval66, Command::eval67, Command::eval68})
    vm.bind(slot, layer_commands::evaluate_arguments);
  vm.bind<&layer_commands::frame_archive>(Command::frame_archive, context);
  vm.bind<&layer_commands::release_frame_archive>(Command::release_frame_archive, context);
  vm.bind<&layer_commands::get_frame_archive>(Command::get_frame_archive, context);
}

namespace layer_commands {

namespace ids = vm::args::set_layer;
static_assert(ids::name == vm::args::delete_layer::name && ids::number == vm::args::delete_layer::number &&
              ids::name == vm::args::get_layer::name && ids::number == vm::args::get_layer::number &&
              ids::name == vm::args::frame_archive::name && ids::number == vm::args::frame_archive::number &&
              ids::name == vm::args::release_frame_archive::name &&
              ids::number == vm::args::release_frame_archive::number &&
              ids::name == vm::args::get_frame_archive::name && ids::number == vm::args::get_frame_archive::number);

Address address_of(vm::Vm& vm, LayerContext& ctx) {
  const vm::DecodedArguments& a = vm.args();
  Address out;
  std::optional<std::int64_t> number;
  if (a.given(ids::number)) number = a.integer(ids::number);
  const std::string_view name = a.text(ids::name);
  out.name = number ? numbered_layer_name(name, *number) : std::string(name);
  out.resolved = ctx.tree.resolve(name, number, ctx.current_layer_path());
  if (!out.resolved.ok) return out;
  out.ok = true;
  out.node = ctx.tree.find(out.resolved.path,
                           out.resolved.is_set ? trees::Kind::group : trees::Kind::leaf);
  if (out.node == &ctx.tree.root()) out.node = nullptr;
  return out;
}

// Finds the variable that an argument was read from, so a command can write its answer there. The
// result is invalid when the argument has no valid variable access behind it.
ResultVariable result_variable(const vm::Vm& vm, std::uint8_t argument) {
  const vm::LastAccess* access = vm.args().access(argument);
  if (!access || !access->valid) return {};
  return {true, access->variable, access->element};
}

// Returns -1 so that a handler can report and leave in one statement.
int fail(vm::Vm& vm, int number, std::initializer_list<ReportArg> args) {
  vm.error(number, args);
  return -1;
}

int delete_layer(vm::Vm& vm, LayerContext& ctx) {
  if (!vm.decode_arguments(vm::Command::delete_layer)) return -1;
  Address at = address_of(vm, ctx);
  if (!at.ok) return -1;
  if (!at.node) return 0;  // nothing of that name: not an error
  ctx.tree.remove(*at.node);
  ctx.frame_changed = true;
  return 0;
}

int evaluate_arguments(vm::Vm& vm) {
  return vm.decode_arguments() ? 0 : -1;
}

// Without the archives table no layer holds an archive: releasing finds
// nothing, and every query answers as for a layer without one.
int release_frame_archive(vm::Vm& vm, LayerContext& ctx) {
  if (!vm.decode_arguments(vm::Command::release_frame_archive)) return -1;
  if (!vm.args().given(vm::args::release_frame_archive::name)) return 0;
  Address at = address_of(vm, ctx);
  if (!at.ok) return -1;
  LayerRecord* layer = at.node && !at.node->is_group() ? layer_of(*at.node) : nullptr;
  if (!layer)
    return fail(vm, layer_msg::no_such_named_layer, {vm.command_name(vm::Command::release_frame_archive), at.name});
  if (ctx.frame_archives) ctx.frame_archives->release(*layer);
  return 0;
}

int get_frame_archive(vm::Vm& vm, LayerContext& ctx) {
  namespace get = vm::args::get_frame_archive;
  if (!vm.decode_arguments(vm::Command::get_frame_archive)) return -1;
  const vm::DecodedArguments& a = vm.args();
  Address at = address_of(vm, ctx);
  if (!at.ok) return -1;
  const LayerRecord* layer = at.node && !at.node->is_group() ? layer_of(*at.node) : nullptr;
  if (!layer)
    return fail(vm, layer_msg::no_such_named_layer, {vm.command_name(vm::Command::get_frame_archive), at.name});
  const ResultVariable out = result_variable(vm, get::var);
  // The archive answers by the selector's argument number.
  int selector = 0;
  for (int s : {get::frame_count, get::value16, get::value20, get::value24}) {
    if (a.given(static_cast<std::uint8_t>(s))) {
      selector = s;
      break;
    }
  }
  if (!out.valid || selector == 0) return 0;
  const frame_archive::FrameArchives* archives = ctx.frame_archives;
  if (archives && archives->archive_of(*layer)) {
    const std::int64_t value = archives->value(*layer, selector).value_or(0);
    return vm.store_integer(out.variable, out.element, value) ? 0 : -1;
  }
  const vm::Variable* v = vm.variable(out.variable);
  if (v && (v->type == vm::type_integer || v->type == vm::type_real))
    return vm.store_zero(out.variable, out.element) ? 0 : -1;
  return fail(vm, layer_msg::wrong_type, {});
}

}  // namespace layer_commands
}  // namespace kivra::graphics
