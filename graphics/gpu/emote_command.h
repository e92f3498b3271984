#pragma once
// The E-mote command: the script's handle on the player of an E-mote image.
// Each argument becomes one call of the runtime's entries with the layer's
// player: the three player values (argument / 10000), the five parameters
// or their clearing, settling, a timeline started or stopped by its label
// (code page 932 turned into UTF-8), and named motion variables eased over
// a time given in milliseconds (handed on as frames of a 60-per-second
// clock). A missing layer, or one without a player (always so while the
// runtime is absent), does nothing; only a bad argument or layer path fails.
#include "graphics/commands/layer_context.h"
#include "graphics/emote/emote_library.h"
#include "vm/core/vm.h"

namespace kivra::graphics::gpu {

struct EmoteContext {
  LayerContext& layers;
  emote::EmoteLibrary& library;
};

int emote_command(vm::Vm& vm, EmoteContext& context);
void install_emote_command(vm::Vm& vm, EmoteContext& context);

}  // namespace kivra::graphics::gpu
