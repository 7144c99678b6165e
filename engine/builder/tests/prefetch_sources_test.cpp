#include "engine/builder/prefetch_sources.h"

#include <vector>

#include <gtest/gtest.h>

#include "project/testing/document_fixtures.h"

namespace rhv::engine {
namespace {

using rhv::project::testing::Frames;

// Clips of one second each along the track: ten of them, each its own file.
struct TenClips {
  rhv::project::Project project;
  std::uint64_t sequenceId = rhv::project::testing::AddPlainSequence(project, u"Ten");
  std::vector<std::uint64_t> clips;
  TenClips() {
    const std::uint64_t track = rhv::project::testing::VideoTrackOf(project, sequenceId);
    for (int i = 0; i < 10; ++i) {
      const std::uint64_t media = rhv::project::testing::AddMediaAt(
          project, u"/media/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".mov");
      clips.push_back(rhv::project::testing::AppendClip(project, sequenceId, track,
                                                        rhv::project::ClipKind::Video, media));
    }
  }
  const rhv::project::Sequence& Seq() const { return *project.FindSequence(sequenceId); }
  std::vector<std::uint64_t> Prefetch(std::int64_t frame, std::int64_t lookAheadFrames,
                                      PrefetchPlayback playback) const {
    std::vector<std::uint64_t> ids;
    for (const DecodeSource& source : PlanPrefetchSources(project, Seq(), Frames(frame),
                                                          Frames(lookAheadFrames), playback,
                                                          false, false)) {
      ids.push_back(source.clipId);
    }
    return ids;
  }
};

TEST(PrefetchSourcesTest, CollectsTheClipsAtComingEditsInPlayingOrder) {
  const TenClips f;
  const auto& c = f.clips;
  EXPECT_EQ(f.Prefetch(210, 50, {}), (std::vector<std::uint64_t>{c[9]}));
  EXPECT_EQ(f.Prefetch(30, 50, {}), (std::vector<std::uint64_t>{c[2], c[3]}));
  // Backwards, each edit shows the clip before it.
  EXPECT_EQ(f.Prefetch(80, 40, {-1.0}), (std::vector<std::uint64_t>{c[2], c[1]}));
  EXPECT_TRUE(f.Prefetch(30, 0, {}).empty());
  // A forward loop over the whole ten seconds from 9 s, looking 2 s ahead: the edits up to the
  // loop end, the loop start, then the edits of the first second.
  const PrefetchPlayback loop{1.0, true, 0, Frames(250)};
  EXPECT_EQ(f.Prefetch(225, 50, loop), (std::vector<std::uint64_t>{c[0], c[1]}));
}

}  // namespace
}  // namespace rhv::engine
