#pragma once
// A RandomAccessFile over bytes held in memory (shared, so several opens of
// one image need no copies): packs built on the fly, files handed over by the
// development link, benchmarks and fuzzing.
#include "resources/file_access.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace kivra {

class MemoryFile : public RandomAccessFile {
public:
  explicit MemoryFile(std::shared_ptr<const std::vector<std::uint8_t>> data)
      : data_(std::move(data)) {}
  std::uint64_t size() const override { return data_->size(); }
  bool read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
    if (offset > data_->size() || out.size() > data_->size() - offset) return false;
    std::copy_n(data_->begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  }

private:
  std::shared_ptr<const std::vector<std::uint8_t>> data_;
};

}  // namespace kivra
