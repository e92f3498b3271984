#pragma once
// The message numbers (and the one plain message text) the layer commands
// report, with the arguments each carries.
namespace kivra::graphics {

namespace layer_msg {
inline constexpr int not_an_image = 100030;         // cmd, file
inline constexpr int no_order_key = 100240;         // cmd
inline constexpr int canvas_needs_both = 100243;    // cmd
inline constexpr int check_range = 101000;          // cmd, arg, value, min, max
inline constexpr int text_too_long = 101210;        // cmd, arg, length, 260
inline constexpr int no_such_layer = 101230;        // name
inline constexpr int no_such_named_layer = 101250;  // cmd, name
inline constexpr int set_holds_no_image = 101280;
inline constexpr int needs_coordinates = 101295;  // cmd
inline constexpr int wrong_type = 101140;
}  // namespace layer_msg

inline constexpr const char* mask_size_text = "レイヤ画像とマスクレイヤ画像のサイズが異なります。";

}  // namespace kivra::graphics
