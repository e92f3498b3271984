// The frame-archive command: attaches an archive to a layer (the file
// argument) and shows one of its frames there (the frame argument). A file
// that cannot be read is reported and the command still completes, so a
// script carries on with the archive the layer had.
#include "graphics/commands/command_support.h"
#include "graphics/frame_archive/frame_archives.h"
#include "resources/game_names.h"

namespace kivra::graphics::layer_commands {

namespace {
constexpr vm::Command kSlot = vm::Command::frame_archive;
namespace ids = vm::args::frame_archive;
constexpr std::uint8_t a_name = ids::name, a_file = ids::file, a_frame = ids::frame;
}  // namespace

int frame_archive(vm::Vm& vm, LayerContext& ctx) {
  if (!vm.decode_arguments(kSlot)) return -1;
  const vm::DecodedArguments& a = vm.args();
  if (!a.given(a_name)) return 0;
  Address at = address_of(vm, ctx);
  if (!at.ok) return -1;
  LayerRecord* layer = at.node && !at.node->is_group() ? layer_of(*at.node) : nullptr;
  if (!layer)
    return fail(vm, layer_msg::no_such_named_layer, {vm.command_name(kSlot), at.resolved.path});
  frame_archive::FrameArchives* archives = ctx.frame_archives;
  if (!archives) return 0;
  if (a.given(a_file)) {
    // Without a loader no file can be read: the same report as a missing one.
    if (ctx.loader)
      archives->load(*layer, *ctx.loader, a.text(a_file), vm.reporter());
    else
      archives->attach(*layer, std::nullopt, normalise_name(a.text(a_file)), vm.reporter());
  }
  if (a.given(a_frame) && layer->frame_archive) {
    trees::Node& node = *at.node;
    archives->show(*layer, a.integer(a_frame), vm.reporter(),
                   [&] { ctx.tree.mark_layer_changed(node); });
    ctx.frame_changed = true;
  }
  return 0;
}

}  // namespace kivra::graphics::layer_commands
