#pragma once
// The layer commands of the command table: set_layer, delete_layer,
// get_layer, the argument-only eval66-eval68, frame_archive (attach an
// archive to a layer, show a frame), release_frame_archive and
// get_frame_archive.
//
//   LayerContext ctx(tree);               // plus the services it should use
//   install_layer_commands(vm, ctx);      // binds the slots with ctx
//
// The context must outlive the Vm's use of these commands; each handler is
// bound with it and given it on every call.
#include "graphics/commands/layer_context.h"
#include "graphics/commands/layer_messages.h"
#include "vm/core/vm.h"

namespace kivra::graphics {

void install_layer_commands(vm::Vm& vm, LayerContext& context);

namespace layer_commands {
int set_layer(vm::Vm& vm, LayerContext& ctx);
int delete_layer(vm::Vm& vm, LayerContext& ctx);
int get_layer(vm::Vm& vm, LayerContext& ctx);
int evaluate_arguments(vm::Vm& vm);  // eval66, eval67, eval68
int frame_archive(vm::Vm& vm, LayerContext& ctx);
int release_frame_archive(vm::Vm& vm, LayerContext& ctx);
int get_frame_archive(vm::Vm& vm, LayerContext& ctx);
}  // namespace layer_commands

}  // namespace kivra::graphics
