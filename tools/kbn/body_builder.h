#pragma once
// Builds a script body instruction by instruction: each argument's
// expression bytes are appended to the expression area and its record gets
// their offset and length; a target argument carries a number (a jump
// target, a mark) in its length field with offset 0.
#include <cstdint>
#include <optional>
#include <vector>

#include "tools/catalog/command_ids.h"
#include "vm/compiled/script_body.h"

namespace kivra::kbn {

struct BodyArgument {
  std::uint8_t number = 0;
  std::uint8_t type = 1;
  std::uint8_t op = 0;
  std::vector<std::uint8_t> expression;
  std::optional<std::uint32_t> target;  // set: length := target, offset := 0, no bytes

  static BodyArgument expr(std::uint8_t number, std::uint8_t type, std::vector<std::uint8_t> bytes,
                           std::uint8_t op = 0) {
    return {number, type, op, std::move(bytes), std::nullopt};
  }
  static BodyArgument jump_target(std::uint8_t number, std::uint32_t value) {
    return {number, 1, 0, {}, value};
  }
};

class BodyBuilder {
public:
  // Appends an instruction and gives its index.
  std::size_t add(std::uint8_t command, std::vector<BodyArgument> args = {}, std::uint32_t line = 0,
                  std::uint16_t word = 0);
  std::size_t add(catalog::Command command, std::vector<BodyArgument> args = {}, std::uint32_t line = 0,
                  std::uint16_t word = 0) {
    return add(static_cast<std::uint8_t>(command), std::move(args), line, word);
  }
  // Changes the target of an instruction's argument record (0-based) once
  // the target is known.
  void set_target(std::size_t instruction, std::size_t record, std::uint32_t value);
  std::size_t size() const { return body_.instructions.size(); }
  // The body with its argument index filled.
  compiled::ScriptBody build() const;

private:
  compiled::ScriptBody body_;
  std::vector<std::size_t> first_record_;
};

}  // namespace kivra::kbn
