/*
 * Serialises compiled structures into byte vectors, each through a ByteWriter that starts with the
 * file's stamp. Container sizes pass through fits and NUL-terminated texts through cstr, so a
 * structure the format cannot hold throws before a vector is returned. The order of the writes is
 * the file layout. The script body takes an extra step: its four areas are built first, because
 * the header in front of them holds their sizes.
 */
#include "tools/kbn/kbn_writers.h"

#include <stdexcept>
#include <string>

#include "base/byte_writer.h"

namespace kivra::kbn {
namespace {

using namespace kivra::compiled;

void stamp(ByteWriter& w, const FileStamp& s) {
  w.u32(s.tag);
  w.u32(s.format);
}

// The limit is a T with all bits set, which is the maximum only for an unsigned T. For
// std::uint8_t it is 255, so 255 passes and 256 throws.
template <class T>
T fits(std::size_t value, const char* what) {
  if (value > static_cast<std::size_t>(static_cast<T>(~T{0}))) throw std::length_error(std::string(what) + " does not fit");
  return static_cast<T>(value);
}

// A NUL-terminated text must not hold a NUL itself.
void cstr(ByteWriter& w, const std::string& s, const char* what) {
  // A reader would take an inner NUL as the end and read the rest of the text as the next field.
  if (s.find('\0') != std::string::npos) throw std::length_error(std::string(what) + " holds a NUL byte");
  w.cstr(s);
}

}  // namespace

Bytes write_message_file(const MessageFile& file) {
  ByteWriter w;
  stamp(w, file.stamp);
  w.u32(fits<std::uint32_t>(file.entries.size(), "message count"));
  w.u32(file.reserved);
  for (const auto& e : file.entries) {
    w.u32(e.number);
    cstr(w, e.text, "message text");
  }
  return w.take();
}

Bytes write_command_catalog(const CommandCatalog& catalog) {
  ByteWriter w;
  stamp(w, catalog.stamp);
  w.u32(fits<std::uint32_t>(catalog.commands.size(), "command count"));
  w.u32(catalog.reserved);
  for (const auto& cmd : catalog.commands) {
    cstr(w, cmd.name, "command name");
    w.u8(fits<std::uint8_t>(cmd.arguments.size(), "argument count"));
    for (const auto& a : cmd.arguments) {
      cstr(w, a.name, "argument name");
      w.u8(a.kind);
      w.u8(a.check);
    }
  }
  // No count precedes these texts or the key map, so a reader has to know how many there are.
  for (const auto& t : catalog.errno_texts) cstr(w, t, "error-number text");
  w.raw(catalog.key_map);
  return w.take();
}

Bytes write_script_info(const ScriptInfo& info) {
  ByteWriter w;
  stamp(w, info.stamp);
  w.u32(info.highest_variable);
  w.u32(info.count);
  return w.take();
}

Bytes write_script_file_list(const ScriptFileList& list) {
  ByteWriter w;
  stamp(w, list.stamp);
  w.u32(fits<std::uint32_t>(list.records.size(), "file count"));
  for (const auto& r : list.records) {
    w.u32(r.number);
    w.u32(fits<std::uint32_t>(r.name.size(), "file name length"));
    w.raw(r.name);
    w.raw(r.reserved);
    w.u32(r.value);
  }
  return w.take();
}

Bytes write_variable_decls(const VariableDecls& decls) {
  ByteWriter w;
  stamp(w, decls.stamp);
  w.u16(fits<std::uint16_t>(decls.decls.size(), "declaration count"));
  for (const auto& d : decls.decls) {
    w.u8(d.scope);
    w.u8(d.var_class);
    w.u16(d.file);
    w.u16(d.var);
    w.u8(d.type);
    w.u8(fits<std::uint8_t>(d.dims.size(), "dimension count"));
    for (auto n : d.dims) w.u32(n);
    // What follows depends on the type byte written above: eight bytes for a number, otherwise a
    // u16 length and that many token bytes.
    switch (d.type) {
      case kTypeInteger: w.i64(d.initial_integer); break;
      case kTypeReal: w.f64(d.initial_real); break;
      default:
        w.u16(fits<std::uint16_t>(d.initial_tokens.size(), "initial text expression"));
        w.raw(d.initial_tokens);
    }
  }
  return w.take();
}

Bytes write_label_table(const LabelTable& table) {
  ByteWriter w;
  stamp(w, table.stamp);
  w.u32(fits<std::uint32_t>(table.labels.size(), "label count"));
  for (auto s : table.bucket_start) w.u32(s);
  for (const auto& l : table.labels) {
    w.u8(fits<std::uint8_t>(l.name.size(), "label name length"));
    w.raw(l.name);
    w.u32(l.hash);
    w.u32(l.ip);
    w.u16(l.file);
    w.u8(l.block_depth);
    w.u8(l.loop_depth);
  }
  return w.take();
}

Bytes write_script_body(const ScriptBody& body, const ScriptKey& key) {
  // An instruction takes 4 bytes and an argument record 12, so three instructions make an area of
  // 12 bytes.
  ByteWriter instructions;
  for (const auto& in : body.instructions) {
    instructions.u8(in.command);
    instructions.u8(in.argc);
    instructions.u16(in.word);
  }
  ByteWriter arguments;
  for (const auto& a : body.arguments) {
    arguments.u8(a.number);
    arguments.u8(a.reserved);
    arguments.u8(a.type);
    arguments.u8(a.op);
    arguments.u32(a.length);
    arguments.u32(a.offset);
  }
  arguments.raw(body.argument_tail);
  ByteWriter lines;
  for (auto line : body.lines) lines.u32(line);
  lines.raw(body.line_tail);
  // Scrambling works in place and body is const, so the expression bytes are copied first.
  std::vector<std::uint8_t> expressions = body.expressions;

  ByteWriter w;
  stamp(w, body.stamp);
  w.u32(fits<std::uint32_t>(body.instructions.size(), "instruction count"));
  w.u32(fits<std::uint32_t>(instructions.size(), "instruction area"));
  w.u32(fits<std::uint32_t>(arguments.size(), "argument area"));
  w.u32(fits<std::uint32_t>(expressions.size(), "expression area"));
  w.u32(fits<std::uint32_t>(lines.size(), "line area"));
  w.u32(body.reserved);
  // The areas go out in the order in which their sizes stand in the header, which itself stays
  // unscrambled.
  for (auto* area : {&instructions.bytes(), &arguments.bytes(), &expressions, &lines.bytes()}) {
    scramble(*area, key);
    w.raw(*area);
  }
  return w.take();
}

}  // namespace kivra::kbn
