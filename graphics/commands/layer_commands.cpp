/*
 * Binds the layer handlers to their command slots and carries out the deletion and frame archive
 * commands. A handler decodes its arguments first, then fetches the attached LayerContext, and
 * then turns the name arguments into a tree node through address_of. That order matters because
 * address_of reads the arguments the decoding left in the Vm. Handlers return 0 when done or when
 * there is nothing to do, and -1 on failure. The archive handlers accept leaf nodes only and write
 * query results back through the variable found by result_variable.
 */
#include "graphics/commands/layer_commands.h"

#include "graphics/commands/command_support.h"
#include "graphics/frame_archive/frame_archives.h"

namespace kivra::graphics {

void install_layer_commands(vm::Vm& vm, LayerContext& context) {
  vm.attach(&context);
  vm.bind(1, layer_commands::set_layer);
  vm.bind(3, layer_commands::delete_layer);
  vm.bind(4, layer_commands::get_layer);
  // The three slots share a handler that has no effect beyond decoding their arguments.
  for (int slot : {66, 67, 68})
    vm.bind(slot, layer_commands::evaluate_arguments);
  vm.bind(109, layer_commands::frame_archive);
  vm.bind(110, layer_commands::release_frame_archive);
  vm.bind(111, layer_commands::get_frame_archive);
}

namespace layer_commands {

// Needs decoded arguments. ok tells whether the name resolved, while node tells whether something
// exists there, so ok with a null node means a valid name with nothing behind it yet. set_layer
// relies on that difference to create nodes.
Address address_of(vm::Vm& vm, LayerContext& ctx) {
  const vm::DecodedArguments& a = vm.args();
  Address out;
  std::optional<std::int64_t> number;
  if (a.given(1)) number = a.integer(1);
  out.name = number ? numbered_layer_name(a.text(0), *number) : std::string(a.text(0));
  out.resolved = ctx.tree.resolve(a.text(0), number, ctx.current_layer_path());
  if (!out.resolved.ok) return out;
  out.ok = true;
  // A path can name a set or a layer, so the lookup asks for the kind the resolver found.
  out.node = ctx.tree.find(out.resolved.path,
                           out.resolved.is_set ? trees::Kind::group : trees::Kind::leaf);
  // The root counts as absent, so delete_layer returns 0 for it instead of removing it.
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

int delete_layer(vm::Vm& vm) {
  if (!vm.decode_arguments(3)) return -1;
  LayerContext* ctx = vm.attached<LayerContext>();
  if (!ctx) return 0;
  Address at = address_of(vm, *ctx);
  if (!at.ok) return -1;
  if (!at.node) return 0;  // nothing of that name: not an error
  ctx->tree.remove(*at.node);
  ctx->frame_changed = true;
  return 0;
}

int evaluate_arguments(vm::Vm& vm) {
  return vm.decode_arguments() ? 0 : -1;
}

// Without the archives table no layer holds an archive: releasing finds
// nothing, and every query answers as for a layer without one.
int release_frame_archive(vm::Vm& vm) {
  if (!vm.decode_arguments(110)) return -1;
  LayerContext* ctx = vm.attached<LayerContext>();
  if (!ctx || !vm.args().given(0)) return 0;
  Address at = address_of(vm, *ctx);
  if (!at.ok) return -1;
  // A layer set is treated like a missing layer here and gives the same report.
  LayerRecord* layer = at.node && !at.node->is_group() ? layer_of(*at.node) : nullptr;
  if (!layer) return fail(vm, layer_msg::no_such_named_layer, {vm.command_name(110), at.name});
  if (ctx->frame_archives) ctx->frame_archives->release(*layer);
  return 0;
}

int get_frame_archive(vm::Vm& vm) {
  if (!vm.decode_arguments(111)) return -1;
  LayerContext* ctx = vm.attached<LayerContext>();
  if (!ctx) return 0;
  const vm::DecodedArguments& a = vm.args();
  Address at = address_of(vm, *ctx);
  if (!at.ok) return -1;
  const LayerRecord* layer = at.node && !at.node->is_group() ? layer_of(*at.node) : nullptr;
  if (!layer) return fail(vm, layer_msg::no_such_named_layer, {vm.command_name(111), at.name});
  const ResultVariable out = result_variable(vm, 2);
  int selector = 0;
  // The lowest given argument wins: with 4 and 6 both given, the selector is 4.
  for (int s : {3, 4, 5, 6}) {
    if (a.given(static_cast<std::uint8_t>(s))) {
      selector = s;
      break;
    }
  }
  // Comes after the layer check, so a wrong name is reported even when no answer was asked for.
  if (!out.valid || selector == 0) return 0;
  const frame_archive::FrameArchives* archives = ctx->frame_archives;
  if (archives && archives->archive_of(*layer)) {
    // A header value the archive cannot supply is stored as 0.
    const std::int64_t value = archives->value(*layer, selector).value_or(0);
    return vm.store_integer(out.variable, out.element, value) ? 0 : -1;
  }
  // For a layer without an archive the answer is zero, which only an integer or real variable can
  // take. Other types get the wrong_type report.
  const vm::Variable* v = vm.variable(out.variable);
  if (v && (v->type == vm::type_integer || v->type == vm::type_real))
    return vm.store_zero(out.variable, out.element) ? 0 : -1;
  return fail(vm, layer_msg::wrong_type, {});
}

}  // namespace layer_commands
}  // namespace kivra::graphics
