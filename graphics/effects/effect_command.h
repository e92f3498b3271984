#pragma once
// The layer effect command (slot 2): it resolves the source layer (a layer
// set is composed into its own buffer first), creates missing destinations,
// reads the value, text and rectangle, and tests the selectors in the
// effect table's order. Selector 63 chooses the font slot and 64 draws the
// text into the source, and both go on testing; the first other selector
// present runs its effect and ends the command. With no selector left the
// current font slot goes back to 0.
//
//   EffectContext effects{layer_context, &text_system};
//   install_effect_command(vm, effects);
//
// Every other selector calls its operation (operations.h). The GPU
// hand-offs (69, 70) do nothing here and say so in the log.
#include <cstdint>
#include <functional>
#include <string_view>

#include "base/worker_pool.h"
#include "graphics/commands/layer_context.h"
#include "graphics/effects/operations.h"
#include "graphics/emote/emote_library.h"
#include "text/text_system.h"
#include "vm/core/vm.h"

namespace kivra::graphics {

struct EffectContext {
  explicit EffectContext(LayerContext& l, text::TextSystem* t = nullptr) : layers(l), text(t) {}

  LayerContext& layers;
  text::TextSystem* text = nullptr;  // null: text draws nothing, the font slot is not kept
  // The worker pool once it runs (it starts after the commands are installed);
  // empty or null: the effects run on the calling thread.
  std::function<WorkerPool*()> pool;
  // The E-mote players a copied image takes over. Null: no layer holds one.
  emote::EmoteLibrary* emote = nullptr;
  // A line for the engine's log (effects this build cannot run). Empty: none.
  std::function<void(std::string_view)> log;
  TwirlCache twirl;  // kept between calls
};

void install_effect_command(vm::Vm& vm, EffectContext& context);
int layer_effect(vm::Vm& vm, EffectContext& context);

}  // namespace kivra::graphics
