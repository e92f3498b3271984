#include "graphics/gpu/emote_command.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/cp932.h"
#include "graphics/commands/command_support.h"
#include "vm/library/argument_access.h"

namespace kivra::graphics::gpu {

namespace ids = vm::args::emote;
static_assert(ids::name == vm::args::set_layer::name && ids::number == vm::args::set_layer::number);

namespace {

float value_of(const vm::DecodedArguments& a, std::uint8_t n, float otherwise) {
  return a.given(n) ? static_cast<float>(a.integer(n)) : otherwise;
}

}  // namespace

int emote_command(vm::Vm& vm, EmoteContext& context) {
  if (!vm.decode_arguments(vm::Command::emote)) return -1;
  layer_commands::Address at = layer_commands::address_of(vm, context.layers);
  if (!at.ok) return -1;
  if (!at.node || at.resolved.is_set) return 0;
  auto* holder = at.node->record_as<LayerNodeRecord>();
  if (!holder || !holder->record) return 0;
  const emote::PlayerHandle player =
      context.library.player_of(std::static_pointer_cast<const void>(holder->record));
  const vm::DecodedArguments& a = vm.args();
  const emote::EmoteEntries& e = context.library.entries();
  void* const c = e.context;
  // The variables are read whether or not a player is there, so a bad
  // argument fails the same way in both cases.
  std::vector<std::pair<std::string, float>> pairs;
  if (a.given(ids::names) && a.given(ids::values)) {
    const auto names = vm::library::target_of(vm, ids::names);
    const auto values = vm::library::target_of(vm, ids::values);
    if (names && values) {
      const vm::Variable* nv = vm.variable(names->variable);
      const vm::Variable* vv = vm.variable(values->variable);
      std::int64_t n = a.integer(ids::count, 0);
      n = std::min<std::int64_t>(n, nv ? std::int64_t{nv->element_count} - names->element : 0);
      n = std::min<std::int64_t>(n, vv ? std::int64_t{vv->element_count} - values->element : 0);
      for (std::int64_t i = 0; i < n; ++i) {
        std::string name = vm::library::read_text(vm, {names->variable, names->element + i});
        // The list ends at the first empty name.
        if (name.empty()) break;
        pairs.emplace_back(std::move(name),
                           static_cast<float>(vm::library::read_number(vm, values->variable, values->element + i)));
      }
    }
  }
  if (!player) return 0;
  if (a.given(ids::label) && a.given(ids::play)) {
    const std::string label = cp932::to_utf8_lossy(a.text(ids::label));
    if (a.integer(ids::play) == 1)
      e.play_timeline(c, player, label.c_str());
    else
      e.stop_timeline(c, player, label.c_str());
  }
  if (a.given(ids::settle) && a.integer(ids::settle) == 1) e.settle(c, player);
  if (a.given(ids::value_1)) e.set_value_1(c, player, static_cast<float>(a.integer(ids::value_1) / 10000.0));
  if (a.given(ids::value_3)) e.set_value_3(c, player, static_cast<float>(a.integer(ids::value_3) / 10000.0));
  if (a.given(ids::value_2)) e.set_value_2(c, player, static_cast<float>(a.integer(ids::value_2) / 10000.0));
  if (a.given(ids::parameters)) {
    if (a.integer(ids::parameters) != 0)
      e.set_parameters(c, player, value_of(a, ids::p6, 0), value_of(a, ids::p7, 1), value_of(a, ids::p8, 1),
                       value_of(a, ids::p9, 1), value_of(a, ids::p10, 1));
    else
      e.clear_parameters(c, player);
  }
  const float frames = static_cast<float>(static_cast<double>(a.integer(ids::time, 0)) * 0.06);
  for (const auto& [name, value] : pairs) e.set_variable(c, player, name.c_str(), value, frames);
  return 0;
}

void install_emote_command(vm::Vm& vm, EmoteContext& context) {
  vm.bind<&emote_command>(vm::Command::emote, context);
}

}  // namespace kivra::graphics::gpu
