#pragma once
// The image decoder thread: one thread that decodes one image at a time for
// every requester (the layer commands and the preload thread). A requester
// hands over the file bytes and waits until its picture is ready, so a load
// is synchronous for its caller; a lock serialises requesters. A failed or
// throwing decode never stops the thread: it answers with the failure and
// takes the next request. Every successful picture leaves with its fully
// transparent pixels set to the filler.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "graphics/decoders/decode_image.h"

namespace kivra::imaging {

// What the thread runs for a request: the library decoders in the engine,
// a scripted fake in tests.
using ImageDecodeFunction = std::function<decoders::DecodedImage(
    decoders::ImageFormat format, std::span<const std::uint8_t> bytes, std::string_view name,
    std::vector<std::uint8_t> recycled)>;

// decode_image with the engine's switches (WebP support, the worker pool's
// runner for the two `.kcg` parts).
ImageDecodeFunction library_decoders(decoders::DecodeEnvironment environment);

// Whether the thread itself sets fully transparent pixels to the filler.
// The library decoders already do (within their own pixel passes), so a
// second pass over the picture would only cost time.
enum class Normalise { by_thread, by_decoder };

class ImageDecoderThread {
public:
  explicit ImageDecoderThread(ImageDecodeFunction decode, Normalise normalise = Normalise::by_thread);
  ~ImageDecoderThread();
  ImageDecoderThread(const ImageDecoderThread&) = delete;
  ImageDecoderThread& operator=(const ImageDecoderThread&) = delete;

  // Decodes `bytes` (owned by the thread from here on, released once the
  // decoder returns) and waits for the result. `recycled` is the layer's old
  // buffer, resized in place. After quit() every load fails at once with a
  // quiet status.
  decoders::DecodedImage load(decoders::ImageFormat format, std::vector<std::uint8_t> bytes,
                              std::string_view name, std::vector<std::uint8_t> recycled = {});

  // True while the thread waits for work (read by the frame loop).
  bool idle() const { return idle_.load(); }
  // Lets a running decode finish, answers what was handed over, ends the thread.
  void quit();

private:
  struct Request {
    decoders::ImageFormat format = decoders::ImageFormat::none;
    std::vector<std::uint8_t> bytes;
    std::string name;
    std::vector<std::uint8_t> recycled;
  };

  void run();
  decoders::DecodedImage decode(Request& request);

  ImageDecodeFunction decode_;
  Normalise normalise_;
  std::mutex requesters_;  // one requester at a time
  std::mutex lock_;        // guards the slot, the result and the flags below
  std::condition_variable started_;
  std::condition_variable done_;
  Request slot_;
  bool has_request_ = false;
  decoders::DecodedImage result_;
  bool has_result_ = false;
  bool quit_ = false;
  std::atomic<bool> idle_{false};
  std::thread thread_;
};

}  // namespace kivra::imaging
