// kvc.kbn reader on arbitrary bytes.
#include "fuzz/compiled_fuzz_common.h"
#include "tools/kbn/kbn_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  // Refused input returns without a check; accepted input must give the same bytes when written
  // twice.
  fuzz::check_round_trip({data, size}, compiled::read_command_catalog, kbn::write_command_catalog);
  return 0;
}
