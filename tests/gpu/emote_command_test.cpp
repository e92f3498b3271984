// The E-mote command against the recording runtime: what each argument
// calls with the layer's player, the pair limits, and nothing at all for a
// missing layer or one without a player.
#include <gtest/gtest.h>

#include "graphics/emote/recording_entries.h"
#include "graphics/gpu/emote_command.h"
#include "tests/support/script_harness.h"

namespace kivra::graphics::gpu {
namespace {

struct EmoteHarness : kivra::testing::ScriptHarness {
  trees::Forest forest = trees::make_forest();
  LayerTree tree{*forest.layers, 64, 48, vm.reporter()};
  LayerContext layers{tree};
  emote::RecordingEntries runtime;
  emote::EmoteLibrary library{runtime.entries()};
  EmoteContext context{layers, library};

  EmoteHarness() { install_emote_command(vm, context); }
  // A layer "W0/<name>" whose image holds a player.
  void layer_with_player(const std::string& name) {
    trees::Node* n = tree.create_layer("W0/" + name, 0);
    auto& holder = *n->record_as<LayerNodeRecord>();
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    ASSERT_TRUE(library.load(std::static_pointer_cast<const void>(holder.record), bytes, name).ok);
  }
  // The calls the command made (the load's own are dropped).
  std::vector<std::string> run(const std::string& body) {
    runtime.calls.clear();
    EXPECT_TRUE(start(".var names text[2]\n.var values real[2]\n"
                      "names[0] = \"blink\"\nnames[1] = \"mouth\"\nvalues[0] = 0.25\nvalues[1] = -2\n" +
                      body + "\nquit\n"));
    frames(2);
    return runtime.calls;
  }
};

using Calls = std::vector<std::string>;

TEST(EmoteCommand, EachArgumentCallsItsEntry) {
  struct Case {
    const char* what;
    const char* line;
    Calls calls;
  };
  const Case cases[] = {
      {"values / 10000", "emote name=\"a\" value_1=5000 value_3=-10000 value_2=1",
       {"set_value_1 #1 0.5", "set_value_3 #1 -1", "set_value_2 #1 0.0001"}},
      {"parameters alone: 0, 1, 1, 1, 1", "emote name=\"a\" parameters=1", {"set_parameters #1 0 1 1 1 1"}},
      {"parameters given", "emote name=\"a\" parameters=2 p6=3 p8=7", {"set_parameters #1 3 1 7 1 1"}},
      {"parameters 0 clears", "emote name=\"a\" parameters=0", {"clear_parameters #1"}},
      {"settle only for 1", "emote name=\"a\" settle=1\nemote name=\"a\" settle=2", {"settle #1"}},
      {"play 1 starts the timeline", "emote name=\"a\" label=\"walk\" play=1", {"play_timeline #1 walk"}},
      {"play 0 stops it", "emote name=\"a\" label=\"walk\" play=0", {"stop_timeline #1 walk"}},
      {"a label alone calls nothing", "emote name=\"a\" label=\"walk\"", {}},
      {"the order: timeline, settle, values, parameters",
       "emote name=\"a\" parameters=0 value_1=10000 settle=1 label=\"x\" play=1",
       {"play_timeline #1 x", "settle #1", "set_value_1 #1 1", "clear_parameters #1"}},
      {"3 pairs asked, 2 names: two calls; 500 ms is 30 frames",
       "emote name=\"a\" names=names values=values count=3 time=500",
       {"set_variable #1 blink 0.25 30", "set_variable #1 mouth -2 30"}},
      {"no count, no pairs", "emote name=\"a\" names=names values=values", {}},
      {"a missing layer does nothing", "emote name=\"nobody\" value_1=1 parameters=1", {}},
      {"a layer without a player does nothing", "emote name=\"plain\" value_1=1 settle=1", {}},
  };
  for (const Case& c : cases) {
    EmoteHarness h;
    h.layer_with_player("a");
    h.tree.create_layer("W0/plain", 1);
    EXPECT_EQ(h.run(c.line), c.calls) << c.what;
    EXPECT_EQ(h.numbers(), std::vector<int>{}) << c.what;
  }
}

TEST(EmoteCommand, LabelsReachTheRuntimeAsUtf8) {
  EmoteHarness h;
  h.layer_with_player("a");
  // The assembler stores the label in code page 932; the runtime gets UTF-8.
  EXPECT_EQ(h.run("emote name=\"a\" label=\"歩く\" play=1"), Calls{"play_timeline #1 歩く"});
}

TEST(EmoteCommand, AbsentRuntimeDoesNothing) {
  // The binding while the runtime is missing: no player is ever made.
  kivra::testing::ScriptHarness h;
  trees::Forest forest = trees::make_forest();
  LayerTree tree{*forest.layers, 64, 48, h.vm.reporter()};
  LayerContext layers{tree};
  emote::EmoteLibrary library;
  EmoteContext context{layers, library};
  install_emote_command(h.vm, context);
  tree.create_layer("W0/a", 0);
  ASSERT_TRUE(h.start("emote name=\"a\" value_1=5000 parameters=1 settle=1\nquit\n"));
  h.frames(2);
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  EXPECT_FALSE(library.supported());
}

}  // namespace
}  // namespace kivra::graphics::gpu
