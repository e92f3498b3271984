/*
 * Loads the script tables through one file source, checks them against each other and caches
 * compiled bodies by file number. bodies_ gets its slots only once start() has checked the labels;
 * before that, every file number is refused. A body is read with the key, has its constant labels
 * resolved and is then filed, so later requests return the same object. Another start() drops the
 * bodies, which invalidates the pointers handed out earlier.
 */
#include "vm/compiled/script_system.h"

#include "vm/compiled/compiled_messages.h"
#include "vm/compiled/constant_text.h"

namespace kivra::compiled {

ScriptSystemData::ScriptSystemData(FileSource source, ScriptKey key, Hooks hooks)
    : source_(std::move(source)), key_(key), hooks_(std::move(hooks)) {}

namespace {

// Assigns the table only when both the read and the parse succeed, so a failure leaves the
// previous contents of this table in place.
template <class T, class Reader>
bool load_table(const FileSource& source, std::string_view name, Reporter& reporter, Reader read, T& into) {
  auto bytes = source(name);
  if (!bytes) return false;  // the source has reported it
  auto table = read(std::span<const std::uint8_t>(*bytes), reporter);
  if (!table) return false;
  into = std::move(*table);
  return true;
}

}  // namespace

bool ScriptSystemData::start(Reporter& reporter) {
  // A start that fails midway leaves started() false and no body loaded, but the tables it had
  // already replaced stay replaced.
  started_ = false;
  bodies_.clear();
  if (!load_table(source_, kMessageFileName, reporter, read_message_file, messages)) return false;
  if (hooks_.messages_loaded) hooks_.messages_loaded(messages);
  if (!load_table(source_, kCommandFileName, reporter, read_command_catalog, commands)) return false;
  if (!load_table(source_, kScriptInfoFileName, reporter, read_script_info, info)) return false;
  if (!load_table(source_, kScriptListFileName, reporter, read_script_file_list, files)) return false;
  if (!load_table(source_, kVariableFileName, reporter, read_variable_decls, variables)) return false;
  if (!check_declarations(reporter)) return false;
  // The hook sees the tables up to the variables; labels still holds whatever it held before this
  // start. An unset hook counts as success.
  if (hooks_.initialise_globals && !hooks_.initialise_globals(*this)) return false;
  if (!load_table(source_, kLabelFileName, reporter, read_label_table, labels)) return false;
  if (!check_labels(reporter)) return false;
  // The vector was cleared above, so each slot starts out null, meaning not loaded.
  bodies_.resize(files.file_count());

  std::int64_t index = labels.find_label(kSystemStartLabel);
  if (index < 0) {
    reporter.error(kMsgLabelNotFound, true, {std::string(kSystemStartLabel)});
    return false;
  }
  const LabelRecord& label = labels.labels[static_cast<std::size_t>(index)];
  system_start_ = {static_cast<std::uint32_t>(index), label.file, label.ip, label.block_depth, label.loop_depth};
  // check_labels has already bounded label.file, so a failure here comes from reading or parsing
  // the body, not from its number.
  if (!load_script_file(label.file, reporter)) return false;
  started_ = true;
  return true;
}

// Needs info and variables loaded. With V = 10 the table has 11 entries, so variable 10 passes and
// 11 is refused.
bool ScriptSystemData::check_declarations(Reporter& reporter) const {
  for (const auto& d : variables.decls) {
    if (d.var >= info.variable_table_size()) {
      reporter.error(kMsgVariableOutsideTable, true, {static_cast<std::int64_t>(d.var)});
      return false;
    }
  }
  return true;
}

// Needs labels and files loaded. Stops at the first bad label, so one call reports at most one.
bool ScriptSystemData::check_labels(Reporter& reporter) const {
  for (std::size_t i = 0; i < labels.labels.size(); ++i) {
    if (labels.labels[i].file >= files.file_count()) {
      report_damaged(reporter, kLabelFileName,
                     "label " + std::to_string(i) + " names file " + std::to_string(labels.labels[i].file) +
                         " outside the file list");
      return false;
    }
  }
  return true;
}

// Gives nullopt both when constant_text_value yields no name and when no label has that name; it
// reports nothing itself.
std::optional<std::uint32_t> ScriptSystemData::resolve_constant(std::span<const std::uint8_t> expression) const {
  auto name = constant_text_value(expression);
  if (!name) return std::nullopt;
  std::int64_t index = labels.find_label(*name);
  if (index < 0) return std::nullopt;
  return static_cast<std::uint32_t>(index);
}

bool ScriptSystemData::is_loaded(std::uint16_t file_number) const {
  return file_number < bodies_.size() && bodies_[file_number] != nullptr;
}

const ScriptBody* ScriptSystemData::load_script_file(std::uint16_t file_number, Reporter& reporter) {
  // File numbers also come from task state texts and saved games.
  if (file_number >= bodies_.size()) {
    reporter.error(kMsgFileNumberOutsideList, true, {static_cast<std::int64_t>(file_number)});
    return nullptr;
  }
  if (bodies_[file_number]) return bodies_[file_number].get();
  const std::string name = script_body_file_name(file_number);
  auto bytes = source_(name);
  if (!bytes) return nullptr;
  auto body = read_script_body(*bytes, key_, name, reporter);
  if (!body) return nullptr;
  if (hooks_.label_resolver) {
    // The caller's resolver replaces the built-in one entirely; resolve_constant isn't tried as a
    // fallback.
    resolve_constant_labels(*body, hooks_.label_resolver);
  } else {
    resolve_constant_labels(*body, [this](std::span<const std::uint8_t> e) { return resolve_constant(e); });
  }
  // Filed only after its labels are resolved, so is_loaded() is true just for finished bodies. An
  // early return above leaves the slot null, and the next call tries the file again.
  bodies_[file_number] = std::make_unique<ScriptBody>(std::move(*body));
  return bodies_[file_number].get();
}

}  // namespace kivra::compiled
