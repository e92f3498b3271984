#pragma once
// The text file reader commands: the field reader (read_fields) puts the
// fields of a comma-separated file into a text array, the field counter
// (count_fields) counts them, and the line reader (read_lines) puts a
// file's lines, each with a carriage return, into a text array. File names
// are lower-cased (ASCII letters) and "/" becomes "\" before the file
// source is asked.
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

// What the readers need while the Vm runs; keep it alive as long as the Vm.
struct TextReaders {
  FileSource source;
};

// Binds the three commands with the returned state as their context.
std::unique_ptr<TextReaders> install_text_readers(Vm& vm, FileSource source);

// The lower-cased, "\"-separated form of a file name (double-byte
// characters untouched).
std::string reader_file_name(std::string_view name);

// Gives the three commands their built-in records (names, argument kinds)
// in a catalogue that lacks them.
void describe_text_reader_arguments(compiled::CommandCatalog& catalog);

// The commands themselves (bound by install_text_readers).
int field_reader(Vm& vm, TextReaders& readers);
int field_counter(Vm& vm, TextReaders& readers);
int line_reader(Vm& vm, TextReaders& readers);

}  // namespace kivra::vm::system
