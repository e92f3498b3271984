// The image decoder thread: hand-off to its own thread, survival after
// failures and throws, normalisation of every result, PSD refusal and the
// WebP switch through the library decoders, and the layer-side load with
// its placeholder.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "graphics/decoders/messages.h"
#include "graphics/imaging/decode_status_delivery.h"
#include "graphics/imaging/image_decoder_thread.h"
#include "graphics/imaging/pool_runner.h"
#include "tools/kcg/kcg_writer.h"

namespace kivra::imaging {
namespace {

using decoders::DecodedImage;
using decoders::DecodeStatus;
using decoders::ImageFormat;
using Bytes = std::vector<std::uint8_t>;

// A 2 x 1 picture: pixel 0 fully transparent with colour, pixel 1 opaque.
DecodedImage two_pixels(std::vector<std::uint8_t> recycled) {
  DecodedImage out;
  // The recycled storage becomes the picture's own before it is sized, which lets a large enough
  // buffer be used again without a new allocation.
  out.pixels = std::move(recycled);
  decoders::size_picture(out, 2, 1);
  const std::uint8_t px[8] = {10, 20, 30, 0, 1, 2, 3, 255};
  std::memcpy(out.pixels.data(), px, 8);
  out.has_alpha = true;
  return out;
}

TEST(DecoderThread, DecodesOnItsOwnThreadAndNormalisesTheResult) {
  // The decoder's thread writes these two locals; the test reads them only after load() has
  // returned the result, so they need no lock.
  std::thread::id decoded_on;
  std::size_t bytes_seen = 0;
  ImageDecoderThread thread([&](ImageFormat, std::span<const std::uint8_t> bytes, std::string_view,
                                std::vector<std::uint8_t> recycled) {
    decoded_on = std::this_thread::get_id();
    bytes_seen = bytes.size();
    return two_pixels(std::move(recycled));
  });
  // Seven bytes of 1 are no real bitmap. The injected decoder only counts them, so this checks the
  // hand-off and not any parsing.
  auto r = thread.load(ImageFormat::bmp, Bytes(7, 1), "a.bmp");
  ASSERT_TRUE(r.ok());
  EXPECT_NE(decoded_on, std::this_thread::get_id());
  EXPECT_EQ(bytes_seen, 7u);
  EXPECT_EQ(r.pixel(0, 0), decoders::kTransparentFiller);  // colour of a clear pixel dropped
  // Pixel 1 was written as bytes 1, 2, 3, 255; byte 0 is the lowest, which reads back as
  // 0xFF030201.
  EXPECT_EQ(r.pixel(1, 0), 0xFF030201u);
}

TEST(DecoderThread, ARecycledBufferIsHandedToTheDecoderAndBack) {
  ImageDecoderThread thread([](ImageFormat, std::span<const std::uint8_t>, std::string_view,
                               std::vector<std::uint8_t> recycled) { return two_pixels(std::move(recycled)); });
  Bytes old;
  // The capacity is far above the 8 bytes a 2 x 1 picture needs, so sizing has no cause to
  // reallocate. Moving a vector hands over its storage, which keeps the address taken below
  // comparable.
  old.reserve(4096);
  const std::uint8_t* storage = old.data();
  auto r = thread.load(ImageFormat::bmp, Bytes{1}, "a.bmp", std::move(old));
  EXPECT_EQ(r.pixels.data(), storage);  // resized in place, not reallocated
}

TEST(DecoderThread, FailuresAndThrowsNeverStopTheThread) {
  int calls = 0;
  ImageDecoderThread thread([&](ImageFormat f, std::span<const std::uint8_t>, std::string_view name,
                                std::vector<std::uint8_t> recycled) -> DecodedImage {
    ++calls;
    // The exception has to be caught on the decoder's thread, since one that escapes a thread
    // function ends the whole program. The requester gets a quiet failure instead.
    if (f == ImageFormat::gif) throw std::runtime_error("broken decoder");
    if (f == ImageFormat::png) {
      DecodedImage out;
      return decoders::fail(out, DecodeStatus::report(decoders::kMsgPngUnreadable, name));
    }
    if (f == ImageFormat::jpeg) {  // claims success without a picture
      DecodedImage out;
      // The status stays ok while the pixels are empty, so the thread must compare the size with
      // the data before it passes the result on.
      out.width = 5;
      out.height = 5;
      return out;
    }
    return two_pixels(std::move(recycled));
  });
  struct Case {
    ImageFormat format;
    DecodeStatus::Kind kind;
  } cases[] = {
      {ImageFormat::png, DecodeStatus::Kind::report},
      {ImageFormat::gif, DecodeStatus::Kind::quiet},
      {ImageFormat::jpeg, DecodeStatus::Kind::quiet},
      {ImageFormat::bmp, DecodeStatus::Kind::ok},  // the next good load still works
  };
  for (const auto& c : cases) {
    auto r = thread.load(c.format, Bytes{1}, "x");
    EXPECT_EQ(r.status.kind, c.kind) << static_cast<int>(c.format);
  }
  // Four calls show that each case reached the decoder and none was turned away beforehand.
  EXPECT_EQ(calls, 4);
}

TEST(DecoderThread, ConcurrentRequestersAreServedOneAtATime) {
  std::atomic<int> inside{0}, most{0};
  ImageDecoderThread thread([&](ImageFormat, std::span<const std::uint8_t> bytes, std::string_view,
                                std::vector<std::uint8_t> recycled) {
    int now = ++inside;
    int seen = most.load();
    // A failed exchange reloads seen, so the loop ends once this thread has stored its count or
    // another has stored one at least as high.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    DecodedImage out = two_pixels(std::move(recycled));
    // Byte 4 belongs to the opaque second pixel. A tag in pixel 0 would be lost, because the
    // colour of a clear pixel is replaced by the filler.
    out.pixels[4] = bytes[0];  // the requester's own tag
    --inside;
    return out;
  });
  std::vector<std::thread> requesters;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 4; ++t)
    requesters.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        // Tags run from 0 to 199 (t = 3, i = 49) without a repeat, so a result handed to the wrong
        // requester shows up as a mismatch.
        auto tag = static_cast<std::uint8_t>(t * 50 + i);
        auto r = thread.load(ImageFormat::bmp, Bytes{tag}, "x");
        if (!r.ok() || r.pixels[4] != tag) ++wrong;
      }
    });
  for (auto& r : requesters) r.join();
  EXPECT_EQ(wrong.load(), 0);
  // A peak of 1 says both that the decoder ran and that no two calls overlapped.
  EXPECT_EQ(most.load(), 1);
}

