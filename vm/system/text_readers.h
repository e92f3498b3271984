#pragma once
// The text file reader commands: the field reader (slot 7) puts the fields
// of a comma-separated file into a text array, the field counter (slot 8)
// counts them, and the line reader (slot 98) puts a file's lines, each with
// a carriage return, into a text array. File names are lower-cased (ASCII
// letters) and "/" becomes "\" before the file source is asked.
//
// Kept on purpose, since games' data may rely on it: for a line that holds
// text but no comma the field reader stores nothing while the counter
// counts one field, and a blank line gives the reader one empty element
// while the counter does not count it.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vm/compiled/command_catalog.h"

namespace kivra::vm {
class Vm;
}

namespace kivra::vm::system {

// Loads a game file by its engine name; nullopt after the loader has
// reported why (the command then returns -1).
using FileSource = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)>;

inline constexpr int field_reader_slot = 7;
inline constexpr int field_counter_slot = 8;
inline constexpr int line_reader_slot = 98;

// What the readers need while the Vm runs; keep it alive as long as the Vm.
struct TextReaders {
  FileSource source;
};

// Binds the three commands; the returned state is attached to the Vm.
std::unique_ptr<TextReaders> install_text_readers(Vm& vm, FileSource source);

// The lower-cased, "\"-separated form of a file name (double-byte
// characters untouched).
std::string reader_file_name(std::string_view name);

// Argument kinds of the three commands for catalogues built without a
// kvc.kbn (tests and tools).
void describe_text_reader_arguments(compiled::CommandCatalog& catalog);

// The commands themselves (bound by install_text_readers).
int field_reader(Vm& vm);
int field_counter(Vm& vm);
int line_reader(Vm& vm);

}  // namespace kivra::vm::system
