#pragma once
// Reads an Ogg Theora movie held in memory: the first Theora stream of the
// file (other streams are passed over), its frames decoded on demand into
// BGRA pixels cropped to the picture region, top row first. Asked for the
// frame it already shows it answers "no new picture"; asked for a frame
// behind it, or far ahead past a keyframe, it restarts from the nearest
// keyframe at or before that frame. Sizes from the file are checked before
// anything is allocated; a damaged file gives a message, never a crash.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kivra::movie {

// Largest picture side a movie may have, and its largest pixel buffer.
inline constexpr int max_movie_side = 8192;
inline constexpr std::uint64_t max_movie_pixel_bytes = std::uint64_t{1} << 30;

class TheoraReader {
public:
  // The reader, or null with `error` set. The bytes are copied as needed.
  static std::unique_ptr<TheoraReader> open(std::span<const std::uint8_t> file, std::string& error);
  ~TheoraReader();
  TheoraReader(const TheoraReader&) = delete;
  TheoraReader& operator=(const TheoraReader&) = delete;

  int width() const { return width_; }
  int height() const { return height_; }
  int frame_count() const { return static_cast<int>(packets_.size()); }
  double frames_per_second() const { return fps_; }

  // Decodes frame `index` into pixels(); false when there is no new picture
  // (already shown, out of range, or the frame could not be decoded).
  bool decode(int index);
  // The frame shown last (-1: none yet).
  int shown() const { return shown_; }
  // width x height BGRA pixels, stride width * 4.
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

private:
  struct Packet {
    std::vector<std::uint8_t> bytes;
    int keyframe_at_or_before = -1;
  };
  struct Decoder;
  TheoraReader() = default;
  bool feed(int index);

  std::unique_ptr<Decoder> decoder_;
  std::vector<Packet> packets_;
  std::vector<std::uint8_t> pixels_;
  int width_ = 0, height_ = 0;
  double fps_ = 0;
  int decoded_ = -1;  // the last packet given to the decoder
  int shown_ = -1;
};

}  // namespace kivra::movie
