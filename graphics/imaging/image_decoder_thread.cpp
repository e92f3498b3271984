/*
 * Runs image decodes on one dedicated thread and hands each result back to a caller that blocks
 * for it. load() fills the single slot, wakes run() and sleeps until the picture is there; run()
 * moves the request out, calls decode() without the lock and stores the picture for load() to
 * take. The slot, the result and the flags change only under lock_. Exceptions from the decode
 * function become failed pictures.
 */
#include "graphics/imaging/image_decoder_thread.h"

#include <exception>
#include <new>

#include "graphics/decoders/messages.h"

namespace kivra::imaging {

using decoders::DecodedImage;
using decoders::DecodeStatus;

ImageDecodeFunction library_decoders(decoders::DecodeEnvironment environment) {
  return [environment = std::move(environment)](decoders::ImageFormat format,
                                                std::span<const std::uint8_t> bytes,
                                                std::string_view name,
                                                std::vector<std::uint8_t> recycled) {
    return decoders::decode_image(format, bytes, name, environment, std::move(recycled));
  };
}

// thread_ is the last member declared, so the locks, flags and slot exist before run() can touch
// them.
ImageDecoderThread::ImageDecoderThread(ImageDecodeFunction decode, Normalise normalise)
    : decode_(std::move(decode)), normalise_(normalise), thread_([this] { run(); }) {}

ImageDecoderThread::~ImageDecoderThread() { quit(); }

void ImageDecoderThread::quit() {
  {
    // quit_ changes under lock_ so run() cannot miss it between testing its condition and going to
    // sleep; the lock ends before the join because run() needs it to finish.
    std::lock_guard lock(lock_);
    quit_ = true;
  }
  started_.notify_all();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

DecodedImage ImageDecoderThread::load(decoders::ImageFormat format, std::vector<std::uint8_t> bytes,
                                      std::string_view name, std::vector<std::uint8_t> recycled) {
  std::lock_guard serial(requesters_);
  std::unique_lock lock(lock_);
  if (quit_) {
    DecodedImage out;
    out.pixels = std::move(recycled);
    return decoders::fail(out, DecodeStatus::quiet("image decoder stopped"));
  }
  slot_ = Request{format, std::move(bytes), std::string(name), std::move(recycled)};
  has_request_ = true;
  started_.notify_one();
  // Waiting frees lock_ for run() but keeps requesters_, so no other caller can overwrite the slot
  // or take this result.
  done_.wait(lock, [this] { return has_result_; });
  has_result_ = false;
  return std::move(result_);
}

DecodedImage ImageDecoderThread::decode(Request& request) {
  DecodedImage out;
  try {
    out = decode_(request.format, request.bytes, request.name, std::move(request.recycled));
  } catch (const std::bad_alloc&) {
    out = DecodedImage{};
    decoders::mark_failed(out, DecodeStatus::report(decoders::kMsgAllocationFailed, request.name));
  } catch (const std::exception& e) {
    out = DecodedImage{};
    decoders::mark_failed(out, DecodeStatus::quiet(e.what()));
  } catch (...) {
    out = DecodedImage{};
    decoders::mark_failed(out, DecodeStatus::quiet("image decoder failed"));
  }
  if (out.ok()) {
    // Checked before the filler pass, which needs a buffer that covers width and height; a longer
    // buffer is accepted.
    if (!decoders::image_size_ok(out.width, out.height) ||
        out.pixels.size() < decoders::pixel_buffer_bytes(out.width, out.height)) {
      decoders::mark_failed(out, DecodeStatus::quiet("decoder returned no usable picture"));
    } else if (normalise_ == Normalise::by_thread) {
      decoders::normalise_transparent(out.picture());
    }
  }
  return out;
}

void ImageDecoderThread::run() {
  std::unique_lock lock(lock_);
  for (;;) {
    idle_ = true;
    started_.wait(lock, [this] { return has_request_ || quit_; });
    idle_ = false;
    // A request accepted before quit() is still decoded, since its caller is waiting; the next
    // turn then ends the loop.
    if (!has_request_) return;  // quit with nothing handed over
    Request request = std::move(slot_);
    slot_ = Request{};
    has_request_ = false;
    lock.unlock();
    DecodedImage out = decode(request);
    request.bytes.clear();
    request.bytes.shrink_to_fit();  // the file bytes go once the decoder is done
    lock.lock();
    result_ = std::move(out);
    has_result_ = true;
    done_.notify_all();
  }
}

}  // namespace kivra::imaging
