#pragma once
// The layer harness with the text subsystem over the pattern source and the
// three-font list: the font commands and the layer effect command installed.
#include <memory>

#include "graphics/effects/effect_command.h"
#include "tests/layer_commands/layer_harness.h"
#include "tests/text/fake_glyphs.h"
#include "text/text_commands.h"

namespace kivra::text::testing {

struct TextHarness : graphics::testing_layers::LayerHarness {
  TextSystem text{three_fonts(), std::make_unique<PatternSource>()};
  graphics::EffectContext effects{ctx, &text};

  TextHarness() {
    install_text_commands(vm, text);
    graphics::install_effect_command(vm, effects);
  }
  // Runs a script to its end; false when it did not start.
  bool run(std::string_view body) {
    if (!start(body)) return false;
    run_to_end();
    return true;
  }
};

}  // namespace kivra::text::testing
