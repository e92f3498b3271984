// The sound commands from script text: the object command's steps, the
// information command's values, deletion of a group, and the reports for
// a non-sound file and a group given a file.
#include <gtest/gtest.h>

#include <map>

#include "sound/sound_commands.h"
#include "tests/support/script_harness.h"
#include "tools/audio_fixtures/audio_fixtures.h"

namespace kivra::sound {
namespace {

namespace fx = audio_fixtures;

struct SoundHarness : testing::ScriptHarness {
  Mixer mixer{1000};
  SoundSystem sys{mixer, SoundHooks{[this] { return clock; }, {}, {}, [this](const std::string& l) { log.push_back(l); }}};
  SoundContext ctx{sys};
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::vector<std::string> log;

  SoundHarness() {
    files["ramp.wav"] = fx::pcm_wav(fx::ramp(2000, 2), 2, 1000, 16);
    files["pic.png"] = {0x89, 'P', 'N', 'G'};
    files["bad.wav"] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    ctx.read_file = [this](std::string_view name) {
      SoundFile f;
      for (std::string n : {std::string(name), std::string(name) + ".ogg", std::string(name) + ".wav"})
        if (files.count(n)) {
          f.found = 0;
          f.name = n;
          f.bytes = files[n];
          return f;
        }
      return f;
    };
    ctx.log = [this](const std::string& l) { log.push_back(l); };
    install_sound_commands(vm, ctx);
  }
  SoundRecord* at(std::string_view path, trees::Kind kind = trees::Kind::leaf) {
    trees::Node* n = trees::find(sys.root(), path, kind);
    return n ? sound_of(*n) : nullptr;
  }
};

TEST(SoundCommands, ObjectCommandLoadsSetsAndPlays) {
  SoundHarness h;
  ASSERT_TRUE(h.start(R"(.var r int[12]
.var t text
sound path="bgm/" p1=1
sound path="bgm/a" p2="ramp" p6=100 p7=200 p8=1500 p9=2 p11=128 p12=300 p10=180 p3=1 p5=0
sound_info path="bgm/a" p1=1 var=r[0]
sound_info path="bgm/a" p3=1 var=r[1]
sound_info path="bgm/a" p5=1 var=r[2]
sound_info path="bgm/a" p16=1 var=r[3]
sound_info path="bgm/a" p12=1 p13=1 var=r[4]
sound_info path="bgm/a" p19=1 var=r[5]
sound_info path="bgm/a" p22=1 var=r[6]
sound_info path="bgm/a" p6=1 var=r[7]
sound_info path="bgm/a" p7=1 var=r[8]
sound_info path="missing" p1=1 var=r[9]
sound_info path="bgm/a" p8=1 var=t
quit
)"));
  h.frames(2);
  EXPECT_EQ(h.i("r", 0), 1);     // loaded
  EXPECT_EQ(h.i("r", 1), 1);     // playing
  EXPECT_EQ(h.i("r", 2), 0);     // fades run in the sound passes; none ran yet
  EXPECT_EQ(h.i("r", 3), 2000);  // length in ms
  EXPECT_EQ(h.i("r", 4), 2);     // the last given value stored: the play count
  EXPECT_EQ(h.i("r", 5), 1000);
  EXPECT_EQ(h.i("r", 6), 0);     // PCM from the file bytes
  EXPECT_EQ(h.i("r", 7), 128);
  EXPECT_EQ(h.i("r", 8), 300);
  EXPECT_EQ(h.i("r", 9), 0);
  EXPECT_EQ(h.t("t"), "ramp.wav");
  SoundRecord* r = h.at("S0/bgm/a");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->start_point, 100);
  EXPECT_EQ(r->loop_point, 200);
  EXPECT_EQ(r->end_point, 1500);
  EXPECT_EQ(r->fade_target, 180);
  EXPECT_TRUE(h.numbers().empty());
}

TEST(SoundCommands, ReportsAndRefusals) {
  struct Case {
    const char* script;
    std::vector<int> numbers;
    bool object_made;
  } cases[] = {
      {"sound path=\"a\" p2=\"pic.png\"", {msg_not_a_sound}, true},
      {"sound path=\"g/\" p2=\"ramp\"", {msg_group_with_file}, false},
      {"sound path=\"a\" p2=\"nothing\"", {}, true},     // not found: nothing happens
      {"sound path=\"a\" p3=1", {}, false},              // no file, no object
      {"sound path=\"a\" p2=\"bad.wav\" p3=1", {}, true},  // refused with a log line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    SoundHarness h;
    h.start(std::string(c.script) + "\nquit\n");
    h.frames(2);
    EXPECT_EQ(h.numbers(), c.numbers);
    EXPECT_EQ(h.at("S0/a") != nullptr, c.object_made);
    if (std::string(c.script).find("bad.wav") != std::string::npos) {
      ASSERT_EQ(h.log.size(), 1u);
      EXPECT_NE(h.log[0].find("bad.wav"), std::string::npos);
      EXPECT_EQ(h.at("S0/a")->format, 0);
    }
  }
}

TEST(SoundCommands, DeletingAGroupStopsItsObjectsFirst) {
  SoundHarness h;
  ASSERT_TRUE(h.start(R"(sound path="g/"
sound path="g/a" p2="ramp" p3=1
sound path="g/b" p2="ramp" p3=1
sound_delete path="g/"
quit
)"));
  h.frames(2);
  EXPECT_EQ(h.at("S0/g", trees::Kind::group), nullptr);
  EXPECT_EQ(h.mixer.voice_count(), 0u);
  EXPECT_TRUE(h.numbers().empty());
}

}  // namespace
}  // namespace kivra::sound