TEST(DecoderThread, AfterQuitLoadsFailAtOnceAndTheThreadIsIdleBefore) {
  ImageDecoderThread thread([](ImageFormat, std::span<const std::uint8_t>, std::string_view,
                               std::vector<std::uint8_t> recycled) { return two_pixels(std::move(recycled)); });
  // The thread reaches its wait on its own schedule; the bound only keeps a
  // broken flag from hanging the test.
  for (int i = 0; i < 10000 && !thread.idle(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(thread.idle());
  thread.quit();
  // With the thread gone nobody would answer a queued request, so load() has to return a failure
  // by itself instead of waiting.
  auto r = thread.load(ImageFormat::bmp, Bytes{1}, "x");
  EXPECT_EQ(r.status.kind, DecodeStatus::Kind::quiet);
  thread.quit();  // twice is harmless
}

TEST(DecoderThread, LibraryDecodersRefusePsdAndHonourTheWebpSwitch) {
  // Declared before the decoder thread, so the pool outlives the thread whose decoders run jobs on
  // it.
  WorkerPool pool(2);
  ImageDecoderThread thread(library_decoders({.webp_supported = false, .run_two_jobs = two_job_runner(pool)}));
  auto psd = thread.load(ImageFormat::psd, Bytes{'8', 'B', 'P', 'S', 0, 1}, "bg\\title.psd");
  EXPECT_EQ(psd.status.kind, DecodeStatus::Kind::report);
  EXPECT_EQ(psd.status.number, decoders::kMsgPsdRefused);
  // These 12 bytes are a RIFF header and no picture data; the refusal comes from the switch being
  // off.
  auto webp = thread.load(ImageFormat::webp, Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, "a.webp");
  EXPECT_EQ(webp.status.kind, DecodeStatus::Kind::box);
  EXPECT_EQ(webp.status.text, decoders::kBoxWebpUnsupported);
}

// Two requesters load `.kcg` pictures whose parts go to the worker pool
// while this thread posts its own jobs there, as the frame step does: every
// picture arrives whole and every frame job runs (the ThreadSanitizer run
// over these tests watches the hand-offs).
TEST(DecoderThread, KcgPartsShareThePoolWithTheFrameStep) {
  WorkerPool pool(2);
  ImageDecoderThread thread(library_decoders({.run_two_jobs = two_job_runner(pool)}));
  Bytes bgra(64 * 32 * 4);
  // Alpha bytes sit at i = 4k + 3 and hold 28k + 22, which is never a multiple of 256. No pixel is
  // fully clear, so normalising leaves the bytes as written and the comparison can be exact.
  for (std::size_t i = 0; i < bgra.size(); ++i) bgra[i] = static_cast<std::uint8_t>(i * 7 + 1);
  const Bytes kcg = kcg_writer::write_kcg(64, 32, bgra);
  std::atomic<int> wrong{0};
  std::vector<std::thread> requesters;
  for (int t = 0; t < 2; ++t)
    requesters.emplace_back([&] {
      for (int i = 0; i < 20; ++i) {
        auto r = thread.load(ImageFormat::kcg, kcg, "a.kcg");
        if (!r.ok() || !std::equal(bgra.begin(), bgra.end(), r.pixels.begin())) ++wrong;
      }
    });
  std::atomic<int> parts{0};
  for (int i = 0; i < 200; ++i) pool.run(job_band, 4, [&](unsigned, unsigned) { ++parts; });
  for (auto& r : requesters) r.join();
  EXPECT_EQ(wrong.load(), 0);
  // 200 runs of four jobs each make 800; a lost or doubled job would change the sum.
  EXPECT_EQ(parts.load(), 800);
}

TEST(StatusDelivery, EachKindGoesToItsOutlet) {
  RecordingReporter reporter;
  std::vector<std::string> boxes, logs;
  std::vector<bool> default_captions;
  StatusOutlets outlets{&reporter,
                        [&](std::string_view t, bool default_caption) {
                          boxes.emplace_back(t);
                          default_captions.push_back(default_caption);
                        },
                        [&](std::string_view t) { logs.emplace_back(t); }};
  // Of these five deliveries only the fatal report returns true.
  EXPECT_TRUE(deliver_status(DecodeStatus::report(decoders::kMsgPsdRefused, "a.psd"), "", outlets));
  EXPECT_FALSE(deliver_status(DecodeStatus::box(decoders::kBoxWebpUnsupported), "", outlets));
  EXPECT_FALSE(deliver_status(DecodeStatus::box(decoders::kBoxUncompressPart2), "", outlets));
  EXPECT_FALSE(deliver_status(DecodeStatus::quiet("JPEG data damaged"), "", outlets));
  // An ok status can still carry a note, and the note is logged. The empty notes in the calls
  // above add no log line.
  EXPECT_FALSE(deliver_status(DecodeStatus{}, "rows missing", outlets));
  ASSERT_EQ(reporter.requests.size(), 1u);
  EXPECT_EQ(reporter.requests[0].number, decoders::kMsgPsdRefused);
  EXPECT_TRUE(reporter.requests[0].fatal);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(default_captions, (std::vector<bool>{false, true}));
  EXPECT_EQ(boxes[1], decoders::kBoxUncompressPart2);
  // The box shows code page 932: the Japanese text is no longer UTF-8.
  EXPECT_NE(boxes[0], decoders::kBoxWebpUnsupported);
  // ASCII letters and the space keep their byte values in code page 932, so the start of the text
  // still compares equal after the conversion.
  EXPECT_EQ(boxes[0].substr(0, 5), "WebP ");
  EXPECT_EQ(logs, (std::vector<std::string>{"JPEG data damaged", "rows missing"}));
}

}  // namespace
}  // namespace kivra::imaging
