#pragma once
// The file command (file_command): save a layer's picture as BMP, PNG,
// JPEG or WebP, create a folder path, copy, delete, open a document or URL,
// run a program (and wait for it), and queue an image for preloading. The steps
// run in that order: preload, save, create folder, copy, delete, open/run.
//
// Path texts are normalised on the command's own copy (lower case, "\"
// separators); the save's extension is appended to that copy, so later
// steps see the saved name. Writes, copy destinations, deletes and folder
// changes stay inside the folders the context allows; a refused step is
// logged and ends the command with failure, as a failed save does. What
// the command needs from the engine comes through the context; every
// service may stay empty (its step then does nothing).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "files/shell_launch.h"
#include "base/image_view.h"
#include "platform/confined_folders.h"
#include "vm/core/vm.h"

namespace kivra::files {

inline constexpr int kMsgLayerNotFound = 101250;  // command name, resolved layer path
// Preload categories the scripts number 1..4.
inline constexpr std::int64_t kPreloadCategories = 4;

// Argument numbers of the file command, by the names its steps use.
namespace file_arg {
namespace ids = vm::args::file_command;
inline constexpr std::uint8_t path = ids::path, destination = ids::destination, folder = ids::folder,
                              create_folder = ids::make_folder, copy = ids::copy, remove = ids::delete_,
                              open = ids::open, run_and_wait = ids::run_wait, parameters = ids::parameters,
                              quality = ids::quality, layer = ids::layer, layer_number = ids::layer_number,
                              bmp = ids::bmp, png = ids::png, jpeg = ids::jpeg, webp = ids::webp,
                              preload = ids::preload;
}  // namespace file_arg

// A layer found for saving: its resolved path and its drawn pixels.
struct LayerImage {
  enum class Found : std::uint8_t { yes, missing, path_error };
  Found found = Found::missing;
  std::string path;          // the resolved layer path (for the report)
  ImageView image;  // valid while the command runs
};

struct FileCommandContext {
  explicit FileCommandContext(platform::ConfinedFolders& f) : folders(f) {}
  FileCommandContext(const FileCommandContext&) = delete;
  FileCommandContext& operator=(const FileCommandContext&) = delete;

  platform::ConfinedFolders& folders;
  // Resolves a layer name (with its number) against the scripts' current
  // layer path; a path error is reported by the resolver itself.
  std::function<LayerImage(std::string_view name, std::optional<std::int64_t> number)> find_layer;
  // A message box with the system's caption; the text is code page 932.
  std::function<void(std::string_view cp932_text)> show_message;
  // Whether the user settings let scripts queue preloads.
  std::function<bool()> preload_enabled;
  // Queues a preload of a normalised name into category 0..3; false when dropped.
  std::function<bool(int category, std::string_view name)> request_preload;
  ProgramLauncher* launcher = nullptr;
  // Refused steps and quiet failures, for the engine's log (one line each,
  // without a prefix of its own).
  std::function<void(std::string_view)> log;
  std::string document_opener = std::string(kDefaultDocumentOpener);
};

// Binds the file command with its context, which must outlive the Vm's
// use of the command.
void install_file_commands(vm::Vm& vm, FileCommandContext& context);

int file_command(vm::Vm& vm, FileCommandContext& ctx);

}  // namespace kivra::files
