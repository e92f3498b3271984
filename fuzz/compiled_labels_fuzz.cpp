// kvl.kbn reader on arbitrary bytes. A label whose stored hash is its
// name's and whose bucket starts at or before it is found, at or before its
// own position (the first match wins).
#include "fuzz/compiled_fuzz_common.h"
#include "tools/kbn/kbn_writers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kivra;
  fuzz::check_round_trip({data, size}, compiled::read_label_table, kbn::write_label_table);
  fuzz::NullReporter r;
  auto table = compiled::read_label_table({data, size}, r);
  if (!table) return 0;
  for (std::size_t i = 0; i < table->labels.size() && i < 64; ++i) {
    const auto& l = table->labels[i];
    std::int64_t found = table->find_label(l.name);
    const std::size_t start = l.hash >> 24 == 0 ? 0 : table->bucket_start[l.hash >> 24];
    if (l.hash == compiled::label_hash(l.name, table->seeding) && start <= i &&
        (found < static_cast<std::int64_t>(start) || found > static_cast<std::int64_t>(i)))
      std::abort();
    if (l.block_depth > 63 || l.loop_depth > 63) std::abort();
  }
  (void)table->find_label("SYSTEM_START");
  return 0;
}
