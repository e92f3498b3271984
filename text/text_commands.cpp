#include "text/text_commands.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kivra::text {
namespace {

using vm::Command;
namespace set = vm::args::font;
namespace query = vm::args::text_query;

std::int64_t limited(__int128 v, std::int64_t lo, std::int64_t hi) {
  return static_cast<std::int64_t>(std::clamp<__int128>(v, lo, hi));
}

int report(vm::Vm& vm, int number, std::initializer_list<ReportArg> args) {
  vm.error(number, args);
  return -1;
}

// A 1-based font number checked against the list; -1 after a report.
std::int64_t checked_font(vm::Vm& vm, Command command, int arg, std::int64_t number, const FontList& fonts) {
  const auto count = static_cast<std::int64_t>(fonts.size());
  if (number < 1) {
    report(vm, msg_check_minimum, {vm.command_name(command), vm.argument_name(command, arg), number, std::int64_t{1}});
    return -1;
  }
  if (number > count) {
    report(vm, msg_no_such_font, {number, count});
    return -1;
  }
  return number - 1;
}

}  // namespace

std::int64_t font_update(std::uint8_t op, std::int64_t current, std::int64_t value, std::int64_t max) {
  constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
  switch (op) {
    case 1: return limited(__int128{current} + value, lowest, max);
    case 2: return limited(__int128{current} - value, 0, highest);
    case 3: return limited(__int128{current} * value, 0, max);
    case 4:
      if (value == 0) return current;
      return limited(__int128{current} / value, 0, max);
    default: return value;
  }
}

void install_text_commands(vm::Vm& vm, TextSystem& text) {
  vm.bind<&font_settings>(Command::font, text);
  vm.bind<&text_query>(Command::text_query, text);
}

int font_settings(vm::Vm& vm, TextSystem& text) {
  if (!vm.decode_arguments(Command::font)) return -1;
  const vm::DecodedArguments& a = vm.args();
  FontSlots& slots = text.slots();
  struct ResetCurrent {
    FontSlots& s;
    ~ResetCurrent() { s.current = 0; }
  } reset{slots};
  if (a.given(set::slot)) {
    const std::int64_t n = a.integer(set::slot);
    if (n < 0 || n >= slot_count)
      return report(vm, msg_check_range, {vm.command_name(Command::font), vm.argument_name(Command::font, set::slot), n,
                                          std::int64_t{0}, std::int64_t{slot_count - 1}});
    slots.current = static_cast<int>(n);
  }
  FontSlot& slot = slots.current_slot();
  const bool status = slots.current == 0;
  if (a.given(set::font)) {
    const std::int64_t f = checked_font(vm, Command::font, set::font, a.integer(set::font), text.fonts());
    if (f < 0) return -1;
    slot.font = f;
  }
  if (a.given(set::face)) {
    const std::int64_t f = text.fonts().find(a.text(set::face));
    if (f >= 0) slot.font = f;
  }
  if (a.given(set::smoothing)) slot.smoothing = static_cast<std::uint8_t>(a.integer(set::smoothing) & 0xFF);
  struct Step {
    int arg;
    std::int64_t& field;
    std::int64_t max;
  } steps[] = {{set::colour, slot.colour_1, 0xFFFFFF}, {set::colour2, slot.colour_2, 0xFFFFFF},
               {set::gradient, slot.gradient, 8},         {set::rotation, slot.rotation, 8},
               {set::blend, slot.blend, 1},               {set::size, slot.size, 256},
               {set::height, slot.height, 256},           {set::bold, slot.bold, 1}};
  for (const Step& s : steps) {
    if (!a.given(s.arg)) continue;
    const compiled::ArgumentRecord* r = a.record(s.arg);
    s.field = font_update(r ? r->op : 0, s.field, a.integer(s.arg), s.max);
  }
  if (status) slots.update_status();
  return 0;
}

int text_query(vm::Vm& vm, TextSystem& text) {
  if (!vm.decode_arguments(Command::text_query)) return -1;
  const vm::DecodedArguments& a = vm.args();
  const vm::LastAccess* out = a.access(query::var);
  const bool has_out = out && out->valid;
  auto store = [&](std::int64_t v) { return !has_out || vm.store_integer(out->variable, out->element, v) ? 0 : -1; };
  const TextStatus& st = text.slots().status;
  const std::pair<int, std::int64_t> copies[] = {
      {query::smoothing, st.smoothing}, {query::colour, st.colour_1}, {query::colour2, st.colour_2}, {query::gradient, st.gradient},
      {query::rotation, st.rotation},   {query::blend, st.blend},       {query::size, st.size},         {query::height, st.height},
      {query::bold, st.bold}};
  for (const auto& [arg, value] : copies)
    if (a.given(arg)) return store(value);
  const FontList& fonts = text.fonts();
  if (a.given(query::count) && a.integer(query::count) == 1) return store(static_cast<std::int64_t>(fonts.size()));
  if (a.given(query::p12)) return store(0);
  if (a.given(query::width) || a.given(query::char_height)) {
    const std::string_view ch = first_character(a.text(query::text));
    if (ch.empty()) return store(0);
    FontSlots& slots = text.slots();
    // Slot 0's measures, through the current slot's font and cell.
    FontSlot probe = slots.current_slot();
    const FontSlot& zero = slots.slots[0];
    probe.size = zero.size;
    probe.height = zero.height;
    probe.bold = zero.bold;
    probe.smoothing = zero.smoothing;
    const Measure m = text.renderer().render(slots.current, probe, ch);
    return store(a.given(query::width) ? m.advance : m.height);
  }
  const bool face = a.given(query::face) && a.integer(query::face) == 1;
  const bool flag = !face && a.given(query::not_japanese) && a.integer(query::not_japanese) == 1;
  if (face || flag) {
    const std::int64_t number = a.given(query::font) ? a.integer(query::font) : text.slots().current_slot().font + 1;
    const std::int64_t f = checked_font(vm, Command::text_query, query::font, number, fonts);
    if (f < 0) return -1;
    const FontEntry& e = fonts[static_cast<std::size_t>(f)];
    if (flag) return store(e.not_japanese ? 1 : 0);
    return !has_out || vm.store_text(out->variable, out->element, e.face) ? 0 : -1;
  }
  return store(0);
}

}  // namespace kivra::text
