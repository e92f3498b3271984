/*
 * Fills an entry table with lambdas that append a line to calls and keep the state a test
 * inspects. The object's own address travels as the context, and each lambda casts it back to
 * reach that state. A successful load puts a new number into live_players and a release takes it
 * out, so whatever remains at the end was never released.
 */
#include "graphics/emote/recording_entries.h"

#include <sstream>

namespace kivra::emote {

namespace {

// The cast is unchecked: the context must be the pointer that the constructor stored in the table.
RecordingEntries& self(void* context) { return *static_cast<RecordingEntries*>(context); }

std::string handle(PlayerHandle p) { return "#" + std::to_string(p.value); }

template <class... Parts>
void note(void* context, const Parts&... parts) {
  // The fold below writes the parts from left to right with a space before each but the first.
  // Default stream formatting applies, so a scale of 0.0f on player 3 reads "set_scale #3 0".
  std::ostringstream line;
  bool first = true;
  ((line << (first ? "" : " ") << parts, first = false), ...);
  self(context).calls.push_back(line.str());
}

}  // namespace

RecordingEntries::RecordingEntries() {
  // Lambdas without captures convert to plain function pointers, so the object can reach them only
  // through this field. A copied object would carry a table still pointing at the first one, hence
  // the deleted copy operations.
  entries_.context = this;
  entries_.create_manager = [](void* c, void*) {
    self(c).manager_live = true;
    note(c, "create_manager");
    return ManagerHandle{1};
  };
  entries_.release_manager = [](void* c, ManagerHandle) {
    self(c).manager_live = false;
    note(c, "release_manager");
  };
  entries_.load_player = [](void* c, ManagerHandle m, const std::uint8_t*, std::uint32_t size) {
    RecordingEntries& r = self(c);
    // Noted before the refusal test, so a refused load shows in calls too, but it uses up no
    // player number.
    note(c, "load_player", size, "bytes", m ? "manager" : "no-manager");
    if (r.refuse_loads) return PlayerHandle{};
    PlayerHandle p{r.next_player++};
    r.live_players.insert(p.value);
    return p;
  };
  entries_.release_player = [](void* c, PlayerHandle p) {
    RecordingEntries& r = self(c);
    note(c, "release_player", handle(p));
    // erase returns 0 for a number that is not live, whether it was released before or never
    // handed out, and both cases are counted here.
    if (r.live_players.erase(p.value) == 0) ++r.double_releases;
  };
  entries_.player_ready = [](void* c, PlayerHandle p) { note(c, "player_ready", handle(p)); };
  entries_.set_value_1 = [](void* c, PlayerHandle p, float v) { note(c, "set_value_1", handle(p), v); };
  entries_.set_value_2 = [](void* c, PlayerHandle p, float v) { note(c, "set_value_2", handle(p), v); };
  entries_.set_value_3 = [](void* c, PlayerHandle p, float v) { note(c, "set_value_3", handle(p), v); };
  entries_.set_position = [](void* c, PlayerHandle p, float x, float y) {
    note(c, "set_position", handle(p), x, y);
  };
  entries_.set_scale = [](void* c, PlayerHandle p, float v) { note(c, "set_scale", handle(p), v); };
  entries_.set_rotation = [](void* c, PlayerHandle p, float v) {
    note(c, "set_rotation", handle(p), v);
  };
  entries_.set_variable = [](void* c, PlayerHandle p, const char* name, float v, float frames) {
    note(c, "set_variable", handle(p), name, v, frames);
  };
  entries_.set_parameters = [](void* c, PlayerHandle p, float a, float b, float d, float e,
                               float f) { note(c, "set_parameters", handle(p), a, b, d, e, f); };
  entries_.clear_parameters = [](void* c, PlayerHandle p) { note(c, "clear_parameters", handle(p)); };
  entries_.play_timeline = [](void* c, PlayerHandle p, const char* label) {
    note(c, "play_timeline", handle(p), label);
  };
  entries_.stop_timeline = [](void* c, PlayerHandle p, const char* label) {
    note(c, "stop_timeline", handle(p), label);
  };
  entries_.settle = [](void* c, PlayerHandle p) { note(c, "settle", handle(p)); };
  entries_.advance = [](void* c, PlayerHandle p, float frames) {
    note(c, "advance", handle(p), frames);
  };
  entries_.draw = [](void* c, PlayerHandle p) { note(c, "draw", handle(p)); };
}

}  // namespace kivra::emote
