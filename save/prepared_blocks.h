#pragma once
// The blocks prepared for the next write: one record per data number
// 1..1024, held until they are written or released.
#include <array>
#include <cstdint>
#include <vector>

#include "save/save_format.h"

namespace kivra::save {

class PreparedBlocks {
public:
  bool in_use(std::uint32_t number) const { return number >= 1 && number <= max_data_number && !blocks_[number].empty(); }
  const std::vector<std::uint8_t>& record(std::uint32_t number) const { return blocks_[number]; }
  void put(std::uint32_t number, std::vector<std::uint8_t> record) { blocks_[number] = std::move(record); }
  // Every prepared data number, in number order.
  std::vector<std::uint32_t> numbers() const {
    std::vector<std::uint32_t> out;
    for (std::uint32_t n = 1; n <= max_data_number; ++n)
      if (!blocks_[n].empty()) out.push_back(n);
    return out;
  }
  void release_all() {
    for (auto& b : blocks_) std::vector<std::uint8_t>().swap(b);
  }

private:
  std::array<std::vector<std::uint8_t>, max_data_number + 1> blocks_;
};

}  // namespace kivra::save
