/*
 * Turns the stored integers into engine settings and writes one of them back. Reading runs a table
 * that pairs field indexes with small rules; a rule that does not know its code does nothing, so a
 * read layers over the settings passed in. Storing works on freshly read file bytes and touches
 * the value in memory only after the write has succeeded.
 */
#include "engine/config/user_settings.h"

#include "engine/config/config_messages.h"
#include "platform/host_files.h"

namespace kivra::config {
namespace {

bool is_switch(std::int32_t v) { return v == 0 || v == 1; }

// One field's rule: it takes the value only when it is one of the field's codes.
struct FieldRule {
  std::size_t index;
  void (*apply)(std::int32_t value, UserSettings& s);
};

// The lambdas capture nothing, so they convert to plain function pointers and the table can be
// constexpr. The rules for worker threads, title double clicks and desktop composition work one
// way: they can change the default, but a later read into the same settings does not change it
// back.
constexpr FieldRule kFieldRules[] = {
    {kMovieRendererIndex, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.movie_renderer = v == 1; }},
    {kAllowSseIndex, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.allow_sse = v == 1; }},
    {kAllowSse2Index, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.allow_sse2 = v == 1; }},
    {kWorkerThreadsIndex, [](std::int32_t v, UserSettings& s) { if (v == 0) s.single_worker = true; }},
    {kKeepDesktopModeIndex, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.keep_desktop_mode = v == 1; }},
    {kScalingRuleIndex,
     [](std::int32_t v, UserSettings& s) {
       // The codes are shifted against the rule numbers: code 0 selects rule 1, code 3 selects
       // rule 0.
       static constexpr int kRuleOfCode[] = {1, 2, 3, 0};
       if (v >= 0 && v <= 3) s.full_screen_scaling_rule = kRuleOfCode[v];
     }},
    {kDrawingModeIndex,
     [](std::int32_t v, UserSettings& s) {
       // The cast relies on the DrawingMode values being the file's codes; renumbering them would
       // change what existing files mean.
       if (v >= 0 && v <= 3) s.drawing_mode = static_cast<DrawingMode>(v);
     }},
    {kTitleDoubleClickIndex, [](std::int32_t v, UserSettings& s) { if (v == 1) s.title_double_click = true; }},
    {kUserPreferenceIndex, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.user_preference = v == 1; }},
    {kNoHardwareVerticesIndex,
     [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.no_hardware_vertices = v == 1; }},
    {k16BitTexturesIndex, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.textures_16bit = v == 1; }},
    {kTextureOptionIndex, [](std::int32_t v, UserSettings& s) { if (is_switch(v)) s.texture_option = v == 1; }},
    {kNoDesktopCompositionIndex,
     [](std::int32_t v, UserSettings& s) { if (v == 1) s.no_desktop_composition = true; }},
    {kUserValueIndex,
     [](std::int32_t v, UserSettings& s) {
       if (v >= 0 && v <= 3) s.user_value = static_cast<std::uint8_t>(v);
     }},
};

}  // namespace

void apply_user_settings(const SettingsFields& fields, UserSettings& settings) {
  for (const FieldRule& rule : kFieldRules) rule.apply(fields[rule.index], settings);
  settings.renderer_work_width = 512;
  settings.renderer_work_height = 256;
  settings.further_renderer_switches = {false, false, false};
}

UserSettings user_settings_from(std::span<const std::uint8_t> file_bytes) {
  UserSettings settings;
  apply_user_settings(read_settings_fields(file_bytes), settings);
  return settings;
}

bool read_user_settings(const platform::HostFiles& program_folder, UserSettings& settings) {
  auto bytes = program_folder.read(kUserSettingsFileName);
  if (!bytes) return false;
  // A file that reads as empty is not like a missing one: its fields are all 0, which selects
  // gpu_level3 and a single worker instead of leaving the defaults.
  apply_user_settings(read_settings_fields(*bytes), settings);
  return true;
}

StoreResult store_user_value(platform::HostFiles& program_folder, int value, UserSettings& settings) {
  // Tested before any file access; it also keeps the narrowing cast below lossless.
  if (value < 0 || value > 3) return StoreResult::refused_value;
  auto bytes = program_folder.read(kUserSettingsFileName);
  if (!bytes) return StoreResult::unreadable;
  // Patching the bytes just read keeps the other fields as they are in the file, including those
  // the engine does not interpret.
  auto updated = with_settings_field(*bytes, kUserValueIndex, value);
  if (!program_folder.write(kUserSettingsFileName, std::span<const std::uint8_t>(updated)))
    return StoreResult::unwritable;
  settings.user_value = static_cast<std::uint8_t>(value);
  return StoreResult::stored;
}

}  // namespace kivra::config
