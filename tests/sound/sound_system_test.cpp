// The sound system under a virtual clock: passes every 10 ms, the mixer
// rendering what a device would play in between. Ramp-valued files at 1000
// frames a second mixed at 1000 frames a second make each output sample
// tell which frame of the file played then, and at what gain.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/audio_device.h"
#include "sound/laws.h"
#include "sound/sound_system.h"
#include "tools/audio_fixtures/audio_fixtures.h"
#include "base/trees/tree_ops.h"

namespace kivra::sound {
namespace {

namespace fx = audio_fixtures;

TEST(SoundLaws, VolumePanAndSpeed) {
  struct {
    std::int64_t in;
    std::int32_t mb;
  } volumes[] = {{256, 0}, {128, -1204}, {64, -2408}, {1, -9632}, {0, -10000}, {-5, -10000}, {300, 0}};
  for (auto c : volumes) EXPECT_EQ(volume_mb(c.in), c.mb) << "volume " << c.in;
  struct {
    std::int64_t in;
    std::int32_t mb;
  } pans[] = {{0, -10000}, {128, -1204}, {256, 0}, {384, 1204}, {512, 10000}, {600, 0}, {-1, 0}};
  for (auto c : pans) EXPECT_EQ(pan_mb(c.in), c.mb) << "pan " << c.in;
  struct {
    std::int64_t in;
    std::uint32_t rate, hz;
  } speeds[] = {{256, 44100, 44100}, {0, 44100, 22050}, {512, 44100, 66150}, {128, 22050, 16538},
                {513, 44100, 44100}, {-1, 8000, 8000}, {384, 11025, 13781}};
  for (auto c : speeds) EXPECT_EQ(speed_frequency(c.in, c.rate), c.hz) << "speed " << c.in;
}

TEST(SoundMixer, GainOfMinus1204IsAQuarter) {
  Mixer mixer(1000);
  auto v = mixer.create(PcmFormat::of(1, 1000, 16));
  std::vector<std::int16_t> pcm(1000, 16000);
  mixer.write(*v, 0, {reinterpret_cast<const std::uint8_t*>(pcm.data()), pcm.size() * 2});
  mixer.play(*v, true);
  mixer.set_volume(*v, -1204);
  mixer.set_pan(*v, -1204);  // towards the left: the right side is a quarter again
  std::int16_t out[8];
  mixer.mix(out, 4);
  EXPECT_NEAR(out[0], 4000, 2);
  EXPECT_NEAR(out[1], 1000, 2);
}

struct Rig {
  std::uint32_t now = 5000;
  Mixer mixer{1000};
  platform::NullAudioDevice device;
  std::vector<std::int16_t> out;  // stereo frames as the device played them
  SoundSystem sys{mixer, hooks()};

