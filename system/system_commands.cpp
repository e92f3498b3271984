#include "system/system_commands.h"

#include <algorithm>
#include <filesystem>

#include "base/cp932.h"
#include "platform/host_files.h"
#include "resources/name_resolution.h"
#include "system/script_tokens.h"
#include "vm/library/argument_access.h"

namespace kivra::system {
namespace {

void set_switch(SystemUtilityContext& ctx, bool SystemSwitches::*field, bool on) {
  ctx.switches.*field = on;
  if (ctx.switches_changed) ctx.switches_changed(ctx.switches);
}

namespace util_arg = vm::args::system;
namespace query_arg = vm::args::file_query;
namespace registry_arg = vm::args::registry_read;
using vm::library::Target;

constexpr std::string_view kRoots[] = {"HKEY_CLASSES_ROOT\\",     "HKEY_CURRENT_USER\\",   "HKEY_LOCAL_MACHINE\\",
                                       "HKEY_USERS\\",            "HKEY_PERFORMANCE_DATA\\", "HKEY_CURRENT_CONFIG\\",
                                       "HKEY_DYN_DATA\\"};

void note(SystemUtilityContext& ctx, std::string_view line) {
  if (ctx.log) ctx.log(line);
}

void note_name(SystemUtilityContext& ctx, std::string_view what, std::string_view cp932_name) {
  note(ctx, std::string(what) + ": " + cp932::to_utf8_lossy(cp932_name));
}

// The first bytes of a text, never splitting a double-byte character.
std::string cut(std::string_view cp932_text, std::size_t bytes) {
  std::size_t i = 0;
  while (i < cp932_text.size()) {
    const std::size_t n = cp932::char_bytes(cp932_text, i);
    if (i + n > bytes) break;
    i += n;
  }
  return std::string(cp932_text.substr(0, i));
}

// ---- results and references ---------------------------------------------------

struct Result {
  vm::Vm& vm;
  std::optional<Target> target;
  void integer(std::int64_t v) const {
    if (target) vm.store_integer(target->variable, target->element, v);
  }
  void text(std::string_view t) const {
    if (target) vm.store_text(target->variable, target->element, t);
  }
};

// A reference a script hands over in a number: variable × 2^32 + element.
// Usable when the variable exists with the wanted type and the element lies
// inside it; `room` is how many elements follow from there.
struct Reference {
  std::uint32_t variable = 0;
  std::int64_t element = 0;
  std::int64_t room = 0;
};

std::optional<Reference> reference(vm::Vm& vm, std::int64_t packed, std::uint8_t type) {
  const auto bits = static_cast<std::uint64_t>(packed);
  const auto variable = static_cast<std::uint32_t>(bits >> 32);
  const auto element = static_cast<std::int64_t>(bits & 0xFFFFFFFFu);
  const vm::Variable* v = vm.variable(variable);
  if (!v || v->type != type || !v->has_element(element)) return std::nullopt;
  return Reference{variable, element, static_cast<std::int64_t>(v->element_count) - element};
}

// ---- files and folders --------------------------------------------------------

std::optional<std::string> readable(SystemUtilityContext& ctx, std::string_view cp932_name) {
  return ctx.folders.host_path(join_folder(ctx.current_folder, backslashes(cp932_name)));
}

std::optional<std::string> writable(SystemUtilityContext& ctx, std::string_view what, std::string_view cp932_name) {
  const std::string name = join_folder(ctx.current_folder, backslashes(cp932_name));
  auto host = ctx.folders.writable_path(name);
  if (!host) note_name(ctx, std::string(what) + " refused outside the game's folders", name);
  return host;
}

void replace_list(SystemUtilityContext& ctx, std::vector<std::string> names, bool truncated) {
  if (truncated && ctx.show_message) {
    const std::string text = "リストが " + std::to_string(kMaxListedNames) + " 個に達しました. 取得を中断します。";
    ctx.show_message(cp932::from_utf8_lossy(text));
  }
  for (std::string& n : names) n = cut(n, kFileNameEntryBytes - 1);
  if (ctx.replace_file_names) ctx.replace_file_names(std::move(names));
}

void copy_out(SystemUtilityContext& ctx, std::string_view from, std::string_view to) {
  if (!ctx.load_game_file) return;
  auto bytes = ctx.load_game_file(lower_ascii(backslashes(from)));
  if (!bytes) return;
  auto host = writable(ctx, "copy", to);
  if (host && !platform::write_file_atomic(*host, *bytes)) note_name(ctx, "could not write", to);
}

void write_text(SystemUtilityContext& ctx, std::string_view name, std::string_view text) {
  auto host = writable(ctx, "text file", name);
  if (!host) return;
  std::string bytes(text);
  bytes += "\r\n";
  if (!platform::write_file_atomic(*host, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())))
    note_name(ctx, "could not write", name);
}

void change_folder(SystemUtilityContext& ctx, std::string_view name) {
  const std::string next = join_folder(ctx.current_folder, backslashes(name));
  auto host = ctx.folders.host_path(next);
  if (host && platform::is_host_folder(*host)) {
    ctx.current_folder = next;
  } else {
    note_name(ctx, "no such folder to change to", next);
  }
}

std::uint64_t free_space(SystemUtilityContext& ctx, std::string_view name) {
  auto host = ctx.folders.host_path(join_folder(ctx.current_folder, backslashes(name)));
  if (!host || !ctx.free_bytes) return 0;
  return ctx.free_bytes(*host).value_or(0);
}

bool starts_with_ignoring_case(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

void open_url(SystemUtilityContext& ctx, std::string_view text) {
  if (!ctx.process || text.empty()) return;
  if (text[0] == '-') return note_name(ctx, "refused to open an option-like text", text);
  std::string argument;
  if (starts_with_ignoring_case(text, "http://") || starts_with_ignoring_case(text, "https://") ||
      starts_with_ignoring_case(text, "mailto:")) {
    auto utf8 = cp932::to_utf8(text);
    if (!utf8 || utf8->find_first_of(std::string_view("\0\n\r", 3)) != std::string::npos)
      return note_name(ctx, "refused to open", text);
    argument = *utf8;
  } else {
    auto host = readable(ctx, text);
    std::error_code ec;
    if (!host || !std::filesystem::is_regular_file(*host, ec)) return note_name(ctx, "nothing to open for", text);
    argument = std::filesystem::absolute(*host, ec).string();
  }
  if (!ctx.process->start(ctx.opener, {argument})) note_name(ctx, "could not start the opener for", text);
}

// ---- the registry -------------------------------------------------------------

std::optional<std::string> utf8_key(std::string_view root, std::string_view cp932_sub_key) {
  return cp932::to_utf8(std::string(root) + backslashes(cp932_sub_key));
}

void registry_delete(SystemUtilityContext& ctx, std::string_view root, std::string_view key, std::string_view value,
                     bool delete_value, bool delete_key) {
  auto k = utf8_key(root, key);
  auto v = cp932::to_utf8(value);
  if (!k || !v) return;
  bool ok = true;
  if (delete_value) ok = ctx.registry.delete_value(*k, *v);
  if (ok && delete_key) ctx.registry.delete_key(*k);
}

// ---- tokens and lengths -------------------------------------------------------

std::int64_t tokenise(vm::Vm& vm, std::string_view line, std::int64_t texts_ref, std::int64_t kinds_ref,
                      std::int64_t state_ref) {
  auto texts = reference(vm, texts_ref, vm::type_text);
  auto kinds = reference(vm, kinds_ref, vm::type_integer);
  auto state = reference(vm, state_ref, vm::type_integer);
  bool in_comment = state && vm::library::read_integer(vm, state->variable, state->element) != 0;
  const std::vector<ScriptToken> tokens = tokenise_line(line, in_comment);
  std::int64_t stored = 0;
  if (texts && kinds) {
    const std::int64_t n = std::min<std::int64_t>({static_cast<std::int64_t>(tokens.size()), texts->room, kinds->room});
    for (; stored < n; ++stored) {
      const ScriptToken& t = tokens[static_cast<std::size_t>(stored)];
      vm.store_text(texts->variable, texts->element + stored, t.text);
      vm.store_integer(kinds->variable, kinds->element + stored, static_cast<std::int64_t>(t.kind));
    }
  }
  if (state) vm.store_integer(state->variable, state->element, in_comment ? 1 : 0);
  return stored;
}

std::int64_t text_lengths(vm::Vm& vm, std::int64_t texts_ref, std::int64_t lengths_ref) {
  auto texts = reference(vm, texts_ref, vm::type_text);
  auto lengths = reference(vm, lengths_ref, vm::type_integer);
  if (!texts || !lengths) return 0;
  const std::int64_t n = std::min(texts->room, lengths->room);
  std::int64_t counted = 0;
  for (std::int64_t k = 0; k < n; ++k) {
    const std::string text = vm::library::read_text(vm, {texts->variable, texts->element + k});
    vm.store_integer(lengths->variable, lengths->element + k, static_cast<std::int64_t>(text.size()));
    if (text.empty()) break;
    ++counted;
  }
  return counted;
}

// ---- the timer hold -----------------------------------------------------------

void hold_timers(vm::Vm& vm, SystemUtilityContext& ctx) {
  if (ctx.hold.on) return;
  ctx.hold = {true, vm.now_ms(), vm.timers().time_bases};
}

// A pause (or a timer's own stop) inside the hold has already moved a time
// base past its span; only the part of the hold not covered so is added.
void release_timers(vm::Vm& vm, SystemUtilityContext& ctx) {
  if (!ctx.hold.on) return;
  ctx.hold.on = false;
  const std::uint32_t held = vm.now_ms() - ctx.hold.since;
  for (std::size_t k = 0; k < vm.timers().time_bases.size(); ++k) {
    if (!vm.timers().time_base_runs[k]) continue;
    const std::uint32_t moved = vm.timers().time_bases[k] - ctx.hold.bases[k];
    if (moved < held) vm.timers().time_bases[k] += held - moved;
  }
}

// ---- dialogs ------------------------------------------------------------------

std::optional<std::string> ask(SystemUtilityContext& ctx, const DialogRequest& request, bool& shown) {
  shown = static_cast<bool>(ctx.dialog);
  if (!shown) {
    note(ctx, "dialogs are not available here");
    return std::nullopt;
  }
  return ctx.dialog(request);
}

void save_dialog(SystemUtilityContext& ctx, const Result& result, std::string_view initial, bool png) {
  DialogRequest r;
  r.kind = DialogRequest::Kind::save_file;
  r.title = cp932::from_utf8_lossy("保存する場所を指定してください。");
  r.initial = cut(initial, kFileNameEntryBytes - 1);
  r.filter = png ? "PNG File(*.png)" : "BMP File(*.bmp)";
  r.pattern = png ? "*.png" : "*.bmp";
  bool shown = false;
  if (auto answer = ask(ctx, r, shown)) result.text(*answer);
}

void folder_dialog(SystemUtilityContext& ctx, const Result& result, std::string_view initial, std::string_view title) {
  DialogRequest r;
  r.kind = DialogRequest::Kind::folder;
  r.title = std::string(title);
  r.initial = backslashes(initial);
  bool shown = false;
  result.text(ask(ctx, r, shown).value_or(std::string()));
}

void edit_dialog(SystemUtilityContext& ctx, const Result& result, std::string_view initial) {
  DialogRequest r;
  r.kind = DialogRequest::Kind::edit_text;
  r.title = cp932::from_utf8_lossy("編集");
  r.initial = std::string(initial);
  bool shown = false;
  auto answer = ask(ctx, r, shown);
  ctx.edit_result = answer ? 1 : 0;
  if (answer) ctx.edit_result_text = cut(*answer, kEditResultBytes);
  result.integer(ctx.edit_result);
}

std::string edit_box_text(std::string_view text) {
  std::size_t i = 0, chars = 0;
  while (i < text.size() && chars < kEditBoxCharacters) {
    i += cp932::char_bytes(text, i);
    ++chars;
  }
  return std::string(text.substr(0, i));
}

}  // namespace

// ---- pieces -------------------------------------------------------------------

std::string backslashes(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); i += cp932::char_bytes(out, i))
    if (out[i] == '/') out[i] = '\\';
  return out;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size(); i += cp932::char_bytes(out, i))
    if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
  return out;
}

