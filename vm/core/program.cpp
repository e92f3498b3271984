/*
 * Holds a script program built in memory and hands it out through the same interface as a compiled
 * one. Adding files, labels and declarations fills the tables, and the first load of a file number
 * resolves the body's constant labels to indexes into the label table. Add all labels before that
 * load, since each new label re-sorts the table and can shift the indexes of others.
 */
#include "vm/core/program.h"

#include <algorithm>

#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/constant_text.h"
#include "vm/core/vm.h"

namespace kivra::vm {

MemoryProgram::MemoryProgram() : commands_(builtin_command_catalog()) {}

const compiled::ScriptBody* MemoryProgram::load_body(std::uint16_t file, Reporter& reporter) {
  auto it = bodies_.find(file);
  if (it == bodies_.end()) {
    reporter.error(compiled::kMsgFileMissing, true, {compiled::script_body_file_name(file)});
    return nullptr;
  }
  // Constant jump and call labels are resolved on first load, as the
  // compiled files' loader does.
  if (loads_[file]++ == 0) {
    compiled::resolve_constant_labels(*it->second, [this](std::span<const std::uint8_t> e)
                                                       -> std::optional<std::uint32_t> {
      const auto name = compiled::constant_text_value(e);
      if (!name) return std::nullopt;
      const std::int64_t index = labels_.find_label(*name);
      if (index < 0) return std::nullopt;
      return static_cast<std::uint32_t>(index);
    });
  }
  return it->second.get();
}

void MemoryProgram::add_file(std::uint16_t number, std::string name, compiled::ScriptBody body) {
  body.index_arguments();
  // Cuts or pads the line list to one entry per instruction, so that an instruction position
  // indexes both lists.
  body.lines.resize(body.instructions.size());
  bodies_[number] = std::make_unique<compiled::ScriptBody>(std::move(body));
  compiled::ScriptFileRecord rec;
  rec.number = number;
  rec.name = std::move(name);
  files_.records.push_back(std::move(rec));
}

void MemoryProgram::add_label(std::string name, std::uint16_t file, std::uint32_t ip,
                              std::uint8_t block_depth, std::uint8_t loop_depth) {
  compiled::LabelRecord rec;
  rec.hash = compiled::label_hash(name);
  rec.name = std::move(name);
  rec.ip = ip;
  rec.file = file;
  rec.block_depth = block_depth;
  rec.loop_depth = loop_depth;
  labels_.labels.push_back(std::move(rec));
  rebuild_buckets();
}

// Groups labels by hash >> 24 and sets each bucket's start to the first label whose value is at
// least the bucket number. With values 2, 2 and 5, buckets 0 to 2 start at 0, buckets 3 to 5 at 2
// and later ones at 3, the end of the list. The stable sort keeps labels of one bucket in their
// previous order.
void MemoryProgram::rebuild_buckets() {
  auto& l = labels_.labels;
  std::stable_sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return (a.hash >> 24) < (b.hash >> 24); });
  std::size_t k = 0;
  for (std::size_t b = 0; b < compiled::kBucketCount; ++b) {
    while (k < l.size() && (l[k].hash >> 24) < b) ++k;
    labels_.bucket_start[b] = static_cast<std::uint32_t>(k);
  }
}

void MemoryProgram::declare(compiled::VariableDecl decl) {
  if (decl.var > info_.highest_variable) info_.highest_variable = decl.var;
  decls_.decls.push_back(std::move(decl));
}

void MemoryProgram::declare_global(std::uint16_t number, std::uint8_t type,
                                   std::vector<std::uint32_t> dims, std::int64_t initial) {
  compiled::VariableDecl d;
  d.var = number;
  d.type = type;
  d.dims = std::move(dims);
  d.initial_integer = initial;
  d.initial_real = static_cast<double>(initial);
  declare(std::move(d));
}

int MemoryProgram::loads(std::uint16_t file) const {
  auto it = loads_.find(file);
  return it == loads_.end() ? 0 : it->second;
}

}  // namespace kivra::vm
