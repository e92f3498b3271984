#include "graphics/effects/effect_table.h"

#include <array>

namespace kivra::graphics {
namespace {

using enum EffectKind;
using enum RectRule;
using enum Needs;

constexpr std::int64_t none = -1;
constexpr int e_swap_rect = 101281, e_rotate_rect = 101282, e_mosaic_rect = 101283, e_scatter_rect = 101284;
constexpr int e_copy_dest = 101296, e_swap_dest = 101297, e_paste_dest = 101298;

// clang-format off
constexpr std::array<EffectEntry, 47> table = {{
    {24, operation, none, unclamped, 0, nothing, 0},  // resize
    {25, operation, none, unclamped, 0, nothing, 0},  // resize_smooth
    {26, operation, none, unclamped, 0, nothing, 0},  // resize_bicubic
    {27, operation, none, unclamped, 0, nothing, 0},  // resize_supersample
    {28, operation, none, unclamped, 0, nothing, 0},  // resize_lanczos
    {29, operation, none, forbidden, e_rotate_rect, nothing, 0},  // rotate
    {30, operation, none, forbidden, e_rotate_rect, nothing, 0},  // rotate_smooth
    {31, operation, 256, clamped, 0, nothing, 0},        // saturation_filter
    {32, operation, 0xFFFFFF, clamped, 0, nothing, 0},   // tone_filter
    {33, operation, 0xFFFFFF, clamped, 0, nothing, 0},   // sepia
    {42, operation, 256, clamped, 0, nothing, 0},        // brightness
    {43, operation, 256, clamped, 0, nothing, 0},        // threshold
    {44, operation, 1, clamped, 0, nothing, 0},          // flip_vertical
    {45, operation, 1, clamped, 0, nothing, 0},          // mirror
    {46, operation, 256, forbidden, e_mosaic_rect, nothing, 0},  // mosaic
    {47, operation, 256, clamped, 0, nothing, 0},        // blur
    {48, operation, 256, clamped, 0, nothing, 0},        // box_blur_horizontal
    {49, operation, 256, clamped, 0, nothing, 0},        // box_blur_vertical
    {50, operation, 256, clamped, 0, nothing, 0},        // box_blur
    {51, operation, 256, clamped, 0, nothing, 0},        // shadow
    {52, operation, 256, clamped, 0, nothing, 0},        // box_shadow
    {53, operation, 256, forbidden, e_scatter_rect, nothing, 0},  // scatter
    {54, operation, none, clamped, 0, nothing, 0},       // wave_horizontal
    {55, operation, none, clamped, 0, nothing, 0},       // wave_vertical
    {56, operation, none, clamped, 0, nothing, 0},       // wave
    {62, operation, none, clamped, 0, nothing, 0},       // twirl
    {57, operation, 1, clamped, 0, nothing, 0},          // negative
    {58, operation, none, clamped, 0, nothing, 0},       // fill_colour
    {59, operation, none, clamped, 0, nothing, 0},       // set_alpha
    {60, operation, none, clamped, 0, nothing, 0},       // fill_argb
    {61, operation, none, clamped, 0, nothing, 0},       // alpha_gradient
    {63, font_slot, none, unused, 0, nothing, 0},
    {64, draw_text, none, clamped, 0, nothing, 0},
    {34, operation, none, unclamped, 0, destination_1, e_paste_dest},     // paste_over
    {35, operation, none, unclamped, 0, destination_1, e_paste_dest},     // paste_over_faded
    {36, operation, none, unclamped, 0, destinations_1_2, e_paste_dest},  // cross_fade
    {37, operation, none, unused, 0, destination_1, e_paste_dest},        // the destination check alone
    {38, operation, none, unclamped, 0, destination_1, e_paste_dest},     // keep_different
    {39, operation, none, unclamped, 0, destination_1, e_paste_dest},     // keep_equal
    {40, operation, 15, unused, 0, nothing, 0},          // trim
    {41, operation, none, unclamped, 0, nothing, 0},     // extend_canvas
    {65, operation, none, clamped, 0, destination_1, e_copy_dest},   // copy_with_properties
    {66, operation, none, clamped, 0, destination_1, e_copy_dest},   // copy_image
    {67, operation, none, forbidden, e_swap_rect, destination_1, e_swap_dest},  // swap_images
    {68, operation, none, forbidden, e_swap_rect, destination_1, e_swap_dest},  // swap_images_and_looks
    {69, operation, none, unused, 0, nothing, 0},        // paste_sprite
    {70, operation, none, unused, 0, nothing, 0},        // render_to_texture
}};
// clang-format on

}  // namespace

std::span<const EffectEntry> effect_table() { return table; }

bool rectangle_unclamped(std::uint8_t s) { return (s >= 24 && s <= 28) || (s >= 34 && s <= 39) || s == 41; }

}  // namespace kivra::graphics
