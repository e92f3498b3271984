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
// Effects without a body yet only check their value, rectangle and
// destinations, then do nothing.
#include <cstdint>
#include <string_view>

#include "graphics/commands/layer_context.h"
#include "text/text_system.h"
#include "vm/core/vm.h"

namespace kivra::graphics {

struct EffectContext {
  LayerContext& layers;
  text::TextSystem* text = nullptr;  // null: text draws nothing, the font slot is not kept
};

void install_effect_command(vm::Vm& vm, EffectContext& context);
int layer_effect(vm::Vm& vm, EffectContext& context);

}  // namespace kivra::graphics
