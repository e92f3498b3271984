#pragma once
// The script system's tables as start-up reads them, in this order: kve.kbn,
// kvc.kbn, kvt.kbn, kvt_list.kbn, kvv.kbn, (the global variables are
// initialised here by the caller's hook), kvl.kbn; then the label
// "SYSTEM_START" is found and its file loaded. Bodies load lazily and are
// kept. Placing the system task at the label is the VM's business; this
// object exposes the label it found.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "base/report.h"
#include "vm/compiled/command_catalog.h"
#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/file_source.h"
#include "vm/compiled/label_table.h"
#include "vm/compiled/message_file.h"
#include "vm/compiled/script_body.h"
#include "vm/compiled/script_file_list.h"
#include "vm/compiled/script_info.h"
#include "vm/compiled/script_key.h"
#include "vm/compiled/variable_decls.h"

namespace kivra::compiled {

inline constexpr std::string_view kSystemStartLabel = "SYSTEM_START";

struct StartLabel {
  std::uint32_t index = 0;  // label index
  std::uint16_t file = 0;
  std::uint32_t ip = 0;
  std::uint8_t block_depth = 0;
  std::uint8_t loop_depth = 0;
};

class ScriptSystemData {
public:
  struct Hooks {
    // Runs as soon as kve.kbn is read, so later reports can use its texts.
    std::function<void(const MessageFile&)> messages_loaded;
    // Runs after kvv.kbn is read and before kvl.kbn: initialise the global
    // variables (scopes 1 and 3). Returns false after reporting.
    std::function<bool(const ScriptSystemData&)> initialise_globals;
    // Replaces the built-in constant-text resolution of jump and call labels
    // (for instance with the VM's constants-only evaluator).
    LabelResolver label_resolver;
  };

  ScriptSystemData(FileSource source, ScriptKey key, Hooks hooks = {});
  ScriptSystemData(const ScriptSystemData&) = delete;
  ScriptSystemData& operator=(const ScriptSystemData&) = delete;

  // Reads the tables in order, stopping at the first failure (reported).
  // Also checks them against each other: declarations against the table
  // size (900070), label file numbers against the file count (damaged).
  // A missing "SYSTEM_START" reports 108180. Returns false on failure.
  bool start(Reporter& reporter);

  // The loaded body of a file number, reading it on first use; nullptr
  // after a report (a number not below the file count, a missing or damaged
  // file). A failed load keeps no record, so the caller keeps its old file.
  const ScriptBody* load_script_file(std::uint16_t file_number, Reporter& reporter);
  bool is_loaded(std::uint16_t file_number) const;

  // The label index or -1.
  std::int64_t find_label(std::string_view name) const { return labels.find_label(name); }

  bool started() const { return started_; }
  const StartLabel& system_start() const { return system_start_; }
  const ScriptKey& key() const { return key_; }

  MessageFile messages;
  CommandCatalog commands;
  ScriptInfo info;
  ScriptFileList files;
  VariableDecls variables;
  LabelTable labels;

private:
  bool check_declarations(Reporter& reporter) const;
  bool check_labels(Reporter& reporter) const;
  std::optional<std::uint32_t> resolve_constant(std::span<const std::uint8_t> expression) const;

  FileSource source_;
  ScriptKey key_;
  Hooks hooks_;
  bool started_ = false;
  StartLabel system_start_;
  std::vector<std::unique_ptr<ScriptBody>> bodies_;  // by file number
};

}  // namespace kivra::compiled
