#pragma once
// The decoded arguments of the current instruction. The decoder evaluates
// each argument record by the kind the command catalogue gives its argument
// number (0 integer, then checked by its check code; 1 text; 2 raw, not
// evaluated) and maps argument numbers to positions, so a handler asks for
// an argument by number and uses its default when the script left it out.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vm/compiled/script_body.h"
#include "vm/core/expression.h"

namespace kivra::vm {

struct DecodedArgument {
  const compiled::ArgumentRecord* record = nullptr;
  std::uint8_t kind = 0;
  std::int64_t value = 0;             // kind 0
  LastAccess access;                  // kind 0: the variable the expression named
  std::string text;                   // kind 1
  std::span<const std::uint8_t> raw;  // kind 2: the unevaluated expression
};

class DecodedArguments {
public:
  DecodedArguments() : items_(256) {}

  bool given(std::uint8_t number) const { return map_[number] != 0; }
  // Position (1-based) of an argument number, 0 when not given.
  std::uint8_t position(std::uint8_t number) const { return map_[number]; }
  const DecodedArgument* get(std::uint8_t number) const {
    return map_[number] ? &items_[map_[number]] : nullptr;
  }
  std::int64_t integer(std::uint8_t number, std::int64_t otherwise = 0) const {
    return map_[number] ? items_[map_[number]].value : otherwise;
  }
  std::string_view text(std::uint8_t number) const {
    return map_[number] ? std::string_view(items_[map_[number]].text) : std::string_view();
  }
  const LastAccess* access(std::uint8_t number) const {
    return map_[number] ? &items_[map_[number]].access : nullptr;
  }
  const compiled::ArgumentRecord* record(std::uint8_t number) const {
    return map_[number] ? items_[map_[number]].record : nullptr;
  }
  std::size_t count() const { return count_; }

private:
  friend class Vm;
  void clear() {
    for (std::size_t k = 1; k <= count_; ++k) map_[items_[k].record->number] = 0;
    count_ = 0;
  }
  std::array<std::uint8_t, 256> map_{};
  std::vector<DecodedArgument> items_;  // by position, 1..255
  std::size_t count_ = 0;
};

}  // namespace kivra::vm
