#pragma once
// Three commands that let scripts reach outside the engine:
// - the system utility command (slot 116): argument "function" picks one of
//   its functions: engine switches, the debug log, the user value, folder
//   and pack listings, copying game files out, text files, the tokeniser,
//   text lengths, disk space, the administrator query, the timer hold, a
//   logical current folder, registry clean-up, opening a URL or document,
//   dialogs and the one-line edit box;
// - the file query (slot 21): whether a folder or game file exists, a loose
//   file's size, the associated program (always none here);
// - the registry reader (slot 78), over the RegistryStore.
//
// The process's current folder never changes: relative names resolve
// against the context's logical current folder. Writes go only where the
// confined folders allow; writes through variable references the script
// hands over are checked (variable, type, both ends of the array); a URL
// or document is opened with one argument and never through a shell.
// What comes from the engine arrives through the context; every service
// may stay empty (its function then does nothing, or stores 0 or "").
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/confined_folders.h"
#include "platform/process.h"
#include "system/registry_store.h"
#include "vm/core/vm.h"

namespace kivra::system {

// Function numbers scripts pass as argument "function".
namespace fn {
inline constexpr std::int64_t version = 1, message = 2, deleted_10 = 10, copy_out = 12, write_text = 15,
                              list_folder = 21, tokenise = 22, text_lengths = 23, list_pack = 24,
                              save_bmp_dialog = 25, save_png_dialog = 26, movie_drawing_on = 27,
                              movie_drawing_off = 28, packaged_mode = 29, deleted_30 = 30, deleted_31 = 31,
                              change_folder = 32, user_registry_delete = 33, free_space = 34,
                              machine_value_delete = 36, machine_key_delete = 37, administrator = 38,
                              remove_log = 51, append_log = 52, read_user_value = 56, store_user_value = 57,
                              direct3d_on = 80, direct3d_off = 81, hide_window = 100, show_window = 110,
                              open_url = 120, edit_box_create = 10102, edit_box_close = 10103,
                              edit_box_set = 10104, edit_box_get = 10105, edit_dialog = 10201,
                              edit_dialog_text = 10205, edit_box_focus = 20005, edit_box_blur = 20006,
                              drag_pause_on = 20011, drag_pause_off = 20012, hold_timers = 20013,
                              release_timers = 20014, zero = 20021, folder_dialog = 21000,
                              windows_folder = 21031;
}  // namespace fn

inline constexpr std::int64_t kUtilityVersion = 502;
inline constexpr std::size_t kMaxListedNames = 8192;
inline constexpr std::size_t kFileNameEntryBytes = 521;  // with its terminating zero
inline constexpr std::size_t kEditBoxCharacters = 256;
inline constexpr std::size_t kEditBoxReadBytes = 260;
inline constexpr std::size_t kEditResultBytes = 4095;
inline constexpr std::string_view kDefaultOpener = "xdg-open";

// The engine-wide switches the command sets; other parts read them.
struct SystemSwitches {
  bool draw_during_movie = false;
  bool direct3d_presentation = false;
  bool pause_on_drag = false;
};

struct DialogRequest {
  enum class Kind : std::uint8_t { save_file, folder, edit_text };
  Kind kind = Kind::save_file;
  std::string title;    // code page 932
  std::string initial;  // file name, folder or text (code page 932)
  std::string filter;   // save_file: "PNG File(*.png)"
  std::string pattern;  // save_file: "*.png"
};

struct SystemUtilityContext {
  SystemUtilityContext(platform::ConfinedFolders& f, RegistryStore& r) : folders(f), registry(r) {}
  SystemUtilityContext(const SystemUtilityContext&) = delete;
  SystemUtilityContext& operator=(const SystemUtilityContext&) = delete;

  // ---- services -------------------------------------------------------------
  platform::ConfinedFolders& folders;
  RegistryStore& registry;
  platform::Process* process = nullptr;  // opening URLs and documents
  std::string opener = std::string(kDefaultOpener);
  // A plain box with an empty caption (code page 932).
  std::function<void(std::string_view)> show_message;
  // Refusals and quiet failures, one line each (UTF-8).
  std::function<void(std::string_view)> log;
  // A game file through the loader, with its error reports; nullopt when it failed.
  std::function<std::optional<std::vector<std::uint8_t>>(std::string_view name)> load_game_file;
  // Whether a game file resolves (kind class of the loader's resolver), without reports.
  std::function<bool(std::string_view name, int kind_class)> game_file_exists;
  // Pack entry names that the prefix selects; false when a pack cannot be read.
  std::function<bool(std::string_view prefix, std::vector<std::string>& names)> list_pack_names;
  // Replaces the file-name list scripts read (the dropped files' list).
  std::function<void(std::vector<std::string> names)> replace_file_names;
  std::function<void()> remove_debug_log;
  std::function<void(std::string_view cp932_text)> append_debug_log;
  // Stores the user value (0-3) into the settings file; false when refused.
  std::function<bool(int value)> save_user_value;
  std::function<bool()> packaged;
  // Bytes free for the user on the file system of a host path (its nearest existing folder).
  std::function<std::optional<std::uint64_t>(const std::string& host_path)> free_bytes;
  std::function<bool()> is_administrator;
  // Hides (false) or shows (true) the main window; empty: noted and nothing done.
  std::function<void(bool visible)> set_main_window_visible;
  // Told after every change of `switches`, for the parts of the engine that
  // follow them (drawing during a window movie).
  std::function<void(const SystemSwitches&)> switches_changed;
  // A dialog's answer (code page 932); nullopt when cancelled. Unset: no dialogs here.
  std::function<std::optional<std::string>(const DialogRequest&)> dialog;

  // ---- state ----------------------------------------------------------------
  SystemSwitches switches;
  std::uint8_t user_value = 0;
  // Relative names resolve against this (code page 932, "\" separators);
  // empty: the game folder.
  std::string current_folder;
  struct TimerHold {
    bool on = false;
    std::uint32_t since = 0;
    std::array<std::uint32_t, 4> bases{};  // the time bases when the hold began
  } hold;
  struct EditBox {
    bool open = false;
    bool focused = false;
    std::string text;
  } edit_box;
  std::uint8_t edit_result = 0;
  std::string edit_result_text;
};

// Binds the three commands with their context, which must outlive the Vm's use.
void install_system_commands(vm::Vm& vm, SystemUtilityContext& context);

int system_utility(vm::Vm& vm, SystemUtilityContext& ctx);
int file_query(vm::Vm& vm, SystemUtilityContext& ctx);
int registry_read(vm::Vm& vm, SystemUtilityContext& ctx);

// Pieces exposed for tests.
// "/" becomes "\" outside double-byte characters.
std::string backslashes(std::string_view cp932_text);
// ASCII letters lower-cased outside double-byte characters.
std::string lower_ascii(std::string_view cp932_text);
// A name against the logical current folder: absolute names ("\...") stay.
std::string join_folder(std::string_view current, std::string_view name);
// The names a folder listing takes, sorted and capped at kMaxListedNames:
// folders (with "/" appended) when `with_folders`, files whose name ends in
// "." + extension ignoring case (every file when it is empty). `truncated`
// says whether the cap cut the list.
std::vector<std::string> list_host_folder(const std::string& host_folder, bool with_folders,
                                          std::string_view cp932_extension, bool& truncated);
// The registry root a key path starts with ("HKEY_CURRENT_USER\..."), compared exactly.
bool has_registry_root(std::string_view key_path);

}  // namespace kivra::system
