// The movie commands from script text: a layer movie's frames against the
// clock, its end, its copy within the layer's bounds and its stop when the
// layer goes; the window movie's stored values, start, stop and failures;
// the queries and the file-kind probe.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "graphics/commands/layer_commands.h"
#include "graphics/layers/layer_tree.h"
#include "movie/movie_commands.h"
#include "tests/support/script_harness.h"
#include "tools/movie_fixtures/theora_fixture.h"

namespace kivra::movie {
namespace {

namespace fx = movie_fixtures;

const std::vector<std::uint8_t>& standard_movie() {
  static const std::vector<std::uint8_t> bytes = fx::make_theora_movie({});
  return bytes;
}

struct FakePlayer : WindowMoviePlayer {
  int result = 0;
  std::vector<std::string> calls;
  int start(const std::string& path, int attenuation) override {
    calls.push_back("start " + path + " " + std::to_string(attenuation));
    return result;
  }
  void stop() override { calls.push_back("stop"); }
  void set_attenuation(int attenuation) override { calls.push_back("volume " + std::to_string(attenuation)); }
};

struct MovieHarness : ::kivra::testing::ScriptHarness {
  std::unique_ptr<trees::Node> root = trees::make_root();
  graphics::LayerTree tree{*root, 640, 480, reporter};
  graphics::LayerContext layers{tree};
  MovieContext ctx{tree};
  FakePlayer player;
  std::map<std::string, std::vector<std::uint8_t>> files;  // by prepared name
  std::vector<std::string> window_files;
  std::vector<bool> playing_told;

