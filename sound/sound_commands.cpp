#include "sound/sound_commands.h"

#include "vm/core/vm.h"
#include "vm/library/argument_access.h"
#include "base/trees/tree_ops.h"

namespace kivra::sound {
namespace {

constexpr vm::Command slot_object = vm::Command::sound, slot_delete = vm::Command::sound_delete,
                      slot_info = vm::Command::sound_info;

bool on(SoundContext& ctx) { return !ctx.sound_on || ctx.sound_on(); }
std::string_view base(SoundContext& ctx) { return ctx.base_path ? ctx.base_path() : "S0"; }

bool ends_with(std::string_view s, std::string_view tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  return true;
}

struct Addressed {
  bool ok = false;
  trees::ResolvedPath path;
  trees::Node* node = nullptr;
};

// Argument 0 against the sound base path; looked up under the tree lock.
Addressed address(vm::Vm& vm, SoundContext& ctx) {
  Addressed a;
  a.path = trees::resolve_path(vm.args().text(0), base(ctx), false, vm.reporter());
  if (a.path.result == trees::PathResult::error) return a;
  a.ok = true;
  std::lock_guard t(ctx.system.tree_lock());
  const trees::Kind kind = a.path.result == trees::PathResult::group ? trees::Kind::group : trees::Kind::leaf;
  a.node = trees::find(ctx.system.root(), a.path.path, kind);
  return a;
}

class ObjectCommand {
public:
  ObjectCommand(vm::Vm& vm, SoundContext& ctx) : vm_(vm), ctx_(ctx), a_(vm.args()) {}

  int run() {
    // 1. The node.
    Addressed at = address(vm_, ctx_);
    if (!at.ok) return -1;
    const bool group = at.path.result == trees::PathResult::group, file = a_.given(2);
    if (group && file) {
      vm_.error(msg_group_with_file, {});
      return -1;
    }
    node_ = at.node;
    if (!node_) {
      if (!group && !file) return 0;
      std::lock_guard t(ctx_.system.tree_lock());
      node_ = trees::create(ctx_.system.root(), at.path.path, group ? trees::Kind::group : trees::Kind::leaf, 0,
                            vm_.reporter());
      if (!node_) return -1;
      node_->set_record(std::make_unique<SoundRecord>());
    }
    // 2. The file.
    if (file) {
      const int r = load();
      if (r != 0) return r > 0 ? 0 : -1;
    }
    // 3. The switch; the volume is applied again with it.
    if (a_.given(1)) {
      std::int32_t volume;
      {
        std::lock_guard t(ctx_.system.tree_lock());
        SoundRecord* r = sound_of(*node_);
        r->switch_value = static_cast<std::uint8_t>(a_.integer(1));
        volume = r->volume;
      }
      post(Code::set_volume, volume);
    }
    // 4-5. Points, play count, pan, speed.
    const std::pair<std::uint8_t, Code> steps[] = {{6, Code::set_start},  {7, Code::set_loop},
                                                   {8, Code::set_end},    {9, Code::set_play_limit},
                                                   {11, Code::set_pan},   {12, Code::set_speed},
                                                   {13, Code::nothing}};
    for (auto [arg, code] : steps)
      if (a_.given(arg)) post(code, a_.integer(arg));
    // 6. The volume: a fade target when a play follows.
    if (a_.given(10)) post(a_.given(3) ? Code::set_target : Code::set_volume, a_.integer(10));
    // 7. Play or fade out.
    if (a_.given(3)) {
      if (a_.integer(3) == 1)
        ctx_.system.wait(post(Code::play, a_.integer(5)));
      else
        post(Code::fade_out, a_.integer(5));
    }
    // 8. Pause or resume.
    if (a_.given(4)) ctx_.system.wait(post(Code::pause, a_.integer(4) == 1 ? 1 : 0));
    return 0;
  }

private:
  std::uint64_t post(Code code, std::int64_t value) {
    Command c;
    c.node = node_;
    c.code = code;
    c.value = value;
    return ctx_.system.post(std::move(c));
  }

  // 0 loaded (or refused with a log line), 1 nothing to load, -1 reported.
  int load() {
    std::string name;
    if (!vm::library::text_argument(vm_, 2, name)) return -1;
    SoundFile f = ctx_.read_file ? ctx_.read_file(name) : SoundFile{};
    if (f.found < 0) return -1;
    if (f.found > 0) return 1;
    const bool ogg = ends_with(f.name, ".ogg");
    if (!ogg && !ends_with(f.name, ".wav")) {
      vm_.error(msg_not_a_sound, {vm_.command_name(slot_object), name});
      return -1;
    }
    bool loaded;
    {
      std::lock_guard t(ctx_.system.tree_lock());
      loaded = sound_of(*node_)->format > 0;
    }
    if (loaded) ctx_.system.wait(post(Code::release, 0));
    // Read and opened here; the sound thread only takes the decoder.
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(f.bytes));
    SoundOpen open = open_sound(bytes, ogg ? format_ogg : format_wav);
    if (!open.decoder) {
      if (ctx_.log) ctx_.log("sound: " + f.name + ": refused: " + open.reason);
      return 0;
    }
    Command c;
    c.node = node_;
    c.code = Code::load;
    c.text = f.name;
    c.bytes = std::move(bytes);
    c.decoder = std::move(open.decoder);
    ctx_.system.post_and_wait(std::move(c));
    return 0;
  }

