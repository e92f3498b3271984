// kvt.kbn and kvt_list.kbn readers on arbitrary bytes.
#include "fuzz/compiled_fuzz_common.h"
#include "tools/kbn/kbn_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  // Both readers get the same bytes, whichever of the two files a seed was written as.
  fuzz::check_round_trip({data, size}, compiled::read_script_info, kbn::write_script_info);
  fuzz::check_round_trip({data, size}, compiled::read_script_file_list, kbn::write_script_file_list);
  fuzz::NullReporter r;
  // Each record of an accepted list must be found again by its own number.
  if (auto list = compiled::read_script_file_list({data, size}, r))
    for (const auto& rec : list->records)
      if (!list->name_of(rec.number)) std::abort();
  return 0;
}
