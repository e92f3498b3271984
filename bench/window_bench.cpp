// Input and window costs:
//   BENCH input_frame_ns: one frame's event pump and input update with 16
//     keys held and the mouse moving (headless window system).
//   BENCH input_latency_frames: frames from an event injected before frame
//     N's pump to the picture that shows the script's answer (0: frame N itself).
//   BENCH idle_cpu_still_720p_percent, idle_cpu_animated_720p_percent,
//     idle_cpu_demo_percent: processor time of this process over wall time
//     while a game runs 10 s in a real window on a private Xvfb: a still
//     1280x720 scene (a background, a figure and a half-clear text box), the
//     same scene animated (a figure walking across, the box fading in and
//     out, a small blinking mark), and the built demo (games/demo/out/game,
//     or $KIVRA_BENCH_DEMO); skipped without Xvfb.
#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "engine/engine.h"
#include "engine/modules/game_modules.h"
#include "engine/screenshot.h"
#include "graphics/writers/image_encoders.h"
#include "platform/headless/headless_window.h"
#include "platform/platform.h"
#include "tests/platform/xvfb.h"
#include "tools/fixture/game_folder.h"
#include "window/input_state.h"

using namespace kivra;

namespace {

void input_frame_ns() {
  platform::HeadlessWindowSystem system;
  auto window = system.create_window({"bench", 1280, 720, false, false, true});
  window::InputState input;
  vm::system::SystemInfo info;
  std::vector<platform::Event> held;
  for (int k = 0; k < 16; ++k) {
    platform::Event e;
    e.type = platform::EventType::key_down;
    e.key = 'A' + k;
    held.push_back(e);
  }
  system.queue_events(held);
  (void)system.poll_events();
  const window::PointerMapping mapping{0, 0, 1280, 720, 1280, 720};
  const int frames = 200000;
  const auto t0 = std::chrono::steady_clock::now();
  for (int f = 0; f < frames; ++f) {
    platform::Event move;
    move.type = platform::EventType::mouse_move;
    move.x = f % 1280;
    move.y = f % 720;
    system.post_event(move);
    for (const auto& e : system.poll_events())
      if (e.type == platform::EventType::mouse_move) input.on_move();
    window::FramePoll p;
    p.window_active = true;
    p.keyboard = system.keyboard_state();
    const platform::MouseState m = system.mouse_state();
    p.left = m.left;
    p.pointers[0] = window::map_pointer(m.x, m.y, mapping);
    input.poll(p, info);
    input.update(info);
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / frames;
  std::printf("BENCH input_frame_ns %.1f ns (16 keys held, %lld presses of A)\n", ns,
              static_cast<long long>(info.keys['A'].press_count));
}

bool write_solid_png(const std::filesystem::path& file, int w, int h, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  std::vector<std::uint8_t> bgra;
  for (int i = 0; i < w * h; ++i) bgra.insert(bgra.end(), {b, g, r, 0xFF});
  return engine::write_png_bgra(file, bgra, w, h);
}

// An RGBA PNG of w x h from pixel(x, y) -> {b, g, r, a}.
template <class Pixel>
bool write_alpha_png(const std::filesystem::path& file, int w, int h, Pixel pixel) {
  std::vector<std::uint8_t> bgra;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::array<std::uint8_t, 4> p = pixel(x, y);
      bgra.insert(bgra.end(), p.begin(), p.end());
    }
  const writers::Encoded e =
      writers::encode_png(ImageView{bgra.data(), w, h, static_cast<std::size_t>(w) * 4, true}, 1);
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(e.bytes.data()), static_cast<std::streamsize>(e.bytes.size()));
  return e.ok() && out.good();
}

// The pictures of the still and animated scenes.
void write_scene_pictures(const std::filesystem::path& game) {
  write_solid_png(game / "bg.png", 1280, 720, 90, 60, 30);
  // A figure: an opaque ellipse on a clear ground, so its edges blend.
  write_alpha_png(game / "figure.png", 320, 560, [](int x, int y) {
    const double dx = (x - 160) / 160.0, dy = (y - 280) / 280.0;
    return std::array<std::uint8_t, 4>{std::uint8_t(x), std::uint8_t(y), 200,
                                       std::uint8_t(dx * dx + dy * dy <= 1.0 ? 0xFF : 0)};
  });
  write_alpha_png(game / "box.png", 1200, 200, [](int, int) { return std::array<std::uint8_t, 4>{40, 20, 10, 0xA0}; });
  write_solid_png(game / "mark.png", 24, 24, 255, 255, 255);
}

std::unique_ptr<engine::Engine> make_engine(platform::Platform& p, const std::filesystem::path& game,
                                            std::uint64_t frames, const std::filesystem::path& locks) {
  engine::EngineOptions o;
  o.game_folder = game;
  o.argv = {(game / "kivra").string()};
  o.max_frames = frames;
  o.settings.lock_folder = locks.string();
  static std::ostringstream quiet;
  o.diagnostics = &quiet;
  auto e = std::make_unique<engine::Engine>(p, std::move(o));
  engine::install_game_modules(*e);
  return e;
}

