#pragma once
// The engine's two compression libraries behind the call forms its callers
// rely on. zlib-format calls take the shape of zlib's uncompress/compress2
// and answer 0 success, -3 damaged data, -5 destination too small, -4 (or any
// other value) out of memory. Snappy calls use the raw Snappy format and the
// same result numbers. Every call is safe on different buffers from several
// threads at once.
#include <cstddef>
#include <cstdint>
#include <optional>

namespace kivra::compression {

inline constexpr int kOk = 0;
inline constexpr int kDamaged = -3;
inline constexpr int kOutOfMemory = -4;
inline constexpr int kTooSmall = -5;

// Decompresses a zlib stream; dst_len holds the room on entry and the
// decompressed size on success.
int zlib_uncompress(std::uint8_t* dst, std::size_t& dst_len, const std::uint8_t* src,
                    std::size_t src_len);
// Compresses into a zlib stream at level 0..9; dst_len as above.
int zlib_compress(std::uint8_t* dst, std::size_t& dst_len, const std::uint8_t* src,
                  std::size_t src_len, int level);
// Room that zlib_compress always fits into.
std::size_t zlib_compress_bound(std::size_t src_len);

// Largest raw Snappy output for src_len input bytes.
std::size_t snappy_max_compressed_length(std::size_t src_len);
int snappy_compress(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst,
                    std::size_t& dst_len);
// Decompresses raw Snappy data; a stream whose announced length exceeds
// dst_len is -5, a malformed one -3.
int snappy_uncompress(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst,
                      std::size_t& dst_len);
// The length a raw Snappy stream announces, or nothing when it is malformed.
std::optional<std::size_t> snappy_uncompressed_length(const std::uint8_t* src,
                                                      std::size_t src_len);

}  // namespace kivra::compression
