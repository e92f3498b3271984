// The engine shell's readers of outside data: message texts used as formats
// (from the game's message file), the appended-data trailer of a program
// file, and the game folder's settings file.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "engine/embedded_data.h"
#include "engine/engine_settings.h"
#include "engine/message_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // The first byte picks how many arguments the format gets, and of which kinds.
  std::vector<kivra::ReportArg> args;
  unsigned pick = size ? data[0] : 0;
  for (unsigned i = 0; i < (pick & 7); ++i) {
    if (pick & (8u << (i % 4)))
      args.emplace_back(std::string("arg%s%d"));
    else
      args.emplace_back(std::int64_t{-1} * static_cast<std::int64_t>(i) * 0x7FFFFFFFll);
  }
  std::string out = kivra::engine::format_message(text, args);
  (void)kivra::engine::cut_text(out, 1023);

  std::istringstream file(text);
  (void)kivra::engine::inspect_embedded_data(file, size);

  kivra::engine::EngineSettings settings;
  std::vector<std::string> problems;
  kivra::engine::load_settings_text(settings, text, "fuzz", problems);
  (void)kivra::engine::pack_name_permutation(settings);
  (void)kivra::engine::expand_command(text, {{"path", "p"}, {"line", "1"}});
  return 0;
}
