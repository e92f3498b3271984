// The engine configuration file against the compiled-data writer and against
// bytes laid out by hand, and every refusal with its message.
#include "engine/config/engine_config_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "base/byte_writer.h"
#include "engine/config/config_messages.h"
#include "tools/kbn/config_writers.h"

namespace kivra::config {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr DesktopSize kDesktop{1920, 1080};

// The words here are chosen so that reading a whole word where one byte counts, or mixing up two
// fields, shows in the tests. A sound_mode of 0x302 must come out as 2, and the two unused words
// carry different bit patterns.
kbn::EngineConfig sample_config() {
  kbn::EngineConfig c;
  c.header_rest = {1, 2, 3, 4, 5, 6, 7, 8};
  c.screen_width = 1280;
  c.screen_height = 720;
  c.window_visible = 0x100;  // only the low byte counts: hidden
  // Eight bytes are stored, but the settings take the first seven, so the 9 must vanish. Of the
  // four sound bytes only the first two are taken, so 7 and 8 go the same way.
  c.image_extensions = {2, 1, 6, 0, 3, 4, 5, 9};
  c.sound_extensions = {2, 1, 7, 8};
  c.frame_thread = 1;
  c.debug_mode = 0x201;
  c.sound_mode = 0x302;
  c.resizable = 1;
  c.window_frame = 0;
  c.unused60 = 0xAAAAAAAA;
  c.loose_first_developing = 0;
  c.loose_first_packaged = 1;
  c.unused72 = 0x55555555;
  c.title = "\x83\x51\x81\x5B\x83\x80 KIVRA";  // CP932 bytes, second bytes in the ASCII range
  return c;
}

// The fixed fields, then a u16 title length and as many title bytes as given.
Bytes hand_made(std::uint32_t width, std::uint32_t height, std::uint32_t frame_thread, std::uint16_t title_length,
                std::string_view title_bytes) {
  // The length and the title bytes are separate arguments so that a case can claim more title than
  // it supplies. The fixed fields fill bytes 0 to 75, the length sits at 76 and the title starts
  // at 78.
  ByteWriter w;
  // The explicit 16 keeps the zero bytes, since a string_view made from the bare literal would end
  // at the first one. Bytes 4 and 5 are 0x2B and 0x02, little-endian for 0x022B, which is 555.
  w.raw(std::string_view("KVBN\x2B\x02\0\0\0\0\0\0\0\0\0\0", 16));
  w.u32(width);
  w.u32(height);
  w.u32(1);                                      // visible
  w.raw(std::string_view("\x01\x02\x03\x04\x05\x06\x00\x07", 8));
  w.raw(std::string_view("\x02\x01\x00\x00", 4));
  w.u32(frame_thread);
  // These eight words land at offsets 44, 48, 52 and so on up to 72, in the order debug mode,
  // sound mode, resizable, window frame, unused, loose first while developing, loose first when
  // packaged, unused.
  for (std::uint32_t v : {0u, 1u, 0u, 1u, 0u, 1u, 0u, 0u}) w.u32(v);
  w.u16(title_length);
  w.raw(title_bytes);
  return w.take();
}

Bytes hand_made_titled(std::string_view title) {
  // The cast keeps the low 16 bits of the size, so titles must stay under 65536 bytes for the
  // length to match them.
  return hand_made(800, 600, 0, static_cast<std::uint16_t>(title.size()), title);
}

TEST(EngineConfigFile, ReadsEveryFieldTheWriterWrites) {
  const kbn::EngineConfig c = sample_config();
  auto parsed = parse_engine_config_file(kbn::write_engine_config(c));
  ASSERT_TRUE(parsed.file) << parsed.error.number;
  // Parsing keeps each word as stored, such as 0x100 for the visibility, and leaves its meaning to
  // derive_game_settings. That is why raw values are expected here and interpreted ones further
  // down.
  const EngineConfigFile& f = *parsed.file;
  EXPECT_EQ(f.header[0], 'K');
  EXPECT_EQ(f.header[4], 0x2B);  // format 555
  // header_rest fills bytes 8 to 15 of the header, so its first value is found at 8 and its last
  // at 15.
  EXPECT_EQ(f.header[8], 1);
  EXPECT_EQ(f.header[15], 8);
  EXPECT_EQ(f.screen_width, 1280u);
  EXPECT_EQ(f.screen_height, 720u);
  EXPECT_EQ(f.window_visible, 0x100u);
  EXPECT_EQ(f.image_extensions, c.image_extensions);
  EXPECT_EQ(f.sound_extensions, c.sound_extensions);
  EXPECT_EQ(f.frame_thread, 1u);
  EXPECT_EQ(f.debug_mode, 0x201u);
  EXPECT_EQ(f.sound_mode, 0x302u);
  EXPECT_EQ(f.resizable, 1u);
  EXPECT_EQ(f.window_frame, 0u);
  EXPECT_EQ(f.unused60, 0xAAAAAAAAu);
  EXPECT_EQ(f.loose_first_developing, 0u);
  EXPECT_EQ(f.loose_first_packaged, 1u);
  EXPECT_EQ(f.unused72, 0x55555555u);
  EXPECT_EQ(f.title_length, c.title.size());
  EXPECT_EQ(f.title, c.title);

  auto derived = derive_game_settings(f, kDesktop);
  ASSERT_TRUE(derived.settings);
  // The comparison covers the whole structure, so a field added to GameSettings must either keep
  // its default for this sample or be set here.
  GameSettings expected;
  expected.screen_width = 1280;
  expected.screen_height = 720;
  expected.visible_at_start = false;
  expected.image_extensions = {2, 1, 6, 0, 3, 4, 5};
  expected.sound_extensions = {2, 1};
  expected.threaded_frames = true;
  expected.debug_mode = true;
  expected.sound_mode = 2;
  expected.resizable = true;
  expected.window_frame = false;
  expected.loose_first_developing = false;
  expected.loose_first_packaged = true;
  expected.title = c.title;
  // Each side is rounded up by itself to a power of two: 1280 gives 2048 and 720 gives 1024.
  expected.texture_width = 2048;
  expected.texture_height = 1024;
  EXPECT_EQ(*derived.settings, expected);
}

TEST(EngineConfigFile, ReadsBytesLaidOutByHand) {
  const Bytes bytes = hand_made(640, 480, 0, 5, "Hello");
  // 78 bytes come before the title and "Hello" adds 5. Checking the size first separates a slip in
  // the hand-made layout from a fault in the reader.
  ASSERT_EQ(bytes.size(), 83u);
  auto parsed = parse_engine_config_file(bytes);
  ASSERT_TRUE(parsed.file);
  auto derived = derive_game_settings(*parsed.file, kDesktop);
  ASSERT_TRUE(derived.settings);
  const GameSettings& g = *derived.settings;
  EXPECT_EQ(g.screen_width, 640);
  EXPECT_EQ(g.screen_height, 480);
  EXPECT_TRUE(g.visible_at_start);
  // The stored list is 1 to 6, then 0, then 7. A 0 is kept as an entry and does not end the list,
  // while the eighth byte is dropped.
  EXPECT_EQ(g.image_extensions, (std::array<std::uint8_t, 7>{1, 2, 3, 4, 5, 6, 0}));
  EXPECT_EQ(g.sound_extensions, (std::array<std::uint8_t, 2>{2, 1}));
  EXPECT_FALSE(g.threaded_frames);
  EXPECT_FALSE(g.debug_mode);    // 44
  EXPECT_EQ(g.sound_mode, 1);    // 48
  EXPECT_FALSE(g.resizable);     // 52
  EXPECT_TRUE(g.window_frame);   // 56
  EXPECT_TRUE(g.loose_first_developing);   // 64
  EXPECT_FALSE(g.loose_first_packaged);    // 68
  EXPECT_EQ(g.title, "Hello");

  // And the writer lays out the same bytes for the same values.
  kbn::EngineConfig c;
  // Written little-endian, this number gives the bytes 4B 56 42 4E, the "KVBN" that hand_made puts
  // first.
  c.stamp.tag = 0x4E42564B;
  c.screen_width = 640;
  c.screen_height = 480;
  c.image_extensions = {1, 2, 3, 4, 5, 6, 0, 7};
  c.sound_extensions = {2, 1, 0, 0};
  c.debug_mode = 0;
  c.sound_mode = 1;
  c.resizable = 0;
  c.window_frame = 1;
  c.unused60 = 0;
  c.loose_first_developing = 1;
  c.loose_first_packaged = 0;
  c.title = "Hello";
  // Fields not set above, among them window_visible, frame_thread and header_rest, come from the
  // defaults of kbn::EngineConfig. Those must be 1, 0 and zeros for the bytes to agree, so
  // changing a default breaks this line.
  EXPECT_EQ(kbn::write_engine_config(c), bytes);
}

TEST(EngineConfigFile, ScreenSizes) {
  struct Case {
    std::uint32_t width, height;
    int error;  // 0: accepted
    int expected_width, expected_height;
  };
  // Widths run from 128 to 8192 and heights from 16 to 8192, both ends included. Zero stands for
  // the desktop size only when both sides are zero; a single zero is refused like any other value
  // below the range.
  const Case cases[] = {
      {0, 0, 0, 1920, 1080},  // the desktop size
      {128, 16, 0, 128, 16},
      {8192, 8192, 0, 8192, 8192},
      {127, 600, kMsgValueRefused, 0, 0},
      {800, 8193, kMsgValueRefused, 0, 0},
      {8193, 600, kMsgValueRefused, 0, 0},
      {128, 15, kMsgValueRefused, 0, 0},
      {0, 600, kMsgValueRefused, 0, 0},
      {800, 0, kMsgValueRefused, 0, 0},
      {0x80000320u, 600, kMsgValueRefused, 0, 0},  // not a negative that slips under 8192
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    auto parsed = parse_engine_config_file(hand_made(c.width, c.height, 0, 1, "T"));
    // Parsing must succeed even for a bad size, because the range check belongs to
    // derive_game_settings. A refusal at this point would mean the check had moved and the order
    // of errors with it.
    ASSERT_TRUE(parsed.file);
    auto derived = derive_game_settings(*parsed.file, kDesktop);
    if (c.error) {
      EXPECT_FALSE(derived.settings);
      EXPECT_EQ(derived.error.number, c.error);
    } else {
      ASSERT_TRUE(derived.settings);
      EXPECT_EQ(derived.settings->screen_width, c.expected_width);
      EXPECT_EQ(derived.settings->screen_height, c.expected_height);
    }
  }
}

TEST(EngineConfigFile, TitlesAndTruncation) {
  struct Case {
    const char* what;
    Bytes bytes;
    int error;
    std::string title;
  };
  const std::string t128(128, 'a'), t129(129, 'b');
  // These 78 bytes end with the two length bytes. Dropping the last one leaves 77, so the length
  // itself cannot be read.
  Bytes fixed_only = hand_made_titled("");
  // The 128-byte limit applies to the stated length, so 129 is too long even with no title bytes
  // present. A length of 10 is within the limit, and with only 5 bytes there the file counts as
  // damaged. An empty title becomes a single space.
  const Case cases[] = {
      {"empty title", hand_made_titled(""), 0, " "},
      {"128 bytes", hand_made_titled(t128), 0, t128},
      {"129 bytes", hand_made_titled(t129), kMsgTitleTooLong, ""},
      {"129 bytes, none present", hand_made(800, 600, 0, 129, ""), kMsgTitleTooLong, ""},
      {"title past the end", hand_made(800, 600, 0, 10, "short"), kMsgCompiledFileDamaged, ""},
      {"cut inside the length", Bytes(fixed_only.begin(), fixed_only.end() - 1), kMsgCompiledFileDamaged, ""},
      {"empty file", Bytes{}, kMsgCompiledFileDamaged, ""},
      {"bytes after the title are ignored", [] {
         // The length stays 2, so the title ends at byte 80 and the two added bytes lie beyond it.
         Bytes b = hand_made_titled("ok");
         b.insert(b.end(), {'x', 'y'});
         return b;
       }(), 0, "ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A refused case leaves the title empty and an accepted one leaves the error 0, so both values
    // can be compared for every case, whichever step stopped it.
    int error = 0;
    std::string title;
    auto parsed = parse_engine_config_file(c.bytes);
    if (!parsed.file) {
      error = parsed.error.number;
    } else {
      auto derived = derive_game_settings(*parsed.file, kDesktop);
      if (derived.settings) title = derived.settings->title;
      else error = derived.error.number;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(title, c.title);
  }
}

TEST(EngineConfigFile, ChecksFollowTheEnginesOrder) {
  // A bad screen size is found before a long title, a long title before a bad frame-thread mode.
  auto first_error = [](const Bytes& b) {
    auto parsed = parse_engine_config_file(b);
    if (!parsed.file) return parsed.error.number;
    auto derived = derive_game_settings(*parsed.file, kDesktop);
    return derived.settings ? 0 : derived.error.number;
  };
  // For the size to be reported first, parsing has to let an over-long title through and leave its
  // refusal to derive_game_settings, after the size check.
  EXPECT_EQ(first_error(hand_made(100, 600, 0, 129, std::string(129, 'x'))), kMsgValueRefused);
  EXPECT_EQ(first_error(hand_made(800, 600, 5, 129, std::string(129, 'x'))), kMsgTitleTooLong);
  // A title of 40 is within the limit but cut short, so parsing already fails and the bad mode 5
  // is never looked at.
  EXPECT_EQ(first_error(hand_made(800, 600, 5, 40, "cut")), kMsgCompiledFileDamaged);
}

TEST(EngineConfigFile, FrameThreadModeIsTheWholeWord) {
  // 0x100 and 0x101 have low bytes 0 and 1. They would pass if this field were read like the
  // visibility, where only the low byte counts; here they must be refused.
  for (std::uint32_t mode : {0u, 1u, 2u, 0x100u, 0x101u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(mode);
    auto parsed = parse_engine_config_file(hand_made(800, 600, mode, 1, "T"));
    ASSERT_TRUE(parsed.file);
    auto derived = derive_game_settings(*parsed.file, kDesktop);
    if (mode <= 1) {
      ASSERT_TRUE(derived.settings);
      EXPECT_EQ(derived.settings->threaded_frames, mode == 1);
    } else {
      EXPECT_FALSE(derived.settings);
      EXPECT_EQ(derived.error.number, kMsgValueRefused);
    }
  }
}

TEST(EngineConfigFile, TextureSizes) {
  // Sizes go up to the next power of two, at least 256 and at most 4096. An exact power stays as
  // it is, 257 moves on to 512, and 5000 is held at 4096, so the texture can be smaller than the
  // screen.
  const std::pair<int, int> cases[] = {{128, 256},  {256, 256},   {257, 512},   {800, 1024},
                                       {2048, 2048}, {2049, 4096}, {5000, 4096}, {8192, 4096}};
  for (auto [extent, texture] : cases) EXPECT_EQ(texture_extent_for(extent), texture) << extent;
  auto parsed = parse_engine_config_file(hand_made(800, 600, 0, 1, "T"));
  auto derived = derive_game_settings(*parsed.file, kDesktop);
  EXPECT_EQ(derived.settings->texture_width, 1024);
  EXPECT_EQ(derived.settings->texture_height, 1024);
  parsed = parse_engine_config_file(hand_made(0, 0, 0, 1, "T"));
  derived = derive_game_settings(*parsed.file, kDesktop);
  EXPECT_EQ(derived.settings->texture_width, 2048);  // from the desktop's 1920
  // The desktop's 1080 is just over 1024, so the height doubles to 2048 as well.
  EXPECT_EQ(derived.settings->texture_height, 2048);
}

struct SourceFixture {
  std::map<std::string, Bytes> files;
  std::vector<std::string> asked;
  ConfigFileSource source() {
    // The returned function holds a pointer to the fixture, which must outlive it. It looks in the
    // map at each call, so a test can swap a file between two reads, and it notes the name even
    // when nothing is found.
    return [this](std::string_view name) -> std::optional<Bytes> {
      asked.emplace_back(name);
      auto it = files.find(std::string(name));
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
  }
};

TEST(ReadEngineConfiguration, ReadsThroughTheSourceAndReportsRefusals) {
  SourceFixture fx;
  RecordingReporter reporter;
  // Missing: the source reports it; the reader only stops.
  EXPECT_FALSE(read_engine_configuration(fx.source(), kDesktop, reporter));
  // Exactly one request is expected, with the backslash and lower case of the engine's own path.
  EXPECT_EQ(fx.asked, std::vector<std::string>{"kvbin\\kvcfg.kbn"});
  EXPECT_TRUE(reporter.requests.empty());

  fx.files["kvbin\\kvcfg.kbn"] = kbn::write_engine_config(sample_config());
  auto settings = read_engine_configuration(fx.source(), kDesktop, reporter);
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->screen_width, 1280);
  EXPECT_TRUE(reporter.requests.empty());

  fx.files["kvbin\\kvcfg.kbn"] = hand_made(127, 600, 0, 1, "T");
  EXPECT_FALSE(read_engine_configuration(fx.source(), kDesktop, reporter));
  // The reporter keeps its requests across the calls, so the count goes from 0 to 1 here and to 2
  // after the damaged file.
  ASSERT_EQ(reporter.requests.size(), 1u);
  EXPECT_EQ(reporter.requests[0].number, kMsgValueRefused);
  EXPECT_TRUE(reporter.requests[0].fatal);
  EXPECT_TRUE(reporter.requests[0].args.empty());

  // 40 bytes stop right before the frame-thread word at offset 40, so the fixed fields are
  // incomplete.
  fx.files["kvbin\\kvcfg.kbn"] = Bytes(40, 0);
  EXPECT_FALSE(read_engine_configuration(fx.source(), kDesktop, reporter));
  ASSERT_EQ(reporter.requests.size(), 2u);
  const ReportRequest& damaged = reporter.requests[1];
  EXPECT_EQ(damaged.number, kMsgCompiledFileDamaged);
  EXPECT_TRUE(damaged.fatal);
  ASSERT_EQ(damaged.args.size(), 2u);
  EXPECT_EQ(std::get<std::string>(damaged.args[0]), "kvbin\\kvcfg.kbn");
  // The second argument is the reason in words. Only its presence is checked, so the wording can
  // change freely.
  EXPECT_FALSE(std::get<std::string>(damaged.args[1]).empty());
}

}  // namespace
}  // namespace kivra::config