std::string join_folder(std::string_view current, std::string_view name) {
  if (current.empty() || (!name.empty() && name[0] == '\\')) return std::string(name);
  if (name.empty()) return std::string(current);
  std::string out(current);
  if (out.back() != '\\') out += '\\';
  return out + std::string(name);
}

std::vector<std::string> list_host_folder(const std::string& host_folder, bool with_folders,
                                          std::string_view extension, bool& truncated) {
  truncated = false;
  std::vector<std::string> names;
  const std::string suffix = "." + lower_ascii(extension);
  std::error_code ec;
  std::filesystem::directory_iterator it(host_folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    auto name = cp932::from_utf8(it->path().filename().string());
    if (!name) continue;  // no engine name could reach it
    std::error_code kind_ec;
    if (it->is_directory(kind_ec)) {
      if (with_folders) names.push_back(*name + "/");
    } else if (extension.empty() || lower_ascii(*name).ends_with(suffix)) {
      names.push_back(*name);
    }
  }
  std::sort(names.begin(), names.end());
  if (names.size() > kMaxListedNames) {
    names.resize(kMaxListedNames);
    truncated = true;
  }
  return names;
}

bool has_registry_root(std::string_view key_path) {
  return std::any_of(std::begin(kRoots), std::end(kRoots), [&](std::string_view r) { return key_path.starts_with(r); });
}

