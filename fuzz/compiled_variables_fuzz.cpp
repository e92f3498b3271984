// kvv.kbn reader on arbitrary bytes, with the constant reading of each
// initial text expression.
#include "fuzz/compiled_fuzz_common.h"
#include "tools/kbn/kbn_writers.h"
#include "vm/compiled/constant_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  fuzz::check_round_trip({data, size}, compiled::read_variable_decls, kbn::write_variable_decls);
  fuzz::NullReporter r;
  if (auto decls = compiled::read_variable_decls({data, size}, r))
    for (const auto& d : decls->decls) {
      if (d.dims.size() > compiled::kMaxDimensions) std::abort();
      if (auto text = compiled::constant_text_value(d.initial_tokens); text && text->size() > 4095) std::abort();
    }
  return 0;
}
