#pragma once
// Writers of every compiled file, the exact inverse of the engine's readers:
// a structure read from a file and written back gives the file's bytes.
// Writers trust their input only as far as the format can hold it; a value
// that does not fit (a name over 255 bytes, more than 65535 declarations)
// throws std::length_error, since that is a fault of the tool's caller.
#include <cstdint>
#include <vector>

#include "vm/compiled/command_catalog.h"
#include "vm/compiled/label_table.h"
#include "vm/compiled/message_file.h"
#include "vm/compiled/script_body.h"
#include "vm/compiled/script_file_list.h"
#include "vm/compiled/script_info.h"
#include "vm/compiled/script_key.h"
#include "vm/compiled/variable_decls.h"

namespace kivra::kbn {

using Bytes = std::vector<std::uint8_t>;

Bytes write_message_file(const compiled::MessageFile& file);
Bytes write_command_catalog(const compiled::CommandCatalog& catalog);
Bytes write_script_info(const compiled::ScriptInfo& info);
Bytes write_script_file_list(const compiled::ScriptFileList& list);
Bytes write_variable_decls(const compiled::VariableDecls& decls);
// Writes the records and bucket starts as they are; make_label_table builds
// a consistent table from plain labels.
Bytes write_label_table(const compiled::LabelTable& table);
// Scrambles each area with the key. The argument and line tails are written
// after the records they follow; first_argument is not consulted.
Bytes write_script_body(const compiled::ScriptBody& body, const compiled::ScriptKey& key);

}  // namespace kivra::kbn