// ---- the commands ---------------------------------------------------------------

void install_system_commands(vm::Vm& vm, SystemUtilityContext& context) {
  vm.bind<&system_utility>(vm::Command::system, context);
  vm.bind<&file_query>(vm::Command::file_query, context);
  vm.bind<&registry_read>(vm::Command::registry_read, context);
}

int system_utility(vm::Vm& vm, SystemUtilityContext& ctx) {
  if (!vm.decode_arguments(vm::Command::system)) return -1;
  const vm::DecodedArguments& a = vm.args();
  const Result result{vm, vm::library::target_of(vm, util_arg::result)};
  // Copies: the handlers below may store into the variables these came from.
  const std::int64_t n1 = a.integer(util_arg::number1), n2 = a.integer(util_arg::number2),
                     n3 = a.integer(util_arg::number3);
  const std::string t1(a.text(util_arg::text1)), t2(a.text(util_arg::text2));
  const auto show = [&](std::string_view text) {
    if (ctx.show_message) ctx.show_message(text);
  };
  switch (a.integer(util_arg::function)) {
    case fn::version: result.integer(kUtilityVersion); break;
    case fn::message: show("= " + t1); break;
    case fn::deleted_10: show("COM:10 Deleted."); break;
    case fn::deleted_30: show("COM:30 Deleted."); break;
    case fn::deleted_31: show("COM:31 Deleted."); break;
    case fn::copy_out: copy_out(ctx, t1, t2); break;
    case fn::write_text: write_text(ctx, t1, t2); break;
    case fn::list_folder: {
      bool truncated = false;
      auto host = readable(ctx, t1);
      std::vector<std::string> names;
      if (host) names = list_host_folder(*host, n1 != 0, t2, truncated);
      replace_list(ctx, std::move(names), truncated);
      break;
    }
    case fn::tokenise: result.integer(tokenise(vm, t1, n1, n2, n3)); break;
    case fn::text_lengths: result.integer(text_lengths(vm, n1, n2)); break;
    case fn::list_pack: {
      std::vector<std::string> names;
      if (ctx.list_pack_names && !ctx.list_pack_names(backslashes(t1), names)) return -1;
      std::sort(names.begin(), names.end());
      const bool truncated = names.size() > kMaxListedNames;
      if (truncated) names.resize(kMaxListedNames);
      replace_list(ctx, std::move(names), truncated);
      break;
    }
    case fn::save_bmp_dialog: save_dialog(ctx, result, t1, false); break;
    case fn::save_png_dialog: save_dialog(ctx, result, t1, true); break;
    case fn::movie_drawing_on: set_switch(ctx, &SystemSwitches::draw_during_movie, true); break;
    case fn::movie_drawing_off: set_switch(ctx, &SystemSwitches::draw_during_movie, false); break;
    case fn::packaged_mode: result.integer(ctx.packaged && ctx.packaged() ? 1 : 0); break;
    case fn::change_folder: change_folder(ctx, t1); break;
    case fn::user_registry_delete: registry_delete(ctx, "HKEY_CURRENT_USER\\", t1, t2, true, true); break;
    case fn::free_space: result.integer(static_cast<std::int64_t>(
                             std::min<std::uint64_t>(free_space(ctx, t1), INT64_MAX))); break;
    case fn::machine_value_delete: registry_delete(ctx, "HKEY_LOCAL_MACHINE\\", t1, t2, true, false); break;
    case fn::machine_key_delete: registry_delete(ctx, "HKEY_LOCAL_MACHINE\\", t1, t2, false, true); break;
    case fn::administrator: result.integer(ctx.is_administrator && ctx.is_administrator() ? 1 : 0); break;
    case fn::remove_log:
      if (ctx.remove_debug_log) ctx.remove_debug_log();
      break;
    case fn::append_log:
      if (ctx.append_debug_log) ctx.append_debug_log(t1);
      break;
    case fn::read_user_value: result.integer(ctx.user_value); break;
    case fn::store_user_value:
      ctx.user_value = static_cast<std::uint8_t>(n1 & 0xFF);
      if (ctx.save_user_value) ctx.save_user_value(ctx.user_value);
      break;
    case fn::direct3d_on: set_switch(ctx, &SystemSwitches::direct3d_presentation, true); break;
    case fn::direct3d_off: set_switch(ctx, &SystemSwitches::direct3d_presentation, false); break;
    case fn::hide_window:
    case fn::show_window:
      if (ctx.set_main_window_visible) {
        ctx.set_main_window_visible(a.integer(util_arg::function) == fn::show_window);
      } else {
        note(ctx, "there is no main window to show or hide");
      }
      break;
    case fn::open_url: open_url(ctx, t1); break;
    case fn::edit_box_create: ctx.edit_box = {true, false, edit_box_text(t1)}; break;
    case fn::edit_box_close: ctx.edit_box = {}; break;
    case fn::edit_box_set:
      if (ctx.edit_box.open) ctx.edit_box.text = edit_box_text(t1);
      break;
    case fn::edit_box_get: result.text(ctx.edit_box.open ? cut(ctx.edit_box.text, kEditBoxReadBytes) : std::string()); break;
    case fn::edit_dialog: edit_dialog(ctx, result, t1); break;
    case fn::edit_dialog_text: result.text(ctx.edit_result_text); break;
    case fn::edit_box_focus: ctx.edit_box.focused = ctx.edit_box.open; break;
    case fn::edit_box_blur: ctx.edit_box.focused = false; break;
    case fn::drag_pause_on: set_switch(ctx, &SystemSwitches::pause_on_drag, true); break;
    case fn::drag_pause_off: set_switch(ctx, &SystemSwitches::pause_on_drag, false); break;
    case fn::hold_timers: hold_timers(vm, ctx); break;
    case fn::release_timers: release_timers(vm, ctx); break;
    case fn::zero: result.integer(0); break;
    case fn::folder_dialog: folder_dialog(ctx, result, t1, t2); break;
    case fn::windows_folder: result.text(""); break;
    default: break;
  }
  return 0;
}

