// The window side's readers of outside data: an input script (a file the
// player or a bug report hands to --input-script), a menu caption as a
// script gives it, and what the desktop types into the drawn input box.
// Checks beyond "no crash": a parsed script writes back to lines that parse
// again, a caption's underline lies inside its text, and the edited text
// stays within its limits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "window/input_box_editor.h"
#include "window/input_script.h"
#include "window/menu_layout.h"

using namespace kivra::window;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  auto parsed = parse_input_script(text);
  if (parsed.error.empty()) {
    std::string again;
    for (const auto& [turn, t] : parsed.script.turns)
      for (const auto& e : t.events) again += input_script_line(turn, e) + "\n";
    if (!parse_input_script(again).error.empty()) std::abort();
  }

  MenuLabel label = menu_label(text);
  if (label.underline >= 0 && static_cast<std::size_t>(label.underline) >= label.text.size()) std::abort();

  // The first byte picks the limit; the rest alternates typed text and keys.
  int limit = size ? data[0] % 40 : 0;
  InputBoxEditor box(size > 1 ? text.substr(1, size / 4) : std::string_view{}, limit);
  const int most = std::max(limit, box.characters());  // an initial text may be longer
  for (std::size_t i = 1; i < size;) {
    std::size_t n = 1 + data[i] % 8;
    std::string_view piece = text.substr(i, n);
    switch (data[i] % 3) {
      case 0: box.type(piece); break;
      case 1: box.compose(piece); break;
      default: box.key(static_cast<BoxKey>(data[i] % 8)); break;
    }
    i += n;
    if (box.text().size() > 4095 || box.caret() > box.text().size()) std::abort();
    if (limit > 0 && box.characters() > most) std::abort();
  }
  return 0;
}
