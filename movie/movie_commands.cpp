#include "movie/movie_commands.h"

#include "graphics/commands/update_rules.h"
#include "resources/name_resolution.h"
#include "vm/core/vm.h"

namespace kivra::movie {

void MovieContext::set_window_playing(bool playing) {
  const bool changed = window.playing != playing;
  window.playing = playing;
  if (changed && window_playing_changed) window_playing_changed(playing);
}

void MovieContext::window_movie_ended() {
  if (player) player->stop();
  set_window_playing(false);
}

void MovieContext::step_layer_movie() {
  if (layer_movie && !layer_movie->step(now(), tree)) release_layer_movie();
}

void MovieContext::release_layer_movie() {
  if (layer_movie && log) log("layer movie released");
  layer_movie.reset();
}

void MovieContext::close() {
  if (player) player->stop();
  set_window_playing(false);
  release_layer_movie();
}

namespace {

using vm::Command;

std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// An argument with its assignment operator applied to a stored value.
void apply(const vm::DecodedArguments& a, std::uint8_t n, std::int32_t& field) {
  if (!a.given(n)) return;
  const compiled::ArgumentRecord* r = a.record(n);
  field = low32(graphics::apply_update(graphics::UpdateRule::plain, r ? r->op : 0, field, a.integer(n)));
}

std::pair<int, int> game_size(const MovieContext& ctx) {
  if (ctx.game_size) return ctx.game_size();
  const graphics::LayerRecord* root = graphics::layer_of(ctx.tree.root());
  return root ? std::pair<int, int>{root->width, root->height} : std::pair<int, int>{0, 0};
}

int file_kind_of(const MovieContext& ctx, std::string_view name) {
  const std::optional<std::string> prepared = prepare_game_name(name);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (prepared && ctx.first_bytes) bytes = ctx.first_bytes(*prepared);
  if (!bytes) return file_kind(nullptr);
  const std::span<const std::uint8_t> view(*bytes);
  return file_kind(&view);
}

// The integer result write of the queries: the variable the argument named.
int write_result(vm::Vm& vm, std::uint8_t argument, std::int64_t value) {
  const vm::LastAccess* access = vm.args().access(argument);
  if (!access || !access->valid) return 0;
  return vm.store_integer(access->variable, access->element, value) ? 0 : -1;
}

void show_error_box(MovieContext& ctx, int code) {
  if (ctx.message_box) ctx.message_box("ムービー再生エラー (Error No." + std::to_string(code) + ")");
}

int start_window_movie(vm::Vm& vm, MovieContext& ctx) {
  if (ctx.window.file.empty()) {
    ctx.set_window_playing(false);
    vm.reporter().error(msg_no_movie_file, false, {});
    return -1;
  }
  const std::optional<std::string> path = ctx.window_file ? ctx.window_file(ctx.window.file) : std::nullopt;
  const int code = !ctx.player ? -2 : !path ? -100 : ctx.player->start(*path, volume_attenuation(ctx.window.volume));
  if (code < 0) {
    ctx.set_window_playing(false);
    show_error_box(ctx, code);
    return -1;
  }
  ctx.set_window_playing(true);
  return 0;
}

int movie(vm::Vm& vm, MovieContext& ctx) {
  namespace ids = vm::args::movie;
  if (!vm.decode_arguments(Command::movie)) return -1;
  const vm::DecodedArguments& a = vm.args();
  WindowMovieState& w = ctx.window;
  apply(a, ids::x, w.rect.x);
  apply(a, ids::y, w.rect.y);
  apply(a, ids::width, w.rect.width);
  apply(a, ids::height, w.rect.height);
  if (a.given(ids::file)) {
    if (!a.given(ids::x)) w.rect.x = 0;
    if (!a.given(ids::y)) w.rect.y = 0;
    const auto [gw, gh] = game_size(ctx);
    if (!a.given(ids::width)) w.rect.width = gw;
    if (!a.given(ids::height)) w.rect.height = gh;
    // A name too long to be a game file is refused like a missing one.
    const std::optional<std::string> name = prepare_game_name(a.text(ids::file));
    if (!name || !ctx.window_file || !ctx.window_file(*name)) return 0;
    w.file = *name;
    ctx.set_window_playing(false);
  }
  if (a.given(ids::volume)) {
    w.volume = low32(a.integer(ids::volume));
    if (w.playing && ctx.player) ctx.player->set_attenuation(volume_attenuation(w.volume));
  }
  if (a.given(ids::play)) {
    const std::int64_t play = a.integer(ids::play);
    if (play == 0) {
      if (ctx.player) ctx.player->stop();
      ctx.set_window_playing(false);
    } else if (play == 1) {
      return start_window_movie(vm, ctx);
    }
  }
  return 0;
}

int movie_stop(vm::Vm& vm, MovieContext& ctx) {
  if (!vm.decode_arguments(Command::movie_stop)) return -1;
  if (ctx.player) ctx.player->stop();
  ctx.window.file.clear();
  ctx.set_window_playing(false);
  ctx.window.volume = 256;
  return 0;
}

int movie_query(vm::Vm& vm, MovieContext& ctx) {
  namespace ids = vm::args::movie_query;
  if (!vm.decode_arguments(Command::movie_query)) return -1;
  const vm::DecodedArguments& a = vm.args();
  const WindowMovieState& w = ctx.window;
  if (a.given(ids::playing)) return write_result(vm, ids::var, w.playing ? 1 : 0);
  if (a.given(ids::x)) return write_result(vm, ids::var, w.rect.x);
  if (a.given(ids::y)) return write_result(vm, ids::var, w.rect.y);
  if (a.given(ids::width)) return write_result(vm, ids::var, w.rect.width);
  if (a.given(ids::height)) return write_result(vm, ids::var, w.rect.height);
  if (a.given(ids::volume)) return write_result(vm, ids::var, w.volume);
  if (a.given(ids::kind_of)) return write_result(vm, ids::var, file_kind_of(ctx, a.text(ids::kind_of)));
  return 0;
}

int layer_movie(vm::Vm& vm, MovieContext& ctx) {
  namespace ids = vm::args::layer_movie;
  if (!vm.decode_arguments(Command::layer_movie)) return -1;
  const vm::DecodedArguments& a = vm.args();
  if (!a.given(ids::name)) return 0;
  std::optional<std::int64_t> number;
  if (a.given(ids::number)) number = a.integer(ids::number);
  const std::string_view path = ctx.layer_path ? ctx.layer_path() : std::string_view("W0");
  const graphics::ResolvedLayerName resolved = ctx.tree.resolve(a.text(ids::name), number, path);
  if (!resolved.ok) return -1;
  trees::Node* node = resolved.is_set ? nullptr : ctx.tree.find(resolved.path, trees::Kind::leaf);
  LayerHandle target = node ? LayerHandle::of(*node, resolved.path) : LayerHandle();
  if (!node || !target.find(ctx.tree)) {
    vm.error(msg_no_such_layer, {vm.command_name(Command::layer_movie), resolved.path});
    return -1;
  }
  WindowMovieState& w = ctx.window;
  apply(a, ids::width, w.rect.width);
  apply(a, ids::height, w.rect.height);
  if (!a.given(ids::file)) return 0;
  const auto [gw, gh] = game_size(ctx);
  if (!a.given(ids::width)) w.rect.width = gw;
  if (!a.given(ids::height)) w.rect.height = gh;
  const std::optional<std::string> name = prepare_game_name(a.text(ids::file));
  if (!name) return 0;
  std::optional<std::vector<std::uint8_t>> bytes = ctx.read_file ? ctx.read_file(*name) : std::nullopt;
  if (!bytes) return 0;
  ctx.release_layer_movie();
  std::string error;
  std::unique_ptr<LayerMovie> m = LayerMovie::open(*bytes, error);
  if (!m) {
    if (ctx.log) ctx.log("layer movie " + *name + " not started: " + error);
    return 0;
  }
  if (ctx.log)
    ctx.log("layer movie " + *name + ": " + std::to_string(m->reader().width()) + "x" +
            std::to_string(m->reader().height()) + ", " + std::to_string(m->reader().frame_count()) + " frames");
  // Playing only once the start succeeded; frame 0 is shown at once.
  ctx.layer_movie = std::move(m);
  ctx.layer_movie->play(std::move(target), ctx.now(), ctx.tree);
  return 0;
}

int layer_movie_stop(vm::Vm& vm, MovieContext& ctx) {
  if (!vm.decode_arguments(Command::layer_movie_stop)) return -1;
  ctx.release_layer_movie();
  return 0;
}

int layer_movie_query(vm::Vm& vm, MovieContext& ctx) {
  namespace ids = vm::args::layer_movie_query;
  if (!vm.decode_arguments(Command::layer_movie_query)) return -1;
  const vm::DecodedArguments& a = vm.args();
  // Argument 0 reads the window movie's flag and 2 the stored height, as
  // scripts have always seen them; layer movies make no sound, so their
  // sample position is 0.
  if (a.given(ids::playing)) return write_result(vm, ids::var, ctx.window.playing ? 1 : 0);
  if (a.given(ids::sample)) return write_result(vm, ids::var, 0);
  if (a.given(ids::height)) return write_result(vm, ids::var, ctx.window.rect.height);
  if (a.given(ids::volume)) return write_result(vm, ids::var, ctx.window.volume);
  if (a.given(ids::kind_of)) return write_result(vm, ids::var, file_kind_of(ctx, a.text(ids::kind_of)));
  return 0;
}

int evaluate_arguments(vm::Vm& vm) { return vm.decode_arguments() ? 0 : -1; }

}  // namespace

void install_movie_commands(vm::Vm& vm, MovieContext& context) {
  vm.bind<&movie>(Command::movie, context);
  vm.bind<&movie_stop>(Command::movie_stop, context);
  vm.bind<&movie_query>(Command::movie_query, context);
  vm.bind<&layer_movie>(Command::layer_movie, context);
  vm.bind<&layer_movie_stop>(Command::layer_movie_stop, context);
  vm.bind<&layer_movie_query>(Command::layer_movie_query, context);
  vm.bind(Command::eval76, evaluate_arguments);
}

}  // namespace kivra::movie
