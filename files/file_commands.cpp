#include "files/file_commands.h"

#include "base/cp932.h"
#include "graphics/writers/image_saver.h"
#include "graphics/writers/save_rules.h"
#include "resources/game_names.h"

namespace kivra::files {
namespace {

using writers::SaveStatus;

std::optional<std::int64_t> optional_integer(const vm::DecodedArguments& a, std::uint8_t n) {
  if (!a.given(n)) return std::nullopt;
  return a.integer(n);
}

void note(FileCommandContext& ctx, std::string_view what, std::string_view cp932_name) {
  if (ctx.log) ctx.log(std::string(what) + ": " + cp932::to_utf8_lossy(cp932_name));
}

int refused(FileCommandContext& ctx, std::string_view step, std::string_view cp932_name) {
  note(ctx, std::string(step) + " refused outside the game's folders", cp932_name);
  return -1;
}

void deliver(vm::Vm& vm, FileCommandContext& ctx, const SaveStatus& status, std::string_view name) {
  switch (status.kind) {
    case SaveStatus::Kind::ok: break;
    case SaveStatus::Kind::box:
      if (ctx.show_message) ctx.show_message(status.text);
      break;
    case SaveStatus::Kind::report: vm.reporter().error_plain(status.number, true, {}); break;
    case SaveStatus::Kind::quiet: note(ctx, "save failed (" + status.text + ")", name); break;
  }
}

void preload_step(const vm::DecodedArguments& a, FileCommandContext& ctx, const std::string& path) {
  if (!a.given(file_arg::path) || !a.given(file_arg::preload)) return;
  const std::int64_t v = a.integer(file_arg::preload);
  if (v == 0 || !ctx.preload_enabled || !ctx.preload_enabled() || !ctx.request_preload) return;
  if (v < 1 || v > kPreloadCategories) {
    note(ctx, "preload category " + std::to_string(v) + " ignored", path);
    return;
  }
  ctx.request_preload(static_cast<int>(v - 1), path);
}

// 0 saved, -1 failed (reported, shown or logged).
int save_step(vm::Vm& vm, const vm::DecodedArguments& a, FileCommandContext& ctx,
              writers::SaveFormat format, std::string& path) {
  if (!ctx.find_layer) {
    note(ctx, "no layers to save from", path);
    return -1;
  }
  LayerImage layer = ctx.find_layer(a.text(file_arg::layer), optional_integer(a, file_arg::layer_number));
  if (layer.found == LayerImage::Found::path_error) return -1;
  if (layer.found == LayerImage::Found::missing) {
    vm.error(kMsgLayerNotFound, {vm.command_name(vm::Command::file_command), layer.path});
    return -1;
  }
  const int quality = writers::quality_for(format, optional_integer(a, file_arg::quality));
  writers::append_extension(path, format);
  if (!layer.image.usable()) {
    note(ctx, "the layer holds no pixels to save", path);
    return -1;
  }
  auto host = ctx.folders.writable_path(path);
  if (!host) return refused(ctx, "save", path);
  SaveStatus status = writers::save_image(format, layer.image, quality, *host, path);
  deliver(vm, ctx, status, path);
  return status.ok() ? 0 : -1;
}

// Each level of the folder text in turn: "a\b\c\" makes a, a\b, a\b\c.
// Levels that exist already are passed over wherever they are, so an
// absolute path into the save folder climbs down from "/" to it.
int create_folder_step(FileCommandContext& ctx, const std::string& folder) {
  for (std::size_t i = 0; i < folder.size();) {
    const std::size_t n = cp932::char_bytes(folder, i);
    if (n == 1 && folder[i] == '\\' && i > 0) {
      const std::string level = folder.substr(0, i);
      auto existing = ctx.folders.host_path(level);
      if (!existing || !platform::is_host_folder(*existing)) {
        auto host = ctx.folders.writable_path(level);
        if (!host) return refused(ctx, "folder creation", level);
        platform::make_host_folder(*host);
      }
    }
    i += n;
  }
  return 0;
}

int copy_step(FileCommandContext& ctx, const std::string& path, const std::string& destination) {
  auto from = ctx.folders.host_path(path);
  auto to = ctx.folders.writable_path(destination);
  if (!to) return refused(ctx, "copy", destination);
  if (from) platform::copy_host_file(*from, *to);
  return 0;
}

int delete_step(const vm::DecodedArguments& a, FileCommandContext& ctx, const std::string& path,
                const std::string& folder) {
  if (a.given(file_arg::path)) {
    auto host = ctx.folders.writable_path(path);
    if (!host) return refused(ctx, "delete", path);
    platform::remove_host_file(*host);
  }
  if (a.given(file_arg::folder)) {
    auto host = ctx.folders.writable_path(folder);
    if (!host) return refused(ctx, "folder removal", folder);
    platform::remove_empty_host_folder(*host);
  }
  return 0;
}

void shell_step(FileCommandContext& ctx, const std::string& path, std::string_view parameters,
                bool wait) {
  if (!ctx.launcher || path.empty()) return;
  auto plan = plan_launch(path, parameters, ctx.folders, ctx.document_opener);
  if (!plan) {
    note(ctx, "nothing to open for", path);
    return;
  }
  auto pid = ctx.launcher->start(*plan);
  if (!pid) {
    note(ctx, "could not start", path);
    return;
  }
  if (wait) ctx.launcher->wait(*pid);
}

}  // namespace

void install_file_commands(vm::Vm& vm, FileCommandContext& context) {
  vm.bind<&file_command>(vm::Command::file_command, context);
}

int file_command(vm::Vm& vm, FileCommandContext& ctx) {
  if (!vm.decode_arguments(vm::Command::file_command)) return -1;
  const vm::DecodedArguments& a = vm.args();
  // The command's own copies: the script's texts stay as they are.
  std::string path = normalise_name(a.text(file_arg::path));
  const std::string destination = normalise_name(a.text(file_arg::destination));
  const std::string folder = writers::with_trailing_separator(normalise_name(a.text(file_arg::folder)));
  const std::string_view parameters = a.text(file_arg::parameters);
  const writers::SaveFormat format = writers::choose_format(
      {optional_integer(a, file_arg::bmp), optional_integer(a, file_arg::png),
       optional_integer(a, file_arg::jpeg), optional_integer(a, file_arg::webp)});

  preload_step(a, ctx, path);
  if (a.given(file_arg::layer) && a.given(file_arg::path) &&
      save_step(vm, a, ctx, format, path) != 0)
    return -1;
  if (a.given(file_arg::create_folder) && a.given(file_arg::folder) &&
      create_folder_step(ctx, folder) != 0)
    return -1;
  if (a.given(file_arg::copy) && a.given(file_arg::path) && a.given(file_arg::destination) &&
      copy_step(ctx, path, destination) != 0)
    return -1;
  if (a.given(file_arg::remove) && delete_step(a, ctx, path, folder) != 0) return -1;
  if (a.given(file_arg::open)) {
    shell_step(ctx, path, parameters, false);
  } else if (a.given(file_arg::run_and_wait)) {
    shell_step(ctx, path, parameters, true);
  }
  return 0;
}

}  // namespace kivra::files
