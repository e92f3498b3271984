#pragma once
// Shared checks of the compiled-file fuzz targets: a file that reads must
// write back to a file that reads again and writes the same bytes (bytes,
// not structures, are compared: a real may be NaN).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/report.h"

namespace kivra::fuzz {

class NullReporter : public Reporter {
public:
  void report(const ReportRequest&) override {}
};

template <class Read, class Write>
void check_round_trip(std::span<const std::uint8_t> in, Read read, Write write) {
  NullReporter r;
  auto first = read(in, r);
  if (!first) return;
  auto bytes = write(*first);
  auto again = read(std::span<const std::uint8_t>(bytes), r);
  if (!again || write(*again) != bytes) std::abort();
}

}  // namespace kivra::fuzz