  vm::Vm& vm_;
  SoundContext& ctx_;
  const vm::DecodedArguments& a_;
  trees::Node* node_ = nullptr;
};

void collect(trees::Node& node, std::vector<trees::Node*>& out) {
  if (sound_of(node)) out.push_back(&node);
  for (trees::Node* c = node.first_child(); c; c = c->next()) collect(*c, out);
}

}  // namespace

int sound_object(vm::Vm& vm, SoundContext& ctx) {
  if (!vm.decode_arguments(slot_object)) return -1;
  if (!on(ctx)) return 0;
  return ObjectCommand(vm, ctx).run();
}

int sound_delete(vm::Vm& vm, SoundContext& ctx) {
  if (!vm.decode_arguments(slot_delete)) return -1;
  if (!on(ctx)) return 0;
  Addressed at = address(vm, ctx);
  if (!at.ok) return -1;
  if (!at.node) return 0;
  std::vector<trees::Node*> objects;
  {
    std::lock_guard t(ctx.system.tree_lock());
    collect(*at.node, objects);
  }
  // Every object stops before any node goes.
  std::uint64_t last = 0;
  for (trees::Node* n : objects) {
    Command c;
    c.node = n;
    c.code = Code::release;
    last = ctx.system.post(std::move(c));
  }
  ctx.system.wait(last);
  std::lock_guard t(ctx.system.tree_lock());
  if (at.node == &ctx.system.base()) {
    // The base stays (it carries the silent sound); its children go.
    while (trees::Node* c = at.node->first_child()) trees::unlink(*c);
  } else {
    trees::unlink(*at.node);
  }
  return 0;
}

int sound_information(vm::Vm& vm, SoundContext& ctx) {
  if (!vm.decode_arguments(slot_info)) return -1;
  if (!on(ctx)) return 0;
  const std::optional<vm::library::Target> dest = vm::library::target_of(vm, 23);
  if (!dest) return 0;
  Addressed at = address(vm, ctx);
  if (!at.ok) return -1;
  if (!at.node || !sound_of(*at.node)) return vm.store_zero(dest->variable, dest->element) ? 0 : -1;
  const vm::DecodedArguments& a = vm.args();
  // Values are taken under the lock, stored after it.
  struct Value {
    bool text = false;
    std::int64_t number = 0;
    std::string string;
  };
  std::vector<Value> values;
  {
    std::lock_guard t(ctx.system.tree_lock());
    const SoundRecord& r = *sound_of(*at.node);
    Mixer& mixer = ctx.system.mixer();
    auto level = [&](int channel) -> std::int64_t { return r.voice ? mixer.level(*r.voice, channel) : -1; };
    auto value_of = [&](std::uint8_t n) -> Value {
      switch (n) {
        case 1: return {false, r.format > 0 ? 1 : 0, {}};
        case 2: return {false, r.switch_value, {}};
        case 3: return {false, r.is_playing() ? 1 : 0, {}};
        case 4: return {false, r.paused ? 1 : 0, {}};
        case 5: return {false, r.volume, {}};
        case 6: return {false, r.pan, {}};
        case 7: return {false, r.speed, {}};
        case 8: return {true, 0, r.file_name};
        case 9: return {false, r.format, {}};
        case 10: return {false, r.start_point, {}};
        case 11: return {false, r.loop_point, {}};
        case 12: return {false, r.end_point, {}};
        case 13: return {false, r.play_limit, {}};
        case 14: return {false, r.plays_done, {}};
        case 15: return {false, ms_for_bytes(r.pcm, r.position), {}};
        case 16: return {false, r.length_ms, {}};
        case 17: return {false, r.pcm.channels, {}};
        case 18: return {false, r.pcm.bits, {}};
        case 19: return {false, r.pcm.rate, {}};
        case 20: return {false, level(0), {}};
        case 21: return {false, level(1), {}};
        default: return {false, static_cast<std::int64_t>(r.kind), {}};
      }
    };
    bool selected = false;
    for (std::uint8_t n = 1; n <= 7 && !selected; ++n)
      if (a.given(n)) {
        values.push_back(value_of(n));
        selected = true;
      }
    if (!selected)
      for (std::uint8_t n : {9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22})
        if (a.given(n)) values.push_back(value_of(n));
  }
  for (const Value& v : values) {
    const bool ok = v.text ? vm.store_text(dest->variable, dest->element, v.string)
                           : vm.store_integer(dest->variable, dest->element, v.number);
    if (!ok) return -1;
  }
  return 0;
}

void install_sound_commands(vm::Vm& vm, SoundContext& ctx) {
  vm.bind<&sound_object>(slot_object, ctx);
  vm.bind<&sound_delete>(slot_delete, ctx);
  vm.bind<&sound_information>(slot_info, ctx);
  vm.bind(vm::Command::eval88, [](vm::Vm& v) { return v.decode_arguments() ? 0 : -1; });
}

}  // namespace kivra::sound
