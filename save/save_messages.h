#pragma once
// The message numbers the save commands report and the texts of the plain
// message boxes they show (code page 932).
#include <cstdint>
#include <string>
#include <string_view>

namespace kivra::save {

namespace msg {
inline constexpr int argument_range = 101000;  // command, argument, value, lowest, highest
inline constexpr int layer_missing = 101250;   // command, layer path
inline constexpr int file_missing = 102100;    // command, argument, file name
inline constexpr int write_failed = 102110;
inline constexpr int type_differs = 102120;    // the saved type's name
inline constexpr int block_absent = 102140;    // command, file name, data number
inline constexpr int name_has_folder = 102150;
inline constexpr int name_too_long = 102160;
inline constexpr int data_in_use = 102170;     // command, argument, data number
inline constexpr int not_a_save = 108030;      // file name
inline constexpr int other_version = 108040;
inline constexpr int layer_into_variable = 108050;
inline constexpr int values_too_large = 108070;
inline constexpr int dimension_count_differs = 108080;
inline constexpr int dimensions_differ = 108090;
inline constexpr int not_a_layer = 108100;
inline constexpr int property_size_differs = 108110;
inline constexpr int damaged = 900000;
inline constexpr int variable_outside = 900070;
}  // namespace msg

// Box texts; each function gives the CP932 bytes.
std::string bad_data_number_box(std::int64_t number);  // "( DNO = n ) ..."
std::string load_error_box();                          // the combined block did not unpack
std::string uncompress_error_box();                    // a layer block did not unpack
std::string snappy_uncompress_error_box();             // a variable block did not unpack
std::string load_memory_box();                         // out of memory loading a file
std::string load_memory_box(std::int64_t data_number, std::uint64_t stored, std::uint64_t raw);  // ... a memory save
std::string save_memory_box();                         // out of memory preparing a save
std::string compress_error_box();                      // packing the memory saves failed
std::string suspicious_file_box(std::string_view cp932_file_name);  // a text over 4096 bytes
std::string image_too_wide_box(std::int64_t width, std::int64_t height);

// The name loads from memory saves give their messages.
inline constexpr std::string_view memory_source_name = "(mem)";

}  // namespace kivra::save
