#pragma once
// Bounds-checked little-endian reading of outside data. Every read either
// succeeds in full or leaves the cursor failed; a failed cursor reads zeros
// and stays failed, so a parser can read a whole record and check ok() once.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace kivra {

class ByteCursor {
public:
  ByteCursor() = default;
  explicit ByteCursor(std::span<const std::uint8_t> bytes) : data_(bytes) {}
  ByteCursor(const void* p, std::size_t n)
      : data_(static_cast<const std::uint8_t*>(p), n) {}

  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  bool at_end() const { return remaining() == 0; }
  std::span<const std::uint8_t> bytes() const { return data_; }

  // Moves to an absolute offset; an offset past the end fails the cursor.
  bool seek(std::size_t offset) {
    if (!ok_ || offset > data_.size()) return fail();
    pos_ = offset;
    return true;
  }
  bool skip(std::size_t n) {
    if (!ok_ || n > data_.size() - pos_) return fail();
    pos_ += n;
    return true;
  }
  bool has(std::size_t n) const { return ok_ && n <= data_.size() - pos_; }

  std::uint8_t u8() { return static_cast<std::uint8_t>(read_le(1)); }
  std::uint16_t u16() { return static_cast<std::uint16_t>(read_le(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(read_le(4)); }
  std::uint64_t u64() { return read_le(8); }
  std::int8_t i8() { return static_cast<std::int8_t>(u8()); }
  std::int16_t i16() { return static_cast<std::int16_t>(u16()); }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
  std::int64_t i64() { return static_cast<std::int64_t>(u64()); }
  double f64() {
    std::uint64_t v = u64();
    double d;
    std::memcpy(&d, &v, sizeof d);
    return d;
  }

  // A span of n bytes at the cursor (empty and failed when short).
  std::span<const std::uint8_t> take(std::size_t n) {
    if (!has(n)) {
      fail();
      return {};
    }
    auto s = data_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  // A NUL-terminated text; the NUL must lie inside the data.
  std::string cstr() {
    if (!ok_) return {};
    const void* nul = std::memchr(data_.data() + pos_, 0, data_.size() - pos_);
    if (!nul) {
      fail();
      return {};
    }
    std::size_t n = static_cast<const std::uint8_t*>(nul) - (data_.data() + pos_);
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n + 1;
    return s;
  }
  // A text of exactly n bytes (not NUL-terminated).
  std::string text(std::size_t n) {
    auto s = take(n);
    return std::string(reinterpret_cast<const char*>(s.data()), s.size());
  }

  bool fail() {
    ok_ = false;
    return false;
  }

private:
  std::uint64_t read_le(std::size_t n) {
    if (!has(n)) {
      fail();
      return 0;
    }
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i)
      v |= static_cast<std::uint64_t>(data_[pos_ + i]) << (8 * i);
    pos_ += n;
    return v;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace kivra
