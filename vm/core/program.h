#pragma once
// What the machine runs: the compiled tables (commands, labels, files,
// declarations, table size) and the bodies by file number, loaded on first
// use. ScriptSystemData (the compiled files read through a file source) is
// one program; MemoryProgram holds hand-built bodies for tests and tools.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/report.h"
#include "vm/compiled/command_catalog.h"
#include "vm/compiled/label_table.h"
#include "vm/compiled/script_body.h"
#include "vm/compiled/script_file_list.h"
#include "vm/compiled/script_info.h"
#include "vm/compiled/script_system.h"
#include "vm/compiled/variable_decls.h"

namespace kivra::vm {

class ScriptProgram {
public:
  virtual ~ScriptProgram() = default;
  // The body of a file number or null after a report; loading it again
  // gives the same object.
  virtual const compiled::ScriptBody* load_body(std::uint16_t file, Reporter& reporter) = 0;
  virtual const compiled::CommandCatalog& commands() const = 0;
  virtual const compiled::LabelTable& labels() const = 0;
  virtual const compiled::ScriptFileList& files() const = 0;
  virtual const compiled::VariableDecls& declarations() const = 0;
  virtual const compiled::ScriptInfo& info() const = 0;
};

// The compiled files of a game, read by ScriptSystemData.
class CompiledProgram final : public ScriptProgram {
public:
  explicit CompiledProgram(compiled::ScriptSystemData& data) : data_(data) {}
  const compiled::ScriptBody* load_body(std::uint16_t file, Reporter& reporter) override {
    return data_.load_script_file(file, reporter);
  }
  const compiled::CommandCatalog& commands() const override { return data_.commands; }
  const compiled::LabelTable& labels() const override { return data_.labels; }
  const compiled::ScriptFileList& files() const override { return data_.files; }
  const compiled::VariableDecls& declarations() const override { return data_.variables; }
  const compiled::ScriptInfo& info() const override { return data_.info; }

private:
  compiled::ScriptSystemData& data_;
};

// A program built in memory. Bodies need their first_argument index
// (ScriptBody::index_arguments); labels are added by name.
class MemoryProgram final : public ScriptProgram {
public:
  MemoryProgram();
  const compiled::ScriptBody* load_body(std::uint16_t file, Reporter& reporter) override;
  const compiled::CommandCatalog& commands() const override { return commands_; }
  const compiled::LabelTable& labels() const override { return labels_; }
  const compiled::ScriptFileList& files() const override { return files_; }
  const compiled::VariableDecls& declarations() const override { return decls_; }
  const compiled::ScriptInfo& info() const override { return info_; }

  // A file with its source name; replaces any body of that number.
  void add_file(std::uint16_t number, std::string name, compiled::ScriptBody body);
  void add_label(std::string name, std::uint16_t file, std::uint32_t ip,
                 std::uint8_t block_depth = 0, std::uint8_t loop_depth = 0);
  void declare(compiled::VariableDecl decl);
  // A global variable whose elements start at `initial` (integer and real
  // types alike; texts start empty).
  void declare_global(std::uint16_t number, std::uint8_t type, std::vector<std::uint32_t> dims = {},
                      std::int64_t initial = 0);
  void set_highest_variable(std::uint32_t v) { info_.highest_variable = v; }
  compiled::CommandCatalog& mutable_commands() { return commands_; }
  int loads(std::uint16_t file) const;

private:
  void rebuild_buckets();
  compiled::CommandCatalog commands_;
  compiled::LabelTable labels_;
  compiled::ScriptFileList files_;
  compiled::VariableDecls decls_;
  compiled::ScriptInfo info_;
  std::map<std::uint16_t, std::unique_ptr<compiled::ScriptBody>> bodies_;
  std::map<std::uint16_t, int> loads_;
};

}  // namespace kivra::vm
