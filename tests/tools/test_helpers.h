#pragma once
// Small helpers of the tool tests: hex fixtures and a compact text form of
// a compiled body for comparing against hand-computed records.
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "vm/compiled/script_body.h"

namespace kivra::testing {

inline std::vector<std::uint8_t> hex_bytes(std::string_view hex) {
  std::vector<std::uint8_t> out;
  std::string digits;
  for (char c : hex)
    if (c != ' ') digits += c;
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string hex_text(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

// "cmd/word[number:type:op:length:offset ...]" per instruction, one a line.
inline std::string records(const compiled::ScriptBody& body) {
  std::ostringstream out;
  for (std::size_t i = 0; i < body.instructions.size(); ++i) {
    const auto& ins = body.instructions[i];
    out << int(ins.command);
    if (ins.word) out << "/" << ins.word;
    out << "[";
    bool first = true;
    for (const auto& a : body.arguments_of(i)) {
      out << (first ? "" : " ") << int(a.number) << ":" << int(a.type) << ":" << int(a.op) << ":" << a.length << ":"
          << a.offset;
      first = false;
    }
    out << "]\n";
  }
  return out.str();
}

}  // namespace kivra::testing
