// Script information (94): the script file list's count, per-file values
// and source names, and whether the animation player is loaded.
#include "vm/library/argument_access.h"
#include "vm/library/library_commands.h"

namespace kivra::vm::library {

namespace {

namespace ids = args::script_info;
enum : std::uint8_t {
  o_name = ids::name, o_count = ids::count, o_value = ids::value, o_player = ids::emote, a_position = ids::position,
  a_result = ids::var,
};

// The file record at position k (1-based), or null outside 1..count.
const compiled::ScriptFileRecord* record_at(Vm& vm, std::int64_t k) {
  const auto& files = vm.program()->files();
  if (!vm.args().given(a_position) || k < 1 || k > static_cast<std::int64_t>(files.file_count())) return nullptr;
  return &files.records[static_cast<std::size_t>(k - 1)];
}

}  // namespace

int script_information(Vm& vm) {
  if (!vm.decode_arguments(Command::script_info)) return -1;
  const auto t = target_of(vm, a_result);
  if (!t || !vm.program()) return 0;
  const DecodedArguments& a = vm.args();
  std::int64_t k = 0;
  if (!integer_argument(vm, a_position, k)) return -1;
  std::int64_t result = 0;
  if (a.given(o_count)) {
    result = vm.program()->files().file_count();
  } else if (a.given(o_value)) {
    const auto* r = record_at(vm, k);
    result = r ? static_cast<std::int64_t>(r->value) : 0;
  } else if (a.given(o_name)) {
    // A position without a record, or a file number nobody named, gives "".
    const std::string* name =
        record_at(vm, k) ? vm.program()->files().name_of(static_cast<std::uint32_t>(k - 1)) : nullptr;
    return vm.store_text(t->variable, t->element, name ? std::string_view(*name) : std::string_view()) ? 0 : -1;
  } else if (a.given(o_player)) {
    result = vm.shared().emote_player_loaded ? 1 : 0;
  }
  return vm.store_integer(t->variable, t->element, result) ? 0 : -1;
}

}  // namespace kivra::vm::library
