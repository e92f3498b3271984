// Script body reader on arbitrary bytes (areas unscrambled with the default
// key), then the load-time label resolution with a label table of its own.
#include "fuzz/compiled_fuzz_common.h"
#include "tools/kbn/kbn_writers.h"
#include "tools/kbn/label_builder.h"
#include "vm/compiled/constant_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  // Built on the first input and reused for later ones; being static, the labels are also
  // reachable from the lambda below without a capture.
  static const compiled::ScriptKey key = compiled::ScriptKey::from_default_text();
  static const compiled::LabelTable labels =
      kbn::make_label_table({{"START", 0, 0, 0, 0, 0}, {"A", 0, 1, 0, 0, 0}, {"SCENE", 0, 2, 0, 0, 0}});
  fuzz::NullReporter r;
  auto body = compiled::read_script_body({data, size}, key, "kvbin\\kvt00000.kbn", r);
  if (!body) return 0;
  auto bytes = kbn::write_script_body(*body, key);
  auto again = compiled::read_script_body(bytes, key, "kvbin\\kvt00000.kbn", r);
  // Compares the bytes of the two writes with each other, not with the input.
  if (!again || kbn::write_script_body(*again, key) != bytes) std::abort();
  // The texts are dropped: the constant reader only has to get through each expression.
  for (std::size_t i = 0; i < body->instruction_count(); ++i)
    for (const auto& a : body->arguments_of(i))
      if (auto e = body->expression_of(a)) (void)compiled::constant_text_value(*e);
  // Maps a constant label name to its position in the table; an expression that is not constant,
  // or a name the table lacks, gives nullopt.
  compiled::resolve_constant_labels(*body, [](std::span<const std::uint8_t> e) -> std::optional<std::uint32_t> {
    auto name = compiled::constant_text_value(e);
    if (!name) return std::nullopt;
    auto i = labels.find_label(*name);
    if (i < 0) return std::nullopt;
    return static_cast<std::uint32_t>(i);
  });
  return 0;
}
