/*
 * Collects instructions, source lines, argument records and expression bytes in the parallel
 * arrays of one script body. add() appends to them together, set_target() patches a record once a
 * forward jump's goal is known, and build() returns an indexed copy.
 */
#include "tools/kbn/body_builder.h"

#include <stdexcept>

namespace kivra::kbn {

std::size_t BodyBuilder::add(std::uint8_t command, std::vector<BodyArgument> args, std::uint32_t line,
                             std::uint16_t word) {
  // The count is stored in one byte.
  if (args.size() > 255) throw std::length_error("more than 255 arguments");
  // Taken before the records are appended: after instructions with 2 and 3 arguments the starts
  // are 0 and 2.
  first_record_.push_back(body_.arguments.size());
  body_.instructions.push_back({command, static_cast<std::uint8_t>(args.size()), word});
  body_.lines.push_back(line);
  for (auto& a : args) {
    compiled::ArgumentRecord r;
    r.number = a.number;
    r.type = a.type;
    r.op = a.op;
    if (a.target) {
      r.length = *a.target;
      r.offset = 0;
    } else {
      r.offset = static_cast<std::uint32_t>(body_.expressions.size());
      r.length = static_cast<std::uint32_t>(a.expression.size());
      body_.expressions.insert(body_.expressions.end(), a.expression.begin(), a.expression.end());
    }
    body_.arguments.push_back(r);
  }
  return body_.instructions.size() - 1;
}

void BodyBuilder::set_target(std::size_t instruction, std::size_t record, std::uint32_t value) {
  // at() also rejects an unknown instruction, which protects the unchecked first_record_ lookup
  // below.
  if (record >= body_.instructions.at(instruction).argc) throw std::out_of_range("no such argument record");
  auto& r = body_.arguments[first_record_[instruction] + record];
  r.length = value;
  r.offset = 0;
}

compiled::ScriptBody BodyBuilder::build() const {
  compiled::ScriptBody b = body_;
  b.index_arguments();
  return b;
}

}  // namespace kivra::kbn
