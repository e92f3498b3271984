#pragma once
// The layer commands of the command table: set_layer (slot 1), delete_layer
// (3), get_layer (4), the argument-only slots 66-68, frame_archive (109:
// attach an archive to a layer, show a frame), release_frame_archive (110)
// and get_frame_archive (111).
//
//   LayerContext ctx(tree);               // plus the services it should use
//   install_layer_commands(vm, ctx);      // binds the slots, attaches ctx
//
// The context must outlive the Vm's use of these commands (or be detached
// with vm.attach<LayerContext>(nullptr)); the handlers find it through the
// Vm, and do nothing while none is attached.
#include "graphics/commands/layer_context.h"
#include "graphics/commands/layer_messages.h"
#include "vm/core/vm.h"

namespace kivra::graphics {

void install_layer_commands(vm::Vm& vm, LayerContext& context);

namespace layer_commands {
int set_layer(vm::Vm& vm);              // 1
int delete_layer(vm::Vm& vm);           // 3
int get_layer(vm::Vm& vm);              // 4
int evaluate_arguments(vm::Vm& vm);     // 66, 67, 68
int frame_archive(vm::Vm& vm);          // 109
int release_frame_archive(vm::Vm& vm);  // 110
int get_frame_archive(vm::Vm& vm);      // 111
}  // namespace layer_commands

}  // namespace kivra::graphics
