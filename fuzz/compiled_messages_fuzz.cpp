// kve.kbn reader on arbitrary bytes.
#include "fuzz/compiled_fuzz_common.h"
#include "tools/kbn/kbn_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  // Refused input ends the check quietly; accepted input must write, read and write again to equal
  // bytes.
  fuzz::check_round_trip({data, size}, compiled::read_message_file, kbn::write_message_file);
  return 0;
}