  Rig() {
    device.advance_to(now);  // device frame k plays at now + k ms
    device.open({1000, 2, 100}, [this](std::int16_t* s, std::size_t n) {
      mixer.mix(s, n);
      out.insert(out.end(), s, s + 2 * n);
    });
  }
  SoundHooks hooks() {
    SoundHooks h;
    h.now_ms = [this] { return now; };
    h.advance_device = [this](std::uint32_t t) { device.advance_to(t); };
    return h;
  }
  // A sound object under the base with a 3-second ramp loaded.
  trees::Node* object(std::string_view name, std::size_t frames = 3000) {
    trees::Node* n = trees::link_child(sys.base(), std::make_unique<trees::Node>(std::string(name), false, 0));
    n->set_record(std::make_unique<SoundRecord>());
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(fx::pcm_wav(fx::ramp(frames, 1, 1), 1, 1000, 16));
    Command c{n, Code::load, 0, std::string(name), bytes, open_wav_stream(bytes).decoder};
    sys.post_and_wait(std::move(c));
    return n;
  }
  void post(trees::Node* n, Code code, std::int64_t v = 0) { sys.post(Command{n, code, v, {}, {}, {}}); }
  void run(std::uint32_t ms) {
    for (std::uint32_t t = 0; t < ms; t += 10) {
      now += 10;
      sys.pass(now);
    }
  }
  std::int16_t left(std::size_t frame) const { return out.at(2 * frame); }
  std::int16_t right(std::size_t frame) const { return out.at(2 * frame + 1); }
};

SoundRecord& rec(trees::Node* n) { return *sound_of(*n); }

TEST(SoundSystem, BaseCarriesTheSilentSound) {
  Rig rig;
  const SoundRecord& base = rec(&rig.sys.base());
  EXPECT_EQ(rig.sys.base().name(), "S0");
  EXPECT_EQ(base.state, State::loaded);
  EXPECT_EQ(base.format, format_wav);
  EXPECT_EQ(base.length_ms, 500);
}

TEST(SoundSystem, MixedSamplesShowPositionGainAndPan) {
  Rig rig;
  trees::Node* n = rig.object("ramp");
  rig.post(n, Code::set_start, 1000);
  rig.post(n, Code::play, 0);
  rig.run(10);  // processed in this pass; the device then plays frames 0-9
  rig.post(n, Code::set_volume, 128);
  rig.run(10);
  rig.post(n, Code::set_pan, 0);  // hard left
  rig.run(10);
  // The ramp from 1 s at full gain.
  EXPECT_EQ(rig.left(0), 1000);
  EXPECT_EQ(rig.right(9), 1009);
  // Volume 128 is -1204 mB, a quarter.
  EXPECT_NEAR(rig.left(15), 1015 / 4, 1);
  EXPECT_NEAR(rig.right(15), 1015 / 4, 1);
  // Hard left: nothing on the right.
  EXPECT_NEAR(rig.left(25), 1025 / 4, 1);
  EXPECT_EQ(rig.right(25), 0);
}

TEST(SoundSystem, AClockThatRunsAheadIsCaughtUpWithoutSkippingHalves) {
  // A simulated clock can move seconds between two passes; the device then
  // renders them all at once, and without refills in between it would play
  // each half of the one-second ring again instead of the file.
  Rig rig;
  trees::Node* n = rig.object("jump", 8000);
  rig.post(n, Code::play, 0);
  rig.run(10);
  rig.now += 4000;
  rig.sys.pass(rig.now);
  ASSERT_GE(rig.out.size() / 2, 4010u);
  for (std::size_t frame : {600u, 1100u, 2500u, 3999u}) EXPECT_EQ(rig.left(frame), static_cast<std::int16_t>(frame)) << frame;
}

TEST(SoundSystem, ACommandAfterTheClockRanAheadIsTakenAtTheClocksTime) {
  // The scripts wait for a play command, so it was posted at the clock's
  // present: taken in the first catch-up step, the sound would start
  // seconds before its frame in what the device played.
  Rig rig;
  trees::Node* n = rig.object("late");
  rig.run(10);
  rig.now += 2000;
  rig.post(n, Code::play, 0);
  rig.sys.pass(rig.now);
  rig.run(100);
  ASSERT_GE(rig.out.size() / 2, 2100u);
  for (std::size_t frame : {100u, 1000u, 2005u}) EXPECT_EQ(rig.left(frame), 0) << frame;
  for (std::size_t frame : {2011u, 2050u}) EXPECT_EQ(rig.left(frame), static_cast<std::int16_t>(frame - 2010)) << frame;
}

TEST(SoundSystem, ACommandPostedBetweenTwoPassesTakesEffectAtItsPostingTime) {
  // On a simulated clock the scripts can post while the sound thread is
  // between passes and the clock runs on before the next one: the command
  // belongs where it was posted, not at either pass, whatever the timing.
  Rig rig;
  trees::Node* n = rig.object("between");
  rig.run(10);
  rig.now += 500;
  rig.post(n, Code::play, 0);
  rig.now += 1500;
  rig.sys.pass(rig.now);
  ASSERT_GE(rig.out.size() / 2, 2010u);
  for (std::size_t frame : {100u, 505u}) EXPECT_EQ(rig.left(frame), 0) << frame;
  for (std::size_t frame : {511u, 900u, 2000u}) EXPECT_EQ(rig.left(frame), static_cast<std::int16_t>(frame - 510)) << frame;
}

TEST(SoundSystem, PlayCountTwoPlaysTheSecondPassFromTheLoopPoint) {
  Rig rig;
  trees::Node* n = rig.object("twice");
  rig.post(n, Code::set_end, 300);
  rig.post(n, Code::set_loop, 100);
  rig.post(n, Code::set_play_limit, 2);
  rig.post(n, Code::play, 0);
  rig.run(1500);
  EXPECT_EQ(rec(n).state, State::idle);
  EXPECT_EQ(rec(n).plays_done, 2u);
  EXPECT_EQ(rig.left(299), 299);
  EXPECT_EQ(rig.left(300), 100);
  EXPECT_EQ(rig.left(499), 299);
  EXPECT_EQ(rig.left(500), 0);
  EXPECT_EQ(rig.left(1200), 0);
  EXPECT_EQ(rig.mixer.voice_count(), 0u);  // released
}

TEST(SoundSystem, FadeInTimeZeroJumpsToTheTarget) {
  Rig rig;
  trees::Node* n = rig.object("jump");
  rig.post(n, Code::set_target, 200);
  rig.post(n, Code::play, 0);
  rig.run(10);
  EXPECT_EQ(rec(n).volume, 200);
  EXPECT_EQ(rec(n).state, State::playing);
}

TEST(SoundSystem, FadesFollowTheClockAndAFadeOutEndsIdle) {
  Rig rig;
  trees::Node* n = rig.object("fade");
  rig.post(n, Code::play, 1000);
  rig.run(10);
  EXPECT_EQ(rec(n).state, State::fading_in);
  rig.run(500);
  EXPECT_NEAR(rec(n).volume, 128, 4);
  rig.run(600);
  EXPECT_EQ(rec(n).volume, 256);
  EXPECT_EQ(rec(n).state, State::playing);
  rig.post(n, Code::fade_out, 400);
  rig.run(200);
  EXPECT_EQ(rec(n).state, State::fading_out);
  EXPECT_NEAR(rec(n).volume, 128, 16);
  rig.run(300);
  EXPECT_EQ(rec(n).state, State::idle);
  EXPECT_EQ(rec(n).volume, 256);  // ready for the next play
  // A fade-out of time 0 ends at once.
  rig.post(n, Code::play, 0);
  rig.run(20);
  rig.post(n, Code::fade_out, 0);
  rig.run(10);
  EXPECT_EQ(rec(n).state, State::idle);
}

TEST(SoundSystem, PlayDuringAFadeOutReturnsToTheFormerLevel) {
  Rig rig;
  trees::Node* n = rig.object("back");
  rig.post(n, Code::set_volume, 200);
  rig.post(n, Code::play, 0);
  rig.run(10);
  rig.post(n, Code::fade_out, 1000);
  rig.run(500);
  rig.post(n, Code::play, 100);
  rig.run(200);
  EXPECT_EQ(rec(n).state, State::playing);
  EXPECT_EQ(rec(n).volume, 200);
}

TEST(SoundSystem, NegativeStartPlaysSilenceFirst) {
  Rig rig;
  trees::Node* n = rig.object("late");
  rig.post(n, Code::set_start, -200);
  rig.post(n, Code::play, 0);
  rig.run(400);
  for (std::size_t f = 0; f < 200; ++f) ASSERT_EQ(rig.left(f), 0) << f;
  EXPECT_EQ(rig.left(201), 1);
  EXPECT_EQ(rig.left(300), 100);
}

TEST(SoundSystem, PointsOutsideTheFileAreTakenAsZero) {
  Rig rig;
  trees::Node* n = rig.object("points");
  rig.post(n, Code::set_loop, 3000);
  rig.post(n, Code::set_start, 5000);
  rig.post(n, Code::set_end, 9999);
  rig.run(10);
  EXPECT_EQ(rec(n).loop_point, 0);
  EXPECT_EQ(rec(n).start_point, 0);
  EXPECT_EQ(rec(n).end_point, 3000);
}

TEST(SoundSystem, LoopAtOrAfterTheEndDoesNotHang) {
  Rig rig;
  trees::Node* n = rig.object("stuck");
  rig.post(n, Code::set_loop, 2000);
  rig.post(n, Code::set_end, 500);
  rig.post(n, Code::play, 0);
  rig.run(3000);  // endless loops over an empty section: every pass returns
  EXPECT_TRUE(rec(n).is_playing());
  EXPECT_EQ(rig.left(499), 499);
  EXPECT_EQ(rig.left(1500), 0);
  // With a play count the object still ends.
  rig.post(n, Code::release);
  n = rig.object("stuck2");
  rig.post(n, Code::set_end, 0);
  rig.post(n, Code::set_play_limit, 3);
  rig.post(n, Code::play, 0);
  rig.run(100);
  EXPECT_EQ(rec(n).state, State::idle);
}

TEST(SoundSystem, GroupVolumeAndSwitchScaleTheObjectsUnderThem) {
  Rig rig;
  trees::Node* g = trees::link_child(rig.sys.base(), std::make_unique<trees::Node>("bgm", true, 0));
  g->set_record(std::make_unique<SoundRecord>());
  trees::Node* n = trees::link_child(*g, std::make_unique<trees::Node>("a", false, 0));
  n->set_record(std::make_unique<SoundRecord>());
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(fx::pcm_wav(std::vector<std::int16_t>(3000, 8000), 1, 1000, 16));
  rig.sys.post_and_wait(Command{n, Code::load, 0, "a", bytes, open_wav_stream(bytes).decoder});
  rig.post(g, Code::set_volume, 128);
  rig.post(n, Code::play, 0);
  rig.run(100);
  EXPECT_NEAR(rig.left(50), 2000, 2);
  {
    std::lock_guard t(rig.sys.tree_lock());
    rec(g).switch_value = 0;
  }
  rig.run(100);
  EXPECT_EQ(rig.left(150), 0);
}

TEST(SoundSystem, PauseKeepsThePosition) {
  Rig rig;
  trees::Node* n = rig.object("hold");
  rig.post(n, Code::play, 0);
  rig.run(100);
  rig.post(&rig.sys.base(), Code::pause, 1);  // the base and everything under it
  rig.run(200);
  EXPECT_TRUE(rec(n).paused);
  EXPECT_EQ(rig.left(250), 0);
  rig.post(&rig.sys.base(), Code::pause, 0);
  rig.run(100);
  // It goes on from where it stopped (file frame 100).
  EXPECT_NEAR(rig.left(320), 120, 12);
}

TEST(SoundSystem, AFullQueueWaitsForSpaceInsteadOfOverwriting) {
  Rig rig;
  trees::Node* n = rig.object("queue");
  for (int i = 0; i < 3000; ++i) rig.post(n, Code::set_pan, i % 513);
  rig.sys.post_and_wait(Command{n, Code::set_speed, 300, {}, {}, {}});
  EXPECT_EQ(rec(n).pan, 2999 % 513);
  EXPECT_EQ(rec(n).speed, 300);
}

TEST(SoundSystem, StoppingMixesUpToTheEngineClockBeforeTheSoundsStop) {
  // On a simulated clock the engine may run seconds ahead of the thread's
  // last pass; what played in that time still reaches a device that mixes
  // on the engine clock (a recording of a run must not end in silence).
  std::atomic<std::uint32_t> clock{5000};
  Mixer mixer(1000);
  platform::NullAudioDevice device;
  std::vector<std::int16_t> out;
  device.open({1000, 2, 100}, [&](std::int16_t* s, std::size_t n) {
    mixer.mix(s, n);
    out.insert(out.end(), s, s + 2 * n);
  });
  SoundHooks h;
  h.now_ms = [&] { return clock.load(); };
  h.advance_device = [&](std::uint32_t t) { device.advance_to(t); };
  SoundSystem sys(mixer, h);
  sys.start([] { return true; });
  trees::Node* n;
  {
    std::lock_guard t(sys.tree_lock());
    n = trees::link_child(sys.base(), std::make_unique<trees::Node>("loop", false, 0));
    n->set_record(std::make_unique<SoundRecord>());
  }
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(fx::pcm_wav(fx::ramp(1000, 1, 1), 1, 1000, 16));
  sys.post_and_wait(Command{n, Code::load, 0, "loop", bytes, open_wav_stream(bytes).decoder});
  sys.post_and_wait(Command{n, Code::play, 0, {}, {}, {}});
  clock.fetch_add(3000);
  sys.stop();
  device.close();
  ASSERT_GE(out.size() / 2, 3000u);
  int loud = 0;
  for (std::size_t f = out.size() / 2 - 500; f < out.size() / 2; ++f) loud += out[2 * f] != 0;
  EXPECT_GT(loud, 400) << "the last half second is silent";
}

TEST(SoundSystem, TheThreadProcessesCommandsWhileTheDeviceMixes) {
  // The sound thread, a device thread mixing and this thread posting and
  // reading under the tree lock (run under ThreadSanitizer too).
  std::atomic<std::uint32_t> clock{0};
  Mixer mixer(8000);
  SoundHooks h;
  h.now_ms = [&] { return clock.load(); };
  SoundSystem sys(mixer, h);
  sys.start([] { return true; });
  std::atomic<bool> done{false};
  std::thread device([&] {
    std::int16_t buf[512];
    while (!done.load()) {
      mixer.mix(buf, 256);
      clock.fetch_add(5);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  auto bytes = std::make_shared<const std::vector<std::uint8_t>>(fx::pcm_wav(fx::ramp(4000, 2, 7), 2, 11025, 16));
  std::vector<trees::Node*> nodes;
  for (int i = 0; i < 8; ++i) {
    trees::Node* n;
    {
      std::lock_guard t(sys.tree_lock());
      n = trees::link_child(sys.base(), std::make_unique<trees::Node>("o" + std::to_string(i), false, 0));
      n->set_record(std::make_unique<SoundRecord>());
    }
    sys.post_and_wait(Command{n, Code::load, 0, "o", bytes, open_wav_stream(bytes).decoder});
    sys.post(Command{n, Code::set_speed, 100 + 40 * i, {}, {}, {}});
    sys.post_and_wait(Command{n, Code::play, 50, {}, {}, {}});
    nodes.push_back(n);
  }
  for (int round = 0; round < 20; ++round) {
    for (trees::Node* n : nodes) sys.post(Command{n, Code::set_volume, round * 10, {}, {}, {}});
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard t(sys.tree_lock());
    for (trees::Node* n : nodes) EXPECT_LE(rec(n).volume, 256);
  }
  for (trees::Node* n : nodes) sys.post(Command{n, Code::release, 0, {}, {}, {}});
  sys.wait(sys.post(Command{nodes[0], Code::nothing, 0, {}, {}, {}}));
  {
    std::lock_guard t(sys.tree_lock());
    for (trees::Node* n : nodes) trees::unlink(*n);
  }
  sys.stop();
  done = true;
  device.join();
  EXPECT_EQ(mixer.voice_count(), 0u);
}

}  // namespace
}  // namespace kivra::sound