  MovieHarness() {
    files["op.ogv"] = standard_movie();
    files["junk.ogv"] = std::vector<std::uint8_t>(300, 7);
    files["mpeg.mpg"] = {0, 0, 1, 0xBA, 0x44, 9, 9};
    ctx.now_ms = [this] { return clock; };
    ctx.read_file = [this](std::string_view n) -> std::optional<std::vector<std::uint8_t>> {
      auto it = files.find(std::string(n));
      if (it == files.end()) return std::nullopt;
      return it->second;
    };
    ctx.first_bytes = [this](std::string_view n) -> std::optional<std::vector<std::uint8_t>> {
      auto it = files.find(std::string(n));
      if (it == files.end()) return std::nullopt;
      return std::vector<std::uint8_t>(it->second.begin(), it->second.begin() + std::min<std::size_t>(5, it->second.size()));
    };
    ctx.window_file = [this](std::string_view n) -> std::optional<std::string> {
      for (const auto& f : window_files)
        if (f == n) return "/game/" + f;
      return std::nullopt;
    };
    ctx.message_box = [this](std::string_view t) { boxes.emplace_back(t); };
    ctx.window_playing_changed = [this](bool p) { playing_told.push_back(p); };
    ctx.player = &player;
    graphics::install_layer_commands(vm, layers);
    install_movie_commands(vm, ctx);
  }
  // A layer with its own w x h pixels, filled with one byte value.
  graphics::LayerRecord& add_layer(const std::string& path, int w, int h, std::uint8_t fill = 0x11) {
    trees::Node* n = tree.create_layer(path, 1);
    EXPECT_NE(n, nullptr);
    graphics::LayerRecord& r = *graphics::layer_of(*n);
    auto pixels = graphics::PixelBuffer::allocate(w, h, reporter);
    std::memset(pixels->data(), fill, pixels->capacity());
    graphics::install_image(r, std::move(*pixels));
    return r;
  }
  static int barcode_of(const graphics::LayerRecord& r) {
    const graphics::PixelBuffer& p = *r.owned_pixels;
    return fx::read_barcode(p.data(), p.stride(), std::min(p.width(), 66), std::min(p.height(), 50));
  }
  // The frame step's movie stage at a time.
  void step_at(std::uint32_t ms) {
    clock = ms;
    ctx.step_layer_movie();
  }
};

TEST(LayerMovie, FramesFollowTheClockAndTheMovieEndsOnItsLastFrame) {
  MovieHarness h;
  graphics::LayerRecord& layer = h.add_layer("W0/mv", 66, 50);
  ASSERT_TRUE(h.start(R"(layer_movie name="mv" file="OP.ogv"
loop
  wait frames=1
end
)"));
  h.frames(1);
  ASSERT_NE(h.ctx.layer_movie, nullptr);
  EXPECT_EQ(h.barcode_of(layer), 0);  // frame 0 at once
  struct Step {
    std::uint32_t ms;
    int frame;
  };
  for (const Step& s : {Step{1000, 0}, Step{1034, 1}, Step{1500, 15}, Step{1999, 29}, Step{2000, 30}, Step{2480, 44}}) {
    const std::uint64_t version = layer.pixel_version;
    h.step_at(s.ms);
    ASSERT_NE(h.ctx.layer_movie, nullptr) << s.ms;
    EXPECT_EQ(h.ctx.layer_movie->current_frame(), std::uint32_t(s.frame));
    EXPECT_EQ(h.barcode_of(layer), s.frame) << s.ms;
    EXPECT_EQ(layer.pixel_version != version, s.ms != 1000) << "a repeated frame is not copied again";
  }
  h.step_at(2500);  // frame 45 of 45: the end
  EXPECT_EQ(h.ctx.layer_movie, nullptr);
  EXPECT_EQ(h.barcode_of(layer), 44) << "the layer keeps the last frame shown";
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(LayerMovie, FramesAreCopiedOnlyWithinTheLayer) {
  struct Case {
    int w, h;
  };
  for (const Case& c : {Case{20, 10}, Case{66, 50}, Case{100, 80}, Case{1, 1}}) {
    MovieHarness h;
    graphics::LayerRecord& layer = h.add_layer("W0/mv", c.w, c.h, 0x11);
    ASSERT_TRUE(h.start("layer_movie name=\"mv\" file=\"op.ogv\"\nquit\n"));
    h.frames(1);
    const graphics::PixelBuffer& p = *layer.owned_pixels;
    ASSERT_EQ(p.width(), c.w);  // the layer is never resized
    ASSERT_EQ(p.height(), c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool inside = x < 66 && y < 50;
        const std::uint8_t alpha = p.pixel(x, y)[3];
        ASSERT_EQ(alpha, inside ? 255 : 0x11) << c.w << "x" << c.h << " at " << x << "," << y;
      }
    // The spare row and bytes past the picture stay as they were.
    const std::size_t used = p.stride() * std::size_t(c.h);
    for (std::size_t i = used; i < p.capacity(); ++i) ASSERT_EQ(p.data()[i], 0x11) << c.w << "x" << c.h;
  }
}

TEST(LayerMovie, DeletingTheLayerStopsTheMovie) {
  for (const char* after : {"delete_layer name=\"mv\"\n", "delete_layer name=\"mv\"\nset_layer name=\"mv\" number=0\n"}) {
    MovieHarness h;
    h.add_layer("W0/mv", 66, 50);
    ASSERT_TRUE(h.start(std::string("layer_movie name=\"mv\" file=\"op.ogv\"\nwait frames=1\n") + after +
                        "loop\n  wait frames=1\nend\n"));
    h.frames(1);
    ASSERT_NE(h.ctx.layer_movie, nullptr);
    h.frames(2);
    h.step_at(1500);
    EXPECT_EQ(h.ctx.layer_movie, nullptr) << after;
  }
}

TEST(LayerMovie, StartsOnlyForAFileThatDecodesAndStopsOnRequest) {
  MovieHarness h;
  h.add_layer("W0/mv", 66, 50);
  ASSERT_TRUE(h.start(R"(.var r int[4]
layer_movie name="mv" file="missing.ogv"
layer_movie_query playing=1 var=r[0]
layer_movie name="mv" file="op.ogv"
wait frames=1
layer_movie name="mv" file="missing.ogv"
wait frames=1
layer_movie name="mv" file="junk.ogv"
wait frames=1
layer_movie name="mv" file="op.ogv"
wait frames=1
layer_movie_stop
wait frames=1
layer_movie name="nothing" file="op.ogv"
)"));
  h.frames(1);
  ASSERT_NE(h.ctx.layer_movie, nullptr);
  h.frames(1);
  EXPECT_NE(h.ctx.layer_movie, nullptr) << "a missing file leaves the movie playing";
  h.frames(1);
  EXPECT_EQ(h.ctx.layer_movie, nullptr) << "a file that does not decode ends the old movie, nothing plays";
  h.step_at(1500);  // a frame step with nothing playing
  h.frames(1);
  EXPECT_NE(h.ctx.layer_movie, nullptr);
  h.frames(1);
  EXPECT_EQ(h.ctx.layer_movie, nullptr);
  h.frames(1);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg_no_such_layer});
  EXPECT_TRUE(h.boxes.empty());
}

TEST(WindowMovie, StoredRectangleVolumeAndQueries) {
  MovieHarness h;
  h.window_files = {"op.mpg"};
  ASSERT_TRUE(h.start(R"(.var r int[16]
movie_query width=1 var=r[0]
movie x=5 y=7
movie x+=10
movie x+=10 width=100 height*=2
movie_query x=1 var=r[1]
movie_query y=1 var=r[2]
movie_query width=1 var=r[3]
movie file="OP.MPG" y=9
movie_query x=1 var=r[4]
movie_query y=1 var=r[5]
movie_query width=1 var=r[6]
movie_query height=1 var=r[7]
movie volume=128
movie_query volume=1 var=r[8]
movie_stop
movie_query volume=1 var=r[9]
movie_query playing=1 var=r[10]
movie_query kind_of="mpeg.mpg" var=r[11]
movie_query kind_of="op.ogv" var=r[12]
movie_query kind_of="gone.mpg" var=r[13]
layer_movie_query kind_of="mpeg.mpg" var=r[14]
movie x/=0
movie_query x=1 var=r[15]
quit
)"));
  h.frames(1);
  EXPECT_EQ(h.i("r", 0), 0);
  EXPECT_EQ(h.i("r", 1), 25);  // += 10 twice
  EXPECT_EQ(h.i("r", 2), 7);
  EXPECT_EQ(h.i("r", 3), 100);
  EXPECT_EQ(h.i("r", 4), 0);    // a file without a position: the whole screen
  EXPECT_EQ(h.i("r", 5), 9);
  EXPECT_EQ(h.i("r", 6), 640);
  EXPECT_EQ(h.i("r", 7), 480);
  EXPECT_EQ(h.i("r", 8), 128);
  EXPECT_EQ(h.i("r", 9), 256);  // the stop resets the volume
  EXPECT_EQ(h.i("r", 10), 0);
  EXPECT_EQ(h.i("r", 11), kind_mpeg2);
  EXPECT_EQ(h.i("r", 12), kind_other);
  EXPECT_EQ(h.i("r", 13), kind_missing);
  EXPECT_EQ(h.i("r", 14), kind_mpeg2);
  EXPECT_EQ(h.i("r", 15), 0);  // division by 0 leaves the value
  EXPECT_TRUE(h.player.calls.size() == 1 && h.player.calls[0] == "stop");
  EXPECT_TRUE(h.reporter.requests.empty());
}

TEST(WindowMovie, StartStopAndFailures) {
  MovieHarness h;
  h.window_files = {"op.mpg"};
  ASSERT_TRUE(h.start(R"(.var r int[6]
movie file="missing.mpg" play=1
movie file="op.mpg" play=2
movie_query playing=1 var=r[0]
movie file="op.mpg" volume=128 play=1
movie_query playing=1 var=r[1]
movie volume=-5
movie play=0
movie_query playing=1 var=r[2]
wait frames=1
movie play=1
movie_query playing=1 var=r[3]
quit
)"));
  h.frames(1);
  EXPECT_TRUE(h.reporter.requests.empty());  // a missing file is passed over silently
  EXPECT_EQ(h.i("r", 0), 0);
  EXPECT_EQ(h.i("r", 1), 1);
  EXPECT_EQ(h.i("r", 2), 0);
  EXPECT_EQ(h.player.calls, (std::vector<std::string>{"start /game/op.mpg -1204", "volume -10000", "stop"}));
  EXPECT_EQ(h.playing_told, (std::vector<bool>{true, false}));
  h.player.result = -100;
  h.frames(1);
  EXPECT_EQ(h.i("r", 3), 0) << "playing only after a successful start";
  EXPECT_EQ(h.boxes, std::vector<std::string>{"ムービー再生エラー (Error No.-100)"});
  EXPECT_EQ(h.playing_told, (std::vector<bool>{true, false}));
}

TEST(WindowMovie, PlayWithoutAFileIsReportedAndFails) {
  MovieHarness h;
  ASSERT_TRUE(h.start("movie play=1\nquit\n"));
  h.frames(1);
  EXPECT_EQ(h.numbers(), std::vector<int>{msg_no_movie_file});
  EXPECT_FALSE(h.reporter.requests.at(0).fatal);
  EXPECT_TRUE(h.player.calls.empty());
  EXPECT_FALSE(h.ctx.window.playing);
}

TEST(WindowMovie, TheEndOfTheMovieClearsPlaying) {
  MovieHarness h;
  h.window_files = {"op.mpg"};
  ASSERT_TRUE(h.start("movie file=\"op.mpg\" play=1\nloop\n  wait frames=1\nend\n"));
  h.frames(1);
  ASSERT_TRUE(h.ctx.window.playing);
  h.ctx.window_movie_ended();
  EXPECT_FALSE(h.ctx.window.playing);
  EXPECT_EQ(h.playing_told, (std::vector<bool>{true, false}));
  EXPECT_EQ(h.player.calls.back(), "stop");
}

}  // namespace
}  // namespace kivra::movie
