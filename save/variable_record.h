#pragma once
// Variable records (kind 0) and groups of them (kind 2).
//
// Raw form of a variable: type, dimension count, each dimension, the byte
// size of the values, then the values: integers and reals 8 bytes each,
// texts each a 32-bit length and the bytes. Values over 40,000,000 bytes or
// a text over 4096 bytes could never be loaded back, so saving refuses them.
//
// Loading checks the raw form against its destination in this order, and
// only then is anything changed: the type (102120), a type outside 1-3 or
// more than 8 dimensions (900000), the value size (108070), the dimension
// count (108080: an array's must match, a plain variable's be 0), each
// dimension (108090), then the values themselves (a size that is not the
// element count's, a text running past its record: 900000; a text over
// 4096 bytes: the suspicious-file box naming the file).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "save/save_fault.h"
#include "vm/core/variables.h"

namespace kivra::save {

// Appends one kind-0 record of the variable.
Failure append_variable_record(std::vector<std::uint8_t>& out, std::uint16_t number, const vm::Variable& v);
// The raw form alone (for tests and the record writer).
Failure variable_raw(const vm::Variable& v, std::vector<std::uint8_t>& raw);

// Appends one kind-2 record holding a kind-0 record of each variable
// 1000.. of the table with this class and type, in number order.
Failure append_group_record(std::vector<std::uint8_t>& out, std::span<const vm::Variable> table,
                            std::uint8_t var_class, std::uint8_t type);

// The values a load puts into a variable, checked and built beforehand.
struct RestoredValues {
  std::uint8_t type = vm::type_none;
  std::vector<std::int64_t> integers;
  std::vector<double> reals;
  std::vector<std::string> texts;
};

// Checks a raw form against the destination (in the order above) and
// builds its values. `source_name` is named by the suspicious-file box.
Failure decode_variable(std::span<const std::uint8_t> raw, const vm::Variable& destination,
                        std::string_view source_name, RestoredValues& out);
// Puts checked values into the variable they were checked against.
void apply_values(RestoredValues& values, vm::Variable& destination);

// A kind-2 block checked whole: every sub-record unpacked and checked
// against the variable it names (1000 up to the table's end; others 900000).
struct RestoredGroup {
  std::vector<std::pair<std::uint32_t, RestoredValues>> members;
};
Failure decode_group(std::span<const std::uint8_t> payload, std::span<const vm::Variable> table,
                     std::string_view source_name, RestoredGroup& out);

// The name of a value type for messages ("integer", "real", "text").
std::string type_name(std::uint32_t type);

}  // namespace kivra::save
