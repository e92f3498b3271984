/*
 * Supplies an entry table whose functions ignore their arguments, so code can call through it
 * without testing function pointers. Creating a manager or loading a player yields an empty
 * handle.
 */
#include "graphics/emote/emote_entries.h"

namespace kivra::emote {

namespace {

ManagerHandle no_manager(void*, void*) { return {}; }
void on_manager(void*, ManagerHandle) {}
PlayerHandle no_player(void*, ManagerHandle, const std::uint8_t*, std::uint32_t) { return {}; }
void on_player(void*, PlayerHandle) {}
void on_value(void*, PlayerHandle, float) {}
void on_two(void*, PlayerHandle, float, float) {}
void on_variable(void*, PlayerHandle, const char*, float, float) {}
void on_five(void*, PlayerHandle, float, float, float, float, float) {}
void on_label(void*, PlayerHandle, const char*) {}

// Values are matched to fields by position. Many entries share a signature, so a swapped pair
// would still compile; the leading nullptr is the context.
constexpr EmoteEntries kNull{
    nullptr,   no_manager, on_manager, no_player, on_player, on_player, on_value,
    on_value,  on_value,   on_two,     on_value,  on_value,  on_variable, on_five,
    on_player, on_label,   on_label,   on_player, on_value,  on_player,
};

}  // namespace

const EmoteEntries& null_entries() { return kNull; }

}  // namespace kivra::emote
