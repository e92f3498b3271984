#pragma once
// Splits rows first .. last-1 into one contiguous band per worker and runs
// them as one fork-join of the given job code; without a pool (or for a
// single row) the caller runs the whole range. Bands only write their own
// rows, so the bytes do not depend on the worker count.
#include <algorithm>

#include "base/worker_pool.h"

namespace kivra::graphics {

template <class Band>
void run_row_bands(WorkerPool* pool, int code, int first, int last, Band&& band) {
  const int rows = last - first;
  if (rows <= 0) return;
  const unsigned parts = pool ? std::min<unsigned>(pool->size(), static_cast<unsigned>(rows)) : 1;
  if (parts <= 1) {
    band(first, last);
    return;
  }
  pool->run(code, parts, [&](unsigned part, unsigned total) {
    const long long n = rows;
    const int begin = first + static_cast<int>(n * part / total);
    const int end = first + static_cast<int>(n * (part + 1) / total);
    band(begin, end);
  });
}

}  // namespace kivra::graphics
