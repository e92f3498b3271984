/*
 * Runs three script commands that load a text file and put its content, or a count, into script
 * variables. Each command fetches the attached state, decodes its arguments, loads the bytes
 * through the bound source and hands a view of them to a scanner together with a small visitor,
 * which keeps the running element index or count. The commands return -1 when decoding, loading or
 * storing fails, and 0 otherwise, also when there is nothing to do because an argument was left
 * out.
 */
#include "vm/system/text_readers.h"

#include "base/cp932.h"
#include "vm/core/messages.h"
#include "vm/core/vm.h"
#include "vm/system/text_scanner.h"

namespace kivra::vm::system {

namespace {

TextReaders* readers_of(Vm& vm) {
  TextReaders* r = vm.attached<TextReaders>();
  if (!r) vm.error(msg::no_handler, {static_cast<std::int64_t>(vm.current_instruction().command)});
  return r;
}

// The bytes of the file named by argument 0; nullopt when it did not load
// (the loader has reported).
std::optional<std::vector<std::uint8_t>> load_file(Vm& vm, TextReaders& readers) {
  // Calling an empty std::function would throw, so an unset source counts as a file that did not
  // load.
  if (!readers.source) return std::nullopt;
  return readers.source(reader_file_name(vm.args().text(0)));
}

// Copies nothing: the vector must outlive the scan, which is why the commands keep it in a local.
std::string_view view_of(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct FieldStore {
  FieldStore(Vm& v, std::uint32_t var) : vm(v), variable(var) {}
  Vm& vm;
  std::uint32_t variable;
  std::int64_t next = 0;
  bool ok = true;

  // After the first failed store nothing more is stored, but the scan runs to its end, since
  // scan_fields offers no way to stop it.
  void put(std::string_view text) {
    if (ok && !vm.store_text(variable, next, text)) ok = false;
    ++next;
  }
  void field(std::string_view text) { put(text); }
  // A line's last field has no comma after it, so it arrives here: "a,b" stores "a" through
  // field() and "b" through this call.
  void line_end(std::string_view last_field, bool had_comma, bool had_text) {
    if (had_comma) put(last_field);
    else if (!had_text) put({});
  }
};

struct FieldCount {
  std::int64_t count = 0;
  void field(std::string_view) { ++count; }
  void line_end(std::string_view, bool had_comma, bool had_text) {
    if (had_comma || had_text) ++count;
  }
};

// Stores ended lines until the array's first dimension is full. The line that does not fit, or the
// unended last piece, goes to `rest` without a carriage return, and `next` stays at the element
// meant for it. With a dimension of 3 and five lines, elements 0 to 2 are filled, the fourth line
// is in `rest` and the scan stops.
struct LineStore {
  LineStore(Vm& v, std::uint32_t var, std::uint32_t dim) : vm(v), variable(var), first_dimension(dim) {}
  Vm& vm;
  std::uint32_t variable;
  std::uint32_t first_dimension;
  std::int64_t next = 0;
  std::string rest;
  std::string with_return;
  bool ok = true;

  bool line(std::string_view text, bool ended) {
    if (!ended || next >= first_dimension) {
      rest.assign(text);
      return false;
    }
    with_return.assign(text);
    with_return.push_back('\r');
    if (ok && !vm.store_text(variable, next, with_return)) ok = false;
    ++next;
    return ok;
  }
};

}  // namespace

std::string reader_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t n = cp932::char_bytes(name, i);
    char c = name[i];
    // Only single bytes are changed. A trail byte can have the value of a capital letter, and
    // lower-casing it would name a different character.
    if (n == 1) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      else if (c == '/') c = '\\';
      out.push_back(c);
    } else {
      out.append(name.substr(i, n));
    }
    i += n;
  }
  return out;
}

int field_reader(Vm& vm) {
  TextReaders* readers = readers_of(vm);
  if (!readers || !vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  if (!a.given(0)) return 0;
  const auto bytes = load_file(vm, *readers);
  if (!bytes) return -1;
  // The load comes first, so a file that fails to load gives -1 even without a usable target.
  const LastAccess* target = a.access(1);
  if (!target || !target->valid) return 0;
  FieldStore store(vm, target->variable);
  // Storing starts at element 0, whatever element the argument named. A file "a,b" with its own
  // line end fills three elements: "a", "b" and an empty one.
  scan_fields(view_of(*bytes), store, true);  // as if the file had one more line end
  return store.ok ? 0 : -1;
}

int field_counter(Vm& vm) {
  TextReaders* readers = readers_of(vm);
  if (!readers || !vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  if (!a.given(0) || !a.given(1)) return 0;
  const auto bytes = load_file(vm, *readers);
  if (!bytes) return -1;
  FieldCount count;
  scan_fields(view_of(*bytes), count);
  const LastAccess* target = a.access(2);
  if (!target || !target->valid) return 0;
  return vm.store_integer(target->variable, target->element, count.count) ? 0 : -1;
}

int line_reader(Vm& vm) {
  TextReaders* readers = readers_of(vm);
  if (!readers || !vm.decode_arguments()) return -1;
  const DecodedArguments& a = vm.args();
  if (a.given(0)) {
    const auto bytes = load_file(vm, *readers);
    if (!bytes) return -1;
    const LastAccess* target = a.access(1);
    if (target && target->valid) {
      const Variable* v = vm.variable(target->variable);
      // Without a variable the dimension is 0, so the very first line already goes to `rest`.
      LineStore store(vm, target->variable, v ? v->dimensions[0] : 0);
      scan_lines(view_of(*bytes), store, true);
      if (!store.ok) return -1;
      // The leftover text follows the stored lines, then an empty element. For "a" LF "b" the
      // elements are "a" CR, "b" CR, and two empty ones.
      if (!vm.store_text(target->variable, store.next, store.rest)) return -1;
      if (!vm.store_text(target->variable, store.next + 1, {})) return -1;
    }
  }
  // Reached without a file or target too, but not after a failure above.
  if (a.integer(2) == 1) vm.message.clear();
  return 0;
}

void describe_text_reader_arguments(compiled::CommandCatalog& catalog) {
  using compiled::CommandArgument;
  auto set = [&](int slot, const char* name, std::vector<CommandArgument> args) {
    // Grows the table just far enough for the slot; entries already there for other slots are
    // kept.
    if (catalog.commands.size() <= static_cast<std::size_t>(slot)) catalog.commands.resize(static_cast<std::size_t>(slot) + 1);
    catalog.commands[static_cast<std::size_t>(slot)].name = name;
    catalog.commands[static_cast<std::size_t>(slot)].arguments = std::move(args);
  };
  set(field_reader_slot, "csvread",
      {{"file", compiled::kKindText, 0}, {"var", compiled::kKindInteger, 0}});
  set(field_counter_slot, "csvcount",
      {{"file", compiled::kKindText, 0}, {"count", compiled::kKindInteger, 0}, {"var", compiled::kKindInteger, 0}});
  set(line_reader_slot, "lineread",
      {{"file", compiled::kKindText, 0}, {"var", compiled::kKindInteger, 0}, {"clear", compiled::kKindInteger, 0}});
}

std::unique_ptr<TextReaders> install_text_readers(Vm& vm, FileSource source) {
  auto readers = std::make_unique<TextReaders>();
  readers->source = std::move(source);
  // The Vm gets the bare pointer, which stays the same when the returned unique_ptr is moved.
  vm.attach<TextReaders>(readers.get());
  vm.bind(field_reader_slot, field_reader);
  vm.bind(field_counter_slot, field_counter);
  vm.bind(line_reader_slot, line_reader);
  return readers;
}

}  // namespace kivra::vm::system