int file_query(vm::Vm& vm, SystemUtilityContext& ctx) {
  if (!vm.decode_arguments(vm::Command::file_query)) return -1;
  const vm::DecodedArguments& a = vm.args();
  // The last name given decides the name and the kind of lookup.
  std::uint8_t by = 0xFF;
  for (std::uint8_t n : {query_arg::folder, query_arg::file, query_arg::image, query_arg::sound})
    if (a.given(n)) by = n;
  if (by == 0xFF) return 0;
  const std::string name = lower_ascii(a.text(by));
  const auto target = vm::library::target_of(vm, query_arg::var);
  if (!target) return 0;
  if (a.given(query_arg::exists)) {
    bool found = false;
    if (by == query_arg::folder) {
      auto host = readable(ctx, name);
      found = host && platform::is_host_folder(*host);
    } else if (ctx.game_file_exists) {
      const int kind = by == query_arg::file ? kAnyClass : by == query_arg::image ? kImageClass : kSoundClass;
      found = ctx.game_file_exists(name, kind);
    }
    vm.store_integer(target->variable, target->element, found ? 1 : 0);
  } else if (a.given(query_arg::size)) {
    std::uint64_t size = 0;
    if (by == query_arg::file) {
      auto host = readable(ctx, name);
      std::error_code ec;
      if (host && std::filesystem::is_regular_file(*host, ec)) size = std::filesystem::file_size(*host, ec);
      if (ec) size = 0;
    }
    vm.store_integer(target->variable, target->element, static_cast<std::int64_t>(std::min<std::uint64_t>(size, INT64_MAX)));
  } else if (a.given(query_arg::program)) {
    // No program is associated with files here: 0 or the empty text.
    vm.store_zero(target->variable, target->element);
  }
  return 0;
}

int registry_read(vm::Vm& vm, SystemUtilityContext& ctx) {
  if (!vm.decode_arguments(vm::Command::registry_read)) return -1;
  const vm::DecodedArguments& a = vm.args();
  const auto target = vm::library::target_of(vm, registry_arg::var);
  if (!target) return 0;
  const std::string key = backslashes(a.text(registry_arg::key));
  if (a.given(registry_arg::key) && !has_registry_root(key)) return 0;
  std::optional<std::string> value;
  if (a.given(registry_arg::key)) {
    auto k = cp932::to_utf8(key);
    auto n = cp932::to_utf8(a.text(registry_arg::value));
    if (k && n) value = ctx.registry.read(*k, *n);
  }
  if (!value) {
    vm.store_zero(target->variable, target->element);
    return 0;
  }
  if (vm::library::type_of(vm, target->variable) != vm::type_text) return 0;
  std::string bytes = cp932::from_utf8_lossy(*value);
  if (auto zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
  vm.store_text(target->variable, target->element, bytes);
  return 0;
}

}  // namespace kivra::system
