#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/commands/edits.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;
using project::testing::kSecond;

// A context whose active sequence holds one 20-second clip, the playhead at 10 s.
struct SegmentPreviewFixture {
  EditorContext context{nullptr};
  std::uint64_t sequenceId = 0;
  std::uint64_t otherSequenceId = 0;
  std::int64_t program = 0;  // ProgramViewerChanged events

  EditorContext::Subscription watch;

  SegmentPreviewFixture() {
    project::testing::TimelineProject document;
    sequenceId = document.sequenceId;
    document.Place(document.videoTrackId, project::ClipKind::Video, 100, 400);
    otherSequenceId = project::testing::AddPlainSequence(document.project, u"Other");
    document.project.SetActiveSequenceId(sequenceId);
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    context.SetPlayhead(10 * kSecond);
    watch = context.Subscribe(EditorEvent::ProgramViewerChanged, [this] { ++program; });
  }
  // Playback moved the playhead on by itself.
  void PlayTo(std::int64_t ticks) { context.SetPlayheadQuietly(ticks); }
  void Start(std::vector<SkipSegment> segments) {
    context.PreviewSkippingSegments(std::move(segments));
  }
};

TEST(EditorSegmentPreviewTest, StartsPlayingOneSecondBeforeTheFirstSegment) {
  struct Case {
    std::int64_t firstStart;
    std::int64_t playhead;
  };
  for (const Case& c : {Case{kSecond / 2, 0}, Case{kSecond, 0}, Case{3 * kSecond, 2 * kSecond}}) {
    SegmentPreviewFixture f;
    f.context.SetProgramPlaybackRate(2.0);
    f.program = 0;
    f.Start({{c.firstStart, c.firstStart + kSecond, u"um"}});
    EXPECT_TRUE(f.context.SegmentPreviewRunning());
    EXPECT_TRUE(f.context.ProgramPlaying());
    EXPECT_EQ(f.context.ProgramRate(), 1.0);
    EXPECT_EQ(f.context.Playhead(), c.playhead);
    EXPECT_GE(f.program, 2);  // the rate, then playback
  }
  SegmentPreviewFixture empty;
  empty.Start({});
  EXPECT_FALSE(empty.context.SegmentPreviewRunning());
  EXPECT_FALSE(empty.context.ProgramPlaying());
}

TEST(EditorSegmentPreviewTest, PlaybackJumpsOverEverySegmentAndReturnsAtTheEnd) {
  SegmentPreviewFixture f;
  f.Start({{2 * kSecond, 3 * kSecond, u""}, {4 * kSecond, 5 * kSecond, u""}});
  EXPECT_EQ(f.context.Playhead(), kSecond);
  // The In and Out marks no longer bound the range while the preview runs.
  EXPECT_EQ(f.context.ProgramPlaybackRange(), (TickRange{0, 20 * kSecond}));

  struct Step {
    std::int64_t playing;  // where playback got to
    std::int64_t after;    // where the frame's advance left the playhead
    bool running;
  };
  const std::vector<Step> steps = {
      {kSecond + Frames(3), kSecond + Frames(3), true},  // before the first segment
      {2 * kSecond, 3 * kSecond, true},                   // at its start: over it
      {3 * kSecond + Frames(10), 3 * kSecond + Frames(10), true},
      {4 * kSecond + Frames(5), 5 * kSecond, true},       // inside the second
      {5 * kSecond + Frames(24), 5 * kSecond + Frames(24), true},
      {6 * kSecond, 10 * kSecond, false},                 // a second past the last: back home
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.playing);
    f.PlayTo(step.playing);
    f.context.AdvanceSegmentPreview();
    EXPECT_EQ(f.context.Playhead(), step.after);
    EXPECT_EQ(f.context.SegmentPreviewRunning(), step.running);
    EXPECT_EQ(f.context.ProgramPlaying(), step.running);
  }
  EXPECT_TRUE(f.context.SegmentPreview().segments.empty());
}

TEST(EditorSegmentPreviewTest, ThePreviewEndsWhenWhatItPlaysChanges) {
  struct Case {
    const char* name;
    std::function<void(SegmentPreviewFixture&)> change;
    std::int64_t playhead;  // after the next frame
  };
  const std::vector<Case> cases = {
      {"an edit",
       [](SegmentPreviewFixture& f) {
         ASSERT_EQ(f.context.ExecuteCommand(std::make_unique<project::command_detail::ProjectEdit>(
                       u"New Bin",
                       [](project::Project& p) {
                         p.AddBin(u"Bin", 0);
                         return project::command_detail::EditResult::Applied;
                       },
                       false)),
                   crl::kCommandApplied);
       },
       10 * kSecond},
      {"playback stopped", [](SegmentPreviewFixture& f) { f.context.SetProgramPlaying(false); },
       10 * kSecond},
      {"a segment that reaches the end",
       [](SegmentPreviewFixture& f) {
         f.Start({{18 * kSecond, 20 * kSecond, u""}});
         f.PlayTo(18 * kSecond);
       },
       10 * kSecond},
      {"the last 0.05 s", [](SegmentPreviewFixture& f) { f.PlayTo(20 * kSecond - Frames(1)); },
       10 * kSecond},
      {"another sequence",
       [](SegmentPreviewFixture& f) {
         f.context.MutableProject().SetActiveSequenceId(f.otherSequenceId);
       },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentPreviewFixture f;
    f.Start({{2 * kSecond, 3 * kSecond, u""}, {19 * kSecond, 19 * kSecond + Frames(5), u""}});
    c.change(f);
    f.context.AdvanceSegmentPreview();
    EXPECT_FALSE(f.context.SegmentPreviewRunning());
    EXPECT_FALSE(f.context.ProgramPlaying());
    EXPECT_EQ(f.context.Playhead(), c.playhead);
  }
}

TEST(EditorSegmentPreviewTest, WrapKeepsPlaybackInsideTheRange) {
  struct Case {
    TickRange range;
    std::int64_t ticks;
    double rate;
    std::int64_t wrapped;
  };
  const std::vector<Case> cases = {
      {{10, 10}, 5, 1.0, 10},  {{10, 5}, 7, -1.0, 10},  // empty ranges
      {{10, 20}, 20, 1.0, 10}, {{10, 20}, 9, 1.0, 10},   {{10, 20}, 10, 1.0, 10},
      {{10, 20}, 19, 1.0, 19}, {{10, 20}, 15, 0.0, 15},  {{10, 20}, 10, -1.0, 20},
      {{10, 20}, 21, -2.0, 20}, {{10, 20}, 20, -1.0, 20}, {{10, 20}, 11, -1.0, 11},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.range.Wrap(c.ticks, c.rate), c.wrapped)
        << c.range.start << ".." << c.range.end << " at " << c.ticks << " rate " << c.rate;
  }
  EXPECT_EQ((EditorContext::PlaybackRange{0, 5}.Wrap(5, 1.0)), 0);
}

}  // namespace
}  // namespace rhv::app
