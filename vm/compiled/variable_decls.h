#pragma once
// kvv.kbn: the variable declarations with their initial values. The file is
// kept for the whole run because file-scope variables are initialised when
// their file is first loaded. Dimension counts above 8 and value types
// outside 1-3 are refused.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/report.h"
#include "vm/compiled/file_stamp.h"

namespace kivra::compiled {

inline constexpr std::size_t kMaxDimensions = 8;

enum VariableScope : std::uint8_t {
  kScopeGlobal = 1,
  kScopeFile = 2,
  kScopeGlobalKept = 3,  // global, never reset by the variable-reset command
};

enum ValueType : std::uint8_t {
  kTypeInteger = 1,
  kTypeReal = 2,
  kTypeText = 3,
};

struct VariableDecl {
  std::uint8_t scope = kScopeGlobal;
  std::uint8_t var_class = 0;
  std::uint16_t file = 0;  // scope 2 only
  std::uint16_t var = 0;   // variable number
  std::uint8_t type = kTypeInteger;
  std::vector<std::uint32_t> dims;  // empty for a scalar, at most 8
  std::int64_t initial_integer = 0;  // type 1
  double initial_real = 0.0;         // type 2
  // Type 3: the expression (token bytes) whose text value is the initial text.
  std::vector<std::uint8_t> initial_tokens;

  bool is_global() const { return scope == kScopeGlobal || scope == kScopeGlobalKept; }
  bool operator==(const VariableDecl&) const = default;
};

struct VariableDecls {
  FileStamp stamp;
  std::vector<VariableDecl> decls;  // at most 65535 (the count is 16-bit)
  bool operator==(const VariableDecls&) const = default;
};

std::optional<VariableDecls> read_variable_decls(std::span<const std::uint8_t> bytes, Reporter& reporter);

}  // namespace kivra::compiled
