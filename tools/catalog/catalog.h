#pragma once
// The catalogues our tools compile games against: the command table (names,
// argument names, kinds and checks of every handler slot 0-120), the system
// variables 0-999 with their types and dimensions, the message texts of
// kve.kbn, the key map and the errno texts of kvc.kbn. They are data files
// in tools/catalog, built into this library; parse() reads any other copy.
// From commands.txt the build also generates command_ids.h (the slot and
// argument numbers by name) and the records of builtin_commands.h.
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivra::catalog {

inline constexpr int kCommandSlots = 121;
inline constexpr int kSystemVariables = 1000;
inline constexpr int kErrnoTexts = 37;

enum ArgKind : std::uint8_t { kKindInt = 0, kKindText = 1, kKindRaw = 2 };

struct ArgSpec {
  std::string name;
  std::uint8_t kind = kKindInt;
  std::uint8_t check = 0;
  bool real = false;  // an integer-kind slot the handler reads as a real
};

struct CommandSpec {
  std::string name;
  bool bound = true;
  std::vector<ArgSpec> args;  // indexed by argument number
};

enum VarType : std::uint8_t { kTypeInt = 1, kTypeReal = 2, kTypeText = 3 };

struct SystemVariable {
  std::uint16_t number = 0;
  std::uint8_t type = kTypeInt;
  std::vector<std::uint32_t> dims;
  std::string name;
};

struct Message {
  std::uint32_t number = 0;
  std::string text;  // UTF-8, escapes already turned into bytes
};

struct Catalog {
  std::vector<CommandSpec> commands;      // kCommandSlots entries
  std::vector<SystemVariable> variables;  // kSystemVariables entries, by number
  std::vector<Message> messages;
  std::vector<std::string> errno_texts;   // kErrnoTexts entries
  std::array<std::uint8_t, 256> key_map{};
  std::array<std::string, 256> key_names;

  // -1 when unknown.
  int command_number(std::string_view name) const;
  int argument_number(int command, std::string_view name) const;
  const SystemVariable* variable(std::string_view name) const;
};

struct CatalogTexts {
  std::string_view commands, variables, messages, key_map, errno_texts;
};

struct CatalogError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws CatalogError naming the file and line of a malformed entry.
Catalog parse(const CatalogTexts& texts);
// The catalogues of this build (parsed once).
const Catalog& builtin();
const CatalogTexts& builtin_texts();

}  // namespace kivra::catalog
