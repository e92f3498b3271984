/*
 * Puts zlib and Snappy behind one set of result numbers. The wrappers that fill a buffer check the
 * lengths first, call the library, then pass its status through from_zlib or from_snappy, so
 * library codes do not reach the caller. The zlib pair works on local copies of the lengths and
 * writes dst_len back only on success; the Snappy pair hands dst_len itself to the library.
 */
#include "resources/compression.h"

#include <snappy-c.h>
#include <zlib.h>

#include <limits>

namespace kivra::compression {
namespace {

// zlib takes uLong lengths; anything wider than that cannot be passed whole.
bool fits_ulong(std::size_t n) { return n <= std::numeric_limits<uLong>::max(); }

int from_zlib(int z) {
  switch (z) {
    case Z_OK: return kOk;
    case Z_DATA_ERROR: return kDamaged;
    case Z_BUF_ERROR: return kTooSmall;
    // Z_MEM_ERROR ends up here together with every status not named above.
    default: return kOutOfMemory;
  }
}

int from_snappy(snappy_status s) {
  switch (s) {
    case SNAPPY_OK: return kOk;
    case SNAPPY_BUFFER_TOO_SMALL: return kTooSmall;
    // The remaining status is SNAPPY_INVALID_INPUT, which means malformed input.
    default: return kDamaged;
  }
}

}  // namespace

int zlib_uncompress(std::uint8_t* dst, std::size_t& dst_len, const std::uint8_t* src,
                    std::size_t src_len) {
  if (!fits_ulong(dst_len) || !fits_ulong(src_len)) return kOutOfMemory;
  uLongf out = static_cast<uLongf>(dst_len);
  uLong in = static_cast<uLong>(src_len);
  // uncompress2 never reads past src_len; a stream cut short is damaged data.
  static const Bytef empty = 0;
  // The call writes the number of source bytes it consumed into in; that count is not examined, so
  // bytes after the end of the stream do not cause a failure.
  int z = ::uncompress2(dst ? dst : const_cast<Bytef*>(&empty), &out, src ? src : &empty, &in);
  if (z == Z_OK) dst_len = out;
  return from_zlib(z);
}

int zlib_compress(std::uint8_t* dst, std::size_t& dst_len, const std::uint8_t* src,
                  std::size_t src_len, int level) {
  if (!fits_ulong(dst_len) || !fits_ulong(src_len)) return kOutOfMemory;
  uLongf out = static_cast<uLongf>(dst_len);
  static const Bytef empty = 0;
  int z = ::compress2(dst, &out, src ? src : &empty, static_cast<uLong>(src_len), level);
  if (z == Z_OK) dst_len = out;
  if (z == Z_STREAM_ERROR) return kOutOfMemory;  // a bad level: nothing was written
  return from_zlib(z);
}

std::size_t zlib_compress_bound(std::size_t src_len) {
  return static_cast<std::size_t>(::compressBound(static_cast<uLong>(src_len)));
}

std::size_t snappy_max_compressed_length(std::size_t src_len) {
  // The leading :: selects the library's function; without it the name would resolve to this
  // wrapper, which would call itself.
  return ::snappy_max_compressed_length(src_len);
}

int snappy_compress(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst,
                    std::size_t& dst_len) {
  if (dst_len < ::snappy_max_compressed_length(src_len)) return kTooSmall;
  return from_snappy(::snappy_compress(reinterpret_cast<const char*>(src), src_len,
                                       reinterpret_cast<char*>(dst), &dst_len));
}

int snappy_uncompress(const std::uint8_t* src, std::size_t src_len, std::uint8_t* dst,
                      std::size_t& dst_len) {
  auto announced = snappy_uncompressed_length(src, src_len);
  if (!announced) return kDamaged;
  // Room of 4096 bytes for a stream announcing 5000 gives -5 here, before anything is
  // decompressed.
  if (*announced > dst_len) return kTooSmall;
  return from_snappy(::snappy_uncompress(reinterpret_cast<const char*>(src), src_len,
                                         reinterpret_cast<char*>(dst), &dst_len));
}

std::optional<std::size_t> snappy_uncompressed_length(const std::uint8_t* src,
                                                      std::size_t src_len) {
  std::size_t n = 0;
  if (::snappy_uncompressed_length(reinterpret_cast<const char*>(src), src_len, &n) !=
      SNAPPY_OK)
    return std::nullopt;
  return n;
}

}  // namespace kivra::compression
