/*
 * Runs one script that attaches a twelve-frame archive to a layer, queries it into script
 * variables and releases it. The results stay in r and f, which the test reads by number once the
 * script has ended, and it then checks that both the layer record and the archive store have let
 * go.
 */
#include <gtest/gtest.h>

#include "archive_fixture.h"

namespace kivra::graphics::testing_layers {
namespace {

TEST(FrameArchiveCommands, QueriesReadTheAttachedArchiveAndReleaseDropsIt) {
  const std::vector<FrameSize> twelve(12, FrameSize{1, 1});
  ArchiveHarness h("queries",
                   {{"a.kfa", faw::write_frame_archive(archive_recipe(twelve, 0, {1000, -5, 0x7FFFFFFF}))}});
  ASSERT_TRUE(h.start(R"(
.var r int[8]
.var f real
set_layer name="a" number=1 file=""
set_layer name="b" number=1 file=""
frame_archive name="a" number=1 file="a.kfa"
get_frame_archive name="a.1" var=r[0] frame_count=1
get_frame_archive name="a.1" var=r[1] value16=1
get_frame_archive name="a.1" var=r[2] value20=1 frame_count=1
get_frame_archive name="a.1" var=r[3] value24=1
get_frame_archive name="b.1" var=r[4] frame_count=1
get_frame_archive name="b.1" var=f frame_count=1
r[5] = 9
get_frame_archive name="a.1" var=r[5]
release_frame_archive name="a.1"
get_frame_archive name="a.1" var=r[6] frame_count=1
)"));
  h.run_to_end();
  EXPECT_EQ(h.numbers(), std::vector<int>{});
  // The first selector given in the order 3, 4, 5, 6 wins; none writes nothing.
  const std::vector<std::int64_t> expected = {12, 1000, 12, 0x7FFFFFFF, 0, 9, 0};
  // Results 4 and 6 are 0 because b.1 has no archive and a.1 has lost its own by then; result 5
  // keeps its 9 because that query gives no selector.
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(h.vm.variables().at(1000).integers.at(k), expected[k]) << "result " << k;
  EXPECT_EQ(h.vm.variables().at(1001).reals.at(0), 0.0);
  EXPECT_FALSE(h.record("W0/a.1")->frame_archive);
  EXPECT_EQ(h.archives.size(), 0u);
}

}  // namespace
}  // namespace kivra::graphics::testing_layers
