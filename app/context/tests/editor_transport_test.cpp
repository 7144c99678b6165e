#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;
using project::testing::kSecond;

// The active 25 fps sequence holds one clip of frames 0 to 100 (four seconds); events are
// written down by name.
struct TransportFixture {
  EditorContext context{nullptr};
  project::testing::SmallProject document;
  std::vector<std::string> events;
  std::vector<EditorContext::Subscription> subscriptions;

  TransportFixture() {
    context.ReplaceProject(document.project);
    for (auto [event, name] : {std::pair{EditorEvent::SourceViewerChanged, "source"},
                               std::pair{EditorEvent::ProgramViewerChanged, "program"}}) {
      subscriptions.push_back(
          context.Subscribe(event, [this, name = std::string(name)] { events.push_back(name); }));
    }
  }
  const project::Sequence& Active() const {
    return *context.Project().FindSequence(document.sequenceId);
  }
  void SetMarks(std::int64_t in, std::int64_t out) {
    auto& data = context.MutableProject().MutableSequence(document.sequenceId)->Detach();
    data.inPoint = in;
    data.outPoint = out;
  }
};

TEST(EditorTransportTest, SetPlayheadFloorsToTheFrameAndCountsSeeks) {
  struct Case {
    const char* name;
    std::int64_t requested;
    std::int64_t stored;
  };
  const Case cases[] = {
      {"middle of a frame", Frames(10) + Frames(1) / 2, Frames(10)},
      {"negative", -Frames(3), 0},
      {"past the end", Frames(150) + 7, Frames(150)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportFixture f;
    f.context.SetPlayhead(c.requested);
    EXPECT_EQ(f.context.Playhead(), c.stored);
    EXPECT_EQ(f.context.SeekCount(), c.stored != 0 ? 1u : 0u);
  }
}

TEST(EditorTransportTest, SetPlayheadStopsPlaybackTargetsTheProgramAndLeavesTheTrimMonitor) {
  TransportFixture f;
  f.context.SetStopPlaybackWhenSeeking(true);
  f.context.SetProgramPlaying(true);
  f.context.SetViewerTarget(ViewerTarget::Source);
  f.context.TrimMonitor() = {true, Frames(40), nullptr, nullptr};
  f.events.clear();
  f.context.SetPlayhead(0);  // the playhead already rests there
  EXPECT_FALSE(f.context.ProgramPlaying());
  EXPECT_EQ(f.context.Target(), ViewerTarget::Program);
  EXPECT_FALSE(f.context.TrimMonitor().active);
  EXPECT_EQ(f.events, (std::vector<std::string>{"program", "source", "program", "program"}));
  EXPECT_EQ(f.context.SeekCount(), 0u);
}

TEST(EditorTransportTest, QuietPlayheadIsClampedAndSilent) {
  TransportFixture f;
  f.events.clear();
  f.context.SetPlayheadQuietly(Frames(500));
  EXPECT_EQ(f.context.Playhead(), Frames(100));
  f.context.SetPlayheadQuietly(-1);
  EXPECT_EQ(f.context.Playhead(), 0);
  EXPECT_TRUE(f.events.empty());
  EXPECT_EQ(f.context.SeekCount(), 0u);
}

TEST(EditorTransportTest, SnappedPlayheadShowsTheLastFrameAtTheEnd) {
  TransportFixture f;
  f.context.SetPlayheadQuietly(Frames(100));
  EXPECT_EQ(f.context.SnappedPlayhead(), Frames(99));
  f.context.SetPlayhead(Frames(120));
  EXPECT_EQ(f.context.SnappedPlayhead(), Frames(120));
}

TEST(EditorTransportTest, StepsStopAtTheEnds) {
  struct Case {
    const char* name;
    std::int64_t from;
    std::int64_t frames;
    std::int64_t to;
  };
  const Case cases[] = {
      {"one frame before the end, forward one", 99, 1, 100},
      {"three frames in, back five", 3, -5, 0},
      {"in the middle, forward five", 10, 5, 15},
      {"past the end, back one", 130, -1, 99},
      {"zero does nothing", 10, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportFixture f;
    f.context.SetPlayhead(Frames(c.from));
    f.context.StepProgramFrames(c.frames);
    EXPECT_EQ(f.context.Playhead(), Frames(c.to));
  }
}

TEST(EditorTransportTest, ShuttleDoublesAndLabelsItsRate) {
  TransportFixture f;
  std::vector<std::u16string> statuses;
  std::vector<double> rates;
  for (int i = 0; i < 3; ++i) {
    f.context.ProgramShuttleForward();
    statuses.push_back(f.context.Status());
    rates.push_back(f.context.ProgramRate());
  }
  f.context.ProgramShuttleReverse();
  statuses.push_back(f.context.Status());
  rates.push_back(f.context.ProgramRate());
  f.context.ProgramSlowReverse();
  statuses.push_back(f.context.Status());
  EXPECT_EQ(rates, (std::vector<double>{1, 2, 4, -1}));
  EXPECT_EQ(statuses,
            (std::vector<std::u16string>{u"Play", u"Shuttle Forward 2x", u"Shuttle Forward 4x",
                                         u"Play Reverse", u"Shuttle Reverse 0.25x"}));
  EXPECT_TRUE(f.context.ProgramPlaying());
  f.context.StopProgramShuttle();
  EXPECT_FALSE(f.context.ProgramPlaying());
  EXPECT_EQ(f.context.ProgramRate(), 1.0);
}

TEST(EditorTransportTest, RatesAreClampedAndLoopTogglesOnlyItsOwnMode) {
  TransportFixture f;
  f.context.SetProgramPlaybackRate(100);
  EXPECT_EQ(f.context.ProgramRate(), 32.0);
  f.context.SetProgramPlaybackRate(-100);
  EXPECT_EQ(f.context.ProgramRate(), -32.0);
  f.context.SetProgramEndMode(1);
  f.context.SetProgramLoopPlayback(false);
  EXPECT_EQ(f.context.ProgramEndMode(), 1);
  f.context.SetProgramLoopPlayback(true);
  EXPECT_TRUE(f.context.ProgramLoopPlayback());
  f.context.SetProgramLoopPlayback(false);
  EXPECT_EQ(f.context.ProgramEndMode(), 0);
  f.context.SetProgramEndMode(7);
  EXPECT_EQ(f.context.ProgramEndMode(), 0);
}

TEST(EditorTransportTest, PlayingIsRefusedWhileExportingOrEmpty) {
  TransportFixture f;
  f.context.SetMediaWork(true, MediaWorkKind::Export);
  f.context.SetProgramPlaying(true);
  EXPECT_FALSE(f.context.ProgramPlaying());
  EXPECT_EQ(f.context.Status(), u"Playback is unavailable while the export runs");
  EditorContext empty(nullptr);
  empty.SetProgramPlaying(true);
  EXPECT_FALSE(empty.ProgramPlaying());
  EXPECT_EQ(empty.Status(), u"Sequence is empty");
  EXPECT_FALSE(empty.PlayInToOut());
  EXPECT_EQ(empty.Status(), u"Sequence is empty");
}

TEST(EditorTransportTest, PlaybackRangeFollowsUsableMarks) {
  struct Case {
    const char* name;
    std::int64_t in;
    std::int64_t out;
    TickRange range;
  };
  const Case cases[] = {
      {"both marks", Frames(10), Frames(20), {Frames(10), Frames(20)}},
      {"in after out", 10 * kSecond, 5 * kSecond, {0, Frames(100)}},
      {"both beyond the end", Frames(200), Frames(300), {0, Frames(100)}},
      {"out beyond the end", Frames(50), Frames(300), {Frames(50), Frames(100)}},
      {"no marks", EditorContext::kNoTime, EditorContext::kNoTime, {0, Frames(100)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportFixture f;
    f.SetMarks(c.in, c.out);
    EXPECT_EQ(f.context.ProgramPlaybackRange(), c.range);
    f.context.SetPlayhead(Frames(70));
    EXPECT_TRUE(f.context.PlayInToOut());
    EXPECT_EQ(f.context.Playhead(), c.range.start);
    EXPECT_EQ(f.context.Status(), u"Play In to Out");
  }
}

TEST(EditorTransportTest, PlayFromWorkAreaStartsAtItsFrame) {
  TransportFixture f;
  f.context.PlayFromWorkArea();
  EXPECT_EQ(f.context.Status(), u"Playing from start");
  EXPECT_EQ(f.context.Playhead(), 0);
  f.context.SetProgramPlaying(false);
  auto& data = f.context.MutableProject().MutableSequence(f.document.sequenceId)->Detach();
  data.workAreaIn = Frames(30) + 5;
  data.workAreaOut = Frames(60);
  f.context.PlayFromWorkArea();
  EXPECT_EQ(f.context.Status(), u"Playing from work area");
  EXPECT_EQ(f.context.Playhead(), Frames(30));
  EXPECT_TRUE(f.context.ProgramPlaying());
}

TEST(EditorTransportTest, MarksAreUndoableEdits) {
  TransportFixture f;
  f.context.SetPlayhead(Frames(40));
  ASSERT_TRUE(f.context.MarkProgramOutAtPlayhead());
  EXPECT_EQ(f.Active()->outPoint, Frames(41));
  ASSERT_TRUE(f.context.MarkProgramIn(Frames(12)));
  EXPECT_EQ(f.context.SequenceInPoint(), Frames(12));
  EXPECT_EQ(f.context.SequenceOutFrameStart(), Frames(40));
  EXPECT_EQ(f.context.History().Count(), 2u);
}

TEST(EditorTransportTest, WrapsIntoRanges) {
  const TickRange range{100, 200};
  EXPECT_EQ(EditorContext::WrapIntoRange(range, 250), 150);
  EXPECT_EQ(EditorContext::WrapIntoRange(range, 50), 150);
  EXPECT_EQ(EditorContext::WrapIntoRange({5, 5}, 50), 5);
  EXPECT_EQ(EditorContext::WrapIntoRangeBackward(range, 90), 190);
  EXPECT_EQ(EditorContext::WrapIntoRangeBackward({7, 3}, 90), 7);
}

TEST(EditorTransportTest, ResolutionDivisorWaitsForConfirmationOnlyWhenPreviewsWouldBeLost) {
  TransportFixture f;
  EXPECT_FALSE(f.context.RequestProgramPlaybackResolutionDivisor(3));
  // Without rendered previews the change applies at once.
  ASSERT_TRUE(f.context.RequestProgramPlaybackResolutionDivisor(2));
  EXPECT_EQ(f.Active()->settings.previewDivisor, 2);
  // With rendered previews and a question to ask, a change of picture size waits for it.
  std::function<void(bool)> answer;
  f.context.SetDivisorConfirmation([&](std::function<void(bool)> done) { answer = done; });
  f.context.SetRenderedPlaybackPreviews(true);
  ASSERT_TRUE(f.context.RequestProgramPlaybackResolutionDivisor(4));
  EXPECT_TRUE(f.context.DivisorPending());
  EXPECT_EQ(f.context.PendingDivisor(), 4);
  EXPECT_EQ(f.Active()->settings.previewDivisor, 2);
  ASSERT_TRUE(answer);
  answer(false);
  EXPECT_FALSE(f.context.DivisorPending());
  EXPECT_EQ(f.Active()->settings.previewDivisor, 2);
  ASSERT_TRUE(f.context.RequestProgramPlaybackResolutionDivisor(4));
  answer(true);
  EXPECT_EQ(f.Active()->settings.previewDivisor, 4);
  // Without a sequence a request sets the default; 0 is refused there.
  EditorContext none(nullptr);
  none.ReplaceProject(project::Project());
  EXPECT_FALSE(none.RequestProgramPlaybackResolutionDivisor(0));
  EXPECT_TRUE(none.RequestProgramPlaybackResolutionDivisor(8));
  EXPECT_EQ(none.DefaultPlaybackDivisor(), 8);
}

TEST(EditorTransportTest, AccessorsWithoutASequence) {
  EditorContext context(nullptr);
  context.ReplaceProject(project::Project());
  EXPECT_EQ(context.ActiveSequenceDuration(), 0);
  EXPECT_EQ(context.ActiveSequenceFrameRate(), (crl::Rational{25, 1}));
  EXPECT_EQ(context.SequenceWidth(), 1920);
  EXPECT_EQ(context.SequenceHeight(), 1080);
  EXPECT_EQ(context.SequenceInPoint(), EditorContext::kNoTime);
  EXPECT_EQ(context.SnappedPlayhead(), EditorContext::kNoTime);
  EXPECT_EQ(context.ProgramPlaybackRange(), TickRange{});
  EXPECT_EQ(context.TrimCutTime(), EditorContext::kNoTime);
  EXPECT_EQ(context.ProgramAudioMixKey(), 0u);
}

TEST(EditorTransportTest, AudioMixKeyFollowsTheSoundAndTheLiveRevision) {
  TransportFixture f;
  const std::uint64_t first = f.context.ProgramAudioMixKey();
  EXPECT_EQ(f.context.ProgramAudioMixKey(), first);
  f.context.NoteLiveAudioChange();
  const std::uint64_t live = f.context.ProgramAudioMixKey();
  EXPECT_NE(live, first);
  f.context.MutableProject()
      .MutableSequence(f.document.sequenceId)
      ->MutableTrack(f.document.audioTrackId)
      ->Detach()
      .muted = true;
  EXPECT_NE(f.context.ProgramAudioMixKey(), live);
}

TEST(EditorTransportTest, TrimCutFramesAreReadOnlyWhileTheTrimMonitorShows) {
  TransportFixture f;
  f.context.TrimMonitor() = {true, Frames(10), nullptr, nullptr};
  EXPECT_EQ(f.context.TrimCutTime(), Frames(10));
  EXPECT_EQ(f.context.TrimCutPreviousFrame(), Frames(9));
  f.context.TrimMonitor().cut = 0;
  EXPECT_EQ(f.context.TrimCutPreviousFrame(), 0);
}

}  // namespace
}  // namespace rhv::app
