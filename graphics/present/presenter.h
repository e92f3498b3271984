#pragma once
// Where painted frames go. A Presenter paints the picture of one window's
// client area: paints fill it black or blit pixels 1:1 into it, and show()
// puts it on screen. The picture's memory belongs to whoever shows it: the
// window presenter draws straight into the platform window's surface; the
// memory presenter keeps its own, for tests.
#include <cstdint>
#include <span>
#include <vector>

#include "base/image_view.h"
#include "graphics/present/paint_plan.h"

namespace kivra::graphics {

// A client-area picture over memory held elsewhere: BGRA rows, stride
// width * 4. An empty one (no memory) takes no pixels.
class ClientImage {
public:
  ClientImage() = default;
  ClientImage(std::uint8_t* pixels, int width, int height)
      : pixels_(pixels), width_(pixels ? width : 0), height_(pixels ? height : 0) {}
  void fill_black();
  // Copies w x h pixels from (sx, sy) of the frame to (x, y), clipped to
  // both pictures; returns the bytes copied.
  std::size_t blit(ImageView frame, const BlitRect& rect);

  int width() const { return width_; }
  int height() const { return height_; }
  std::span<const std::uint8_t> bytes() const {
    return {pixels_, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4};
  }
  ImageView view() const { return {pixels_, width_, height_, std::size_t(width_) * 4}; }
  MutableImageView mutable_view() const { return {pixels_, width_, height_, std::size_t(width_) * 4}; }
  std::uint32_t pixel(int x, int y) const;  // 0xAARRGGBB

private:
  std::uint8_t* pixels_ = nullptr;
  int width_ = 0, height_ = 0;
};

class Presenter {
public:
  virtual ~Presenter() = default;
  // The client area's current size (the picture follows it).
  virtual int client_width() const = 0;
  virtual int client_height() const = 0;
  // Black over the whole client area.
  virtual void fill_black();
  // A 1:1 copy into the client area; returns the bytes copied.
  virtual std::size_t blit(ImageView frame, const BlitRect& rect);
  // Puts the picture on screen.
  virtual void show() = 0;
  // Puts the picture on screen where only `area` changed since the last show.
  virtual void show_area(const BlitRect& area) {
    (void)area;
    show();
  }

  const ClientImage& image() const { return image_; }
  // The picture at the client's current size, to draw into before a show.
  ClientImage& client_image() {
    follow_client_size();
    return image_;
  }

protected:
  // Points the picture at memory of the client size (black when the size
  // changes).
  virtual void follow_client_size() = 0;
  ClientImage image_;
};

// Keeps everything for inspection: the picture, the last blit and how many
// times it was shown.
class MemoryPresenter final : public Presenter {
public:
  MemoryPresenter(int width, int height) : width_(width), height_(height) {}
  void set_client_size(int width, int height) {
    width_ = width;
    height_ = height;
  }
  int client_width() const override { return width_; }
  int client_height() const override { return height_; }
  std::size_t blit(ImageView frame, const BlitRect& rect) override;
  void fill_black() override;
  void show() override { ++shows_; }

  const BlitRect& last_blit() const { return last_blit_; }
  const std::vector<std::uint8_t>& memory() const { return memory_; }
  std::size_t last_blit_bytes() const { return last_bytes_; }
  int blits() const { return blits_; }
  int blacks() const { return blacks_; }
  int shows() const { return shows_; }

private:
  void follow_client_size() override;
  int width_, height_;
  std::vector<std::uint8_t> memory_;
  BlitRect last_blit_;
  std::size_t last_bytes_ = 0;
  int blits_ = 0, blacks_ = 0, shows_ = 0;
};

}  // namespace kivra::graphics
