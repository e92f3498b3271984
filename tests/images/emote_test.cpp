// The E-mote runtime seam: the absent runtime (null binding), the load
// sequence through the recording stand-in, the 128-player registry with
// its refusal, transfer and release, and the device-reset and shutdown
// releases.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "graphics/emote/emote_library.h"
#include "graphics/emote/emote_messages.h"
#include "graphics/emote/recording_entries.h"

namespace kivra::emote {
namespace {

using Bytes = std::vector<std::uint8_t>;
const Bytes kMotion(12, 7);

TEST(EmoteAbsent, MotionDataLoadsWithoutAPlayerAndCommandsFindNothing) {
  EmoteLibrary library;
  EXPECT_FALSE(library.supported());
  auto owner = std::make_shared<int>();
  library.create_manager(nullptr);
  EXPECT_FALSE(library.manager());
  EmoteLoad load = library.load(owner, kMotion, "chara.psb");
  EXPECT_TRUE(load.ok);
  EXPECT_FALSE(load.emote_image);
  EXPECT_FALSE(load.player);
  EXPECT_TRUE(load.boxes.empty());
  EXPECT_FALSE(library.player_of(owner));
  EXPECT_EQ(library.registry().size(), 0u);
  // Every null entry may be called and does nothing.
  const EmoteEntries& e = library.entries();
  e.advance(e.context, PlayerHandle{}, 1.0f);
  e.draw(e.context, PlayerHandle{});
  EXPECT_FALSE(e.load_player(e.context, ManagerHandle{}, kMotion.data(), 12));
}

TEST(EmoteLoading, ASuccessfulLoadRegistersAndPreparesThePlayer) {
  RecordingEntries fake;
  EmoteLibrary library(fake.entries());
  library.create_manager(nullptr);
  auto owner = std::make_shared<int>();
  EmoteLoad load = library.load(owner, kMotion, "chara.psb");
  ASSERT_TRUE(load.ok);
  EXPECT_TRUE(load.emote_image);
  EXPECT_EQ(library.player_of(owner), load.player);
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "create_manager", "load_player 12 bytes manager",
                            "set_value_1 #1 0.5", "set_value_3 #1 0.5", "set_value_2 #1 0.5",
                            "set_scale #1 0", "player_ready #1"}));
  // Loading again into the same image replaces its player.
  EmoteLoad again = library.load(owner, kMotion, "chara.psb");
  ASSERT_TRUE(again.ok);
  EXPECT_EQ(fake.live_players, (std::set<std::uintptr_t>{again.player.value}));
  EXPECT_EQ(library.registry().size(), 1u);
}

TEST(EmoteLoading, ARefusedLoadShowsBothBoxes) {
  RecordingEntries fake;
  fake.refuse_loads = true;
  EmoteLibrary library(fake.entries());
  auto owner = std::make_shared<int>();
  EmoteLoad load = library.load(owner, kMotion, "chara.psb");
  EXPECT_FALSE(load.ok);
  EXPECT_TRUE(load.emote_image);
  EXPECT_EQ(load.boxes, (std::vector<std::string>{std::string(kBoxLoadFailed),
                                                  std::string(kBoxEmoteFailedPrefix) + "chara.psb"}));
  EXPECT_EQ(library.registry().size(), 0u);
}

TEST(EmoteRegistry, The129thPlayerIsRefusedAndReleased) {
  RecordingEntries fake;
  EmoteLibrary library(fake.entries());
  std::array<std::shared_ptr<int>, 129> owners;
  for (auto& o : owners) o = std::make_shared<int>();
  for (std::size_t i = 0; i < 128; ++i) ASSERT_TRUE(library.load(owners[i], kMotion, "a.psb").ok);
  EmoteLoad last = library.load(owners[128], kMotion, "b.psb");
  EXPECT_FALSE(last.ok);
  EXPECT_EQ(last.boxes, (std::vector<std::string>{std::string(kBoxTooManyPlayers),
                                                  std::string(kBoxEmoteFailedPrefix) + "b.psb"}));
  EXPECT_EQ(library.registry().size(), 128u);
  EXPECT_EQ(fake.live_players.size(), 128u);  // the refused player was not leaked
  // Releasing one frees a slot for the next load.
  library.release(owners[5]);
  EXPECT_TRUE(library.load(owners[128], kMotion, "b.psb").ok);
  EXPECT_EQ(fake.double_releases, 0);
}

TEST(EmoteRegistry, TransferMovesThePlayerToTheNewOwner) {
  RecordingEntries fake;
  EmoteLibrary library(fake.entries());
  auto a = std::make_shared<int>(), b = std::make_shared<int>(), c = std::make_shared<int>();
  PlayerHandle p = library.load(a, kMotion, "a.psb").player;
  ASSERT_TRUE(library.load(c, kMotion, "c.psb").ok);
  EXPECT_TRUE(library.transfer(a, b));
  EXPECT_EQ(library.player_of(b), p);
  EXPECT_FALSE(library.player_of(a));
  EXPECT_FALSE(library.transfer(a, b));  // a holds none now
  EXPECT_FALSE(library.transfer(b, c));  // c already holds one
  library.release(a);                     // nothing to release
  EXPECT_EQ(fake.live_players.size(), 2u);
  library.release(b);
  EXPECT_EQ(fake.live_players.size(), 1u);
}

TEST(EmoteRegistry, AnImageThatGoesTakesItsPlayerWithIt) {
  RecordingEntries fake;
  EmoteLibrary library(fake.entries());
  auto a = std::make_shared<int>(), b = std::make_shared<int>();
  ASSERT_TRUE(library.load(a, kMotion, "a.psb").ok);
  PlayerHandle kept = library.load(b, kMotion, "b.psb").player;
  a.reset();  // the layer was deleted without a word to the library
  std::vector<PlayerHandle> walked;
  library.for_each_player([&](PlayerHandle p) { walked.push_back(p); });
  EXPECT_EQ(walked, std::vector<PlayerHandle>{kept});
  EXPECT_EQ(fake.live_players, (std::set<std::uintptr_t>{kept.value}));
  EXPECT_EQ(library.registry().size(), 1u);
  // A new image never inherits a gone one's slot or player.
  auto c = std::make_shared<int>();
  EXPECT_FALSE(library.player_of(c));
  EXPECT_FALSE(library.load(std::weak_ptr<int>{}, kMotion, "x.psb").ok);  // no image at all
  EXPECT_EQ(fake.double_releases, 0);
}

TEST(EmoteRegistry, ShutdownAndDeviceResetReleaseEveryPlayer) {
  RecordingEntries fake;
  {
    EmoteLibrary library(fake.entries());
    library.create_manager(nullptr);
    auto a = std::make_shared<int>(), b = std::make_shared<int>();
    library.load(a, kMotion, "a.psb");
    library.load(b, kMotion, "b.psb");
    library.device_reset(nullptr);
    EXPECT_TRUE(fake.live_players.empty());
    EXPECT_EQ(library.registry().size(), 0u);  // no dead handles left to walk
    EXPECT_TRUE(fake.manager_live);            // a manager for the new device
    library.load(a, kMotion, "a.psb");
  }  // the library's end is the engine's shutdown
  EXPECT_TRUE(fake.live_players.empty());
  EXPECT_FALSE(fake.manager_live);
  EXPECT_EQ(fake.double_releases, 0);
  EXPECT_EQ(fake.calls.back(), "release_manager");
}

}  // namespace
}  // namespace kivra::emote