void input_latency_frames() {
  // A key press moves the dot; the frame whose picture shows it is counted.
  fixture::GameFolder game(R"(.config width=128 height=96
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="dot" number=0 file="dot.png" order=2
loop
  if key_frames[32] == 1
    set_layer name="dot" number=0 x=100
  end
  wait frames=1
end
)");
  write_solid_png(game.path() / "bg.png", 128, 96, 0, 0, 0);
  write_solid_png(game.path() / "dot.png", 8, 6, 255, 255, 255);
  platform::PlatformOptions po;
  po.backend = platform::Backend::headless;
  po.fake_clock = true;
  po.lock_folder = (game.path() / "locks").string();
  std::filesystem::create_directories(po.lock_folder);
  auto p = platform::make_headless_platform(po);
  auto e = make_engine(*p, game.path(), 20, po.lock_folder);
  auto* windows = dynamic_cast<platform::HeadlessWindowSystem*>(p->windows.get());
  const std::uint64_t inject = 10;
  std::optional<std::uint64_t> shown;
  auto present = e->frame_stage(FrameStageId::present);
  e->frame_stage(FrameStageId::present) = [&] {
    const int r = present();
    const std::uint64_t f = e->frame_counter;
    if (f + 1 == inject) {  // after this frame comes frame `inject`'s pump
      platform::Event key;
      key.type = platform::EventType::key_down;
      key.key = 32;
      windows->post_event(key);
    }
    if (auto frame = e->presented_frame(); frame && !shown && f >= inject) {
      const std::size_t at = (std::size_t(2) * frame->width + 100) * 4;  // row 2, x 100
      if (frame->pixels[at] == 255) shown = f;
    }
    return r;
  };
  e->run();
  if (shown)
    std::printf("BENCH input_latency_frames %llu\n", static_cast<unsigned long long>(*shown - inject));
  else
    std::printf("BENCH input_latency_frames not shown\n");
}

double cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Processor time over wall time from frame 60 to frame 660 (10 s at 60 per second).
std::optional<double> idle_cpu_percent(const std::filesystem::path& game) {
  platform::PlatformOptions po;
  po.backend = platform::Backend::sdl;
  const auto locks = std::filesystem::temp_directory_path() / "kivra-bench-locks";
  std::filesystem::create_directories(locks);
  po.lock_folder = locks.string();
  auto p = platform::make_platform(po);
  if (p->backend_name != "sdl") return std::nullopt;
  auto e = make_engine(*p, game, 660, locks);
  double cpu0 = 0;
  std::chrono::steady_clock::time_point t0;
  auto input = e->frame_stage(FrameStageId::input);
  e->frame_stage(FrameStageId::input) = [&] {
    if (e->frame_counter == 60) {
      cpu0 = cpu_seconds();
      t0 = std::chrono::steady_clock::now();
    }
    return input ? input() : 0;
  };
  e->run();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return wall > 0 ? std::optional<double>(100.0 * (cpu_seconds() - cpu0) / wall) : std::nullopt;
}

void idle_cpu() {
  platform::testing::Xvfb server;
  if (!server.running()) {
    std::printf("BENCH idle_cpu_still_720p_percent skipped (no Xvfb)\n");
    return;
  }
  server.use();
  fixture::GameFolder still(R"(.config width=1280 height=720
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="figure" number=0 file="figure.png" order=2 x=480 y=160
set_layer name="box" number=0 file="box.png" order=3 x=40 y=500
loop
  wait frames=1
end
)");
  write_scene_pictures(still.path());
  if (auto pct = idle_cpu_percent(still.path()))
    std::printf("BENCH idle_cpu_still_720p_percent %.1f %%\n", *pct);
  // Most of the picture stays; what moves is what a visual novel moves.
  fixture::GameFolder animated(R"(.config width=1280 height=720
.var fx int
.var fade int
.var step int
.var f int
.label SYSTEM_START
set_layer name="bg" number=0 file="bg.png" order=1
set_layer name="figure" number=0 file="figure.png" order=2 x=0 y=160
set_layer name="box" number=0 file="box.png" order=3 x=40 y=500
set_layer name="mark" number=0 file="mark.png" order=4 x=1200 y=660
step = 8
loop
  f += 1
  fx = (fx + 4) % 960
  set_layer name="figure" number=0 x=(fx)
  fade += step
  if fade >= 256
    step = -8
  end
  if fade <= 0
    step = 8
  end
  set_layer name="box" number=0 opacity=(fade)
  set_layer name="mark" number=0 visible=((f / 30) % 2)
  wait frames=1
end
)");
  write_scene_pictures(animated.path());
  if (auto pct = idle_cpu_percent(animated.path()))
    std::printf("BENCH idle_cpu_animated_720p_percent %.1f %%\n", *pct);
  const char* demo_override = std::getenv("KIVRA_BENCH_DEMO");
  const std::filesystem::path demo = demo_override && *demo_override
                                         ? std::filesystem::path(demo_override)
                                         : std::filesystem::path(KIVRA_SOURCE_DIR) / "games/demo/out/game";
  if (std::filesystem::is_directory(demo)) {
    if (auto pct = idle_cpu_percent(demo)) std::printf("BENCH idle_cpu_demo_percent %.1f %%\n", *pct);
  } else {
    std::printf("BENCH idle_cpu_demo_percent skipped (make demo builds games/demo/out/game)\n");
  }
}

}  // namespace

int main() {
  input_frame_ns();
  input_latency_frames();
  idle_cpu();
  return 0;
}
