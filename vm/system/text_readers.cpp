#include "vm/system/text_readers.h"

#include "base/cp932.h"
#include "vm/core/vm.h"
#include "vm/system/text_scanner.h"

namespace kivra::vm::system {

namespace {

// The three commands name their file with the same argument.
static_assert(args::read_fields::file == args::count_fields::file && args::read_fields::file == args::read_lines::file);

// The bytes of the file the command names; nullopt when it did not load
// (the loader has reported).
std::optional<std::vector<std::uint8_t>> load_file(Vm& vm, TextReaders& readers) {
  if (!readers.source) return std::nullopt;
  return readers.source(reader_file_name(vm.args().text(args::read_fields::file)));
}

// The variable the raw target argument reads (invalid when it is not
// given or reads none). The catalogue gives that argument the raw kind: as
// an integer argument a text array target would be converted to a number,
// and the conversion would hide the variable read. False when the
// expression failed (it has reported).
bool read_target(Vm& vm, std::uint8_t number, LastAccess& target) {
  target = {};
  const DecodedArgument* arg = vm.args().get(number);
  if (!arg) return true;
  if (!vm.evaluate_tokens(arg->raw, false)) return false;
  target = vm.expressions().last();
  return true;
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

int field_reader(Vm& vm, TextReaders& readers) {
  namespace ids = args::read_fields;
  if (!vm.decode_arguments(Command::read_fields)) return -1;
  LastAccess target;
  if (!read_target(vm, ids::var, target)) return -1;
  if (!vm.args().given(ids::file)) return 0;
  const auto bytes = load_file(vm, readers);
  if (!bytes) return -1;
  if (!target.valid) return 0;
  FieldStore store(vm, target.variable);
  scan_fields(view_of(*bytes), store, true);  // as if the file had one more line end
  return store.ok ? 0 : -1;
}

int field_counter(Vm& vm, TextReaders& readers) {
  namespace ids = args::count_fields;
  if (!vm.decode_arguments(Command::count_fields)) return -1;
  const DecodedArguments& a = vm.args();
  if (!a.given(ids::file) || !a.given(ids::count)) return 0;
  const auto bytes = load_file(vm, readers);
  if (!bytes) return -1;
  FieldCount count;
  scan_fields(view_of(*bytes), count);
  const LastAccess* target = a.access(ids::var);
  if (!target || !target->valid) return 0;
  return vm.store_integer(target->variable, target->element, count.count) ? 0 : -1;
}

int line_reader(Vm& vm, TextReaders& readers) {
  namespace ids = args::read_lines;
  if (!vm.decode_arguments(Command::read_lines)) return -1;
  const DecodedArguments& a = vm.args();
  LastAccess target;
  if (!read_target(vm, ids::var, target)) return -1;
  if (a.given(ids::file)) {
    const auto bytes = load_file(vm, readers);
    if (!bytes) return -1;
    if (target.valid) {
      const Variable* v = vm.variable(target.variable);
      LineStore store(vm, target.variable, v ? v->dimensions[0] : 0);
      scan_lines(view_of(*bytes), store, true);
      if (!store.ok) return -1;
      if (!vm.store_text(target.variable, store.next, store.rest)) return -1;
      if (!vm.store_text(target.variable, store.next + 1, {})) return -1;
    }
  }
  if (a.integer(ids::clear_message) == 1) vm.shared().message.clear();
  return 0;
}

void describe_text_reader_arguments(compiled::CommandCatalog& catalog) {
  const compiled::CommandCatalog builtin = builtin_command_catalog();
  for (const Command c : {Command::read_fields, Command::count_fields, Command::read_lines}) {
    const auto slot = static_cast<std::size_t>(c);
    if (catalog.commands.size() <= slot) catalog.commands.resize(slot + 1);
    catalog.commands[slot] = builtin.commands[slot];
  }
}

std::unique_ptr<TextReaders> install_text_readers(Vm& vm, FileSource source) {
  auto readers = std::make_unique<TextReaders>();
  readers->source = std::move(source);
  vm.bind<&field_reader>(Command::read_fields, *readers);
  vm.bind<&field_counter>(Command::count_fields, *readers);
  vm.bind<&line_reader>(Command::read_lines, *readers);
  return readers;
}

}  // namespace kivra::vm::system
