#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/test_sync.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;
using testing::Operation;
namespace sync = crl::platform::test_sync;

constexpr std::int64_t kHalfFrame = Frames(1) / 2;

// The timeline project with "uneven" beside it: vfr.mkv, declared 25 fps, 25 frames long, whose
// pictures 3 to 5 and 12 to 13 are missing, so its frames start at 0, 1, 2, 6 to 11 and 14 to 24
// (in frames of 25 fps) and the last one ends at 25. A clip of its first 20 frames lies on V1 at
// frame 200.
struct SourceTimingSession : testing::OperationSession {
  std::uint64_t sequenceId = 0;
  std::uint64_t videoTrack = 0;
  std::uint64_t uneven = 0;

  explicit SourceTimingSession(const std::function<void(project::MediaItem&)>& shape =
                                   [](project::MediaItem&) {}) {
    project::testing::TimelineProject d;
    sequenceId = d.sequenceId;
    videoTrack = d.videoTrackId;
    project::MediaItem item;
    item.path = media::testing::Fixture("vfr.mkv").u16string();
    item.name = u"uneven";
    item.duration = Frames(25);
    item.frameRate = {25, 1};
    item.width = 320;
    item.height = 240;
    item.videoStreams = 1;
    shape(item);
    uneven = d.project.AddMedia(item, 0).id;
    d.Place(videoTrack, project::ClipKind::Video, 200, 20, uneven);
    Open(d.project);
  }
  // Loading asks for the scan.
  void LoadUneven() { context.LoadSourceMedia(uneven); }
  bool WaitForTimes() {
    return sync::Eventually([this] { return context.SourceFrameTiming() != nullptr; });
  }
};

static_assert(project::testing::EditSession<SourceTimingSession>);

using TimingQuestion = std::function<std::int64_t(EditorContext&)>;

// One question put to the Source Viewer of "uneven", from a fresh position with no marks, and
// what it answers at the declared rate and by the measured frame times (frames of 25 fps,
// kHalfFrame where it falls inside one).
struct TimingRow {
  const char* name;
  TimingQuestion ask;
  std::int64_t declared;
  std::int64_t measured;
};

using SourceSetter = void (EditorContext::*)(std::int64_t);
using SourceReader = std::int64_t (EditorContext::*)() const;

// Sets one time, then reads one.
TimingQuestion ReadAfter(SourceSetter set, std::int64_t time, SourceReader read) {
  return [=](EditorContext& c) {
    (c.*set)(time);
    return (c.*read)();
  };
}

TimingQuestion StepFrom(std::int64_t from, std::int64_t step) {
  return [=](EditorContext& c) {
    c.SetSourcePosition(from);
    c.StepSourceFrames(step);
    return c.SourcePosition();
  };
}

TimingQuestion MarkOutAt(std::int64_t position) {
  return [=](EditorContext& c) {
    c.SetSourcePosition(position);
    c.MarkSourceOut();
    return c.SourceOut();
  };
}

const TimingRow kTimingRows[] = {
    {"a position snaps down to the start of its frame",
     ReadAfter(&EditorContext::SetSourcePosition, Frames(4) + kHalfFrame,
               &EditorContext::SourcePosition),
     Frames(4), Frames(2)},
    {"the end of the clip is the last picture's start",
     ReadAfter(&EditorContext::SetSourcePosition, Frames(30), &EditorContext::SourcePosition),
     Frames(24), Frames(24)},
    {"a step forward lands on the next picture", StepFrom(Frames(2), 1), Frames(3), Frames(6)},
    {"a step back lands on the picture before", StepFrom(Frames(14), -1), Frames(13), Frames(11)},
    {"steps count pictures, not frame lengths", StepFrom(0, 5), Frames(5), Frames(8)},
    {"steps stop at the last picture", StepFrom(Frames(20), 100), Frames(24), Frames(24)},
    {"steps stop at the first picture", StepFrom(Frames(7), -100), 0, 0},
    {"In snaps down to the start of its frame",
     ReadAfter(&EditorContext::SetSourceIn, Frames(13), &EditorContext::SourceIn), Frames(13),
     Frames(11)},
    {"Out snaps down to the start of its frame",
     ReadAfter(&EditorContext::SetSourceOut, Frames(5) + kHalfFrame, &EditorContext::SourceOut),
     Frames(5), Frames(2)},
    {"the last picture inside Out starts before a gap",
     ReadAfter(&EditorContext::SetSourceOut, Frames(14), &EditorContext::SourceOutFrameStart),
     Frames(13), Frames(11)},
    {"marking Out ends the picture under the position", MarkOutAt(Frames(2)), Frames(3), Frames(6)},
    {"marking Out on the last picture ends the clip", MarkOutAt(Frames(24) + kHalfFrame),
     Frames(25), Frames(25)},
    {"match frame puts Source on the picture shown at the playhead",
     [](EditorContext& c) {
       c.SetPlayhead(Frames(204) + kHalfFrame);
       EXPECT_TRUE(c.MatchFrame());
       return c.SourcePosition();
     },
     Frames(4), Frames(2)},
};

std::vector<std::int64_t> WalkTimingRows(EditorContext& context) {
  std::vector<std::int64_t> answers;
  for (const TimingRow& row : kTimingRows) {
    context.ResetSourceViewer();
    answers.push_back(row.ask(context));
  }
  return answers;
}

void ExpectTimingRows(const std::vector<std::int64_t>& answers, bool measured) {
  ASSERT_EQ(answers.size(), std::size(kTimingRows));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    const TimingRow& row = kTimingRows[i];
    EXPECT_EQ(answers[i], measured ? row.measured : row.declared)
        << row.name << (measured ? ", measured" : ", declared");
  }
}

TEST(EditorSourceTimingTest, TheDeclaredRateRulesUntilTheScanAnswersThenRealFrames) {
  // The scan starts at load and answers in milliseconds, so it could in principle come back
  // while the table is walked; such a walk saw both rules and is made again on a fresh context.
  for (int attempt = 0;; ++attempt) {
    ASSERT_LT(attempt, 20) << "the scan always answered before the walk ended";
    SourceTimingSession f;
    f.LoadUneven();
    const std::vector<std::int64_t> before = WalkTimingRows(f.context);
    if (f.context.SourceFrameTimingAnswer() != nullptr) continue;
    ExpectTimingRows(before, false);

    ASSERT_TRUE(f.WaitForTimes());
    EXPECT_EQ(f.context.SourceFrameTiming()->times.size(), 20u);
    ExpectTimingRows(WalkTimingRows(f.context), true);
    return;
  }
}

TEST(EditorSourceTimingTest, WhatIsMeasuredAndWhatAFailedScanSays) {
  // "uneven" as the project may hold it: the file measured is the optimized copy once it is
  // ready; a still or a file that cannot be read leaves the declared rate, and stepping then
  // says why each time.
  const std::u16string unreadable = media::testing::Fixture("text.mp4").u16string();
  const std::u16string uneven = media::testing::Fixture("vfr.mkv").u16string();
  struct Case {
    const char* name;
    std::function<void(project::MediaItem&)> shape;
    bool answers;          // the scan's answer is awaited
    std::int64_t stepped;  // a step forward from frame 2
    std::u16string status;
  };
  const std::u16string failed =
      u"Source frame timing could not be read. Frame stepping is using the declared frame rate. "
      u"FFmpeg could not open the media: ";
  const Case cases[] = {
      {"the file", [](project::MediaItem&) {}, true, Frames(6), u"Ready"},
      {"an unreadable file", [&](project::MediaItem& m) { m.path = unreadable; }, true, Frames(3),
       failed},
      {"the optimized copy once ready",
       [&](project::MediaItem& m) {
         m.path = unreadable;
         m.optimizedPath = uneven;
         m.optimizedState = project::OptimizedMediaState::Ready;
       },
       true, Frames(6), u"Ready"},
      {"not the optimized copy before it is ready",
       [&](project::MediaItem& m) {
         m.optimizedPath = unreadable;
         m.optimizedState = project::OptimizedMediaState::Queued;
       },
       true, Frames(6), u"Ready"},
      {"a still", [](project::MediaItem& m) { m.stillImage = true; }, false, Frames(3), u"Ready"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceTimingSession f(c.shape);
    f.LoadUneven();
    if (c.answers) {
      ASSERT_TRUE(sync::Eventually([&] { return f.context.SourceFrameTimingAnswer() != nullptr; }));
    } else {
      EXPECT_EQ(f.context.SourceFrameTimingAnswer(), nullptr);
    }
    for (int step = 0; step < 2; ++step) {
      f.context.SetStatus(u"Ready");
      f.context.SetSourcePosition(Frames(2));
      f.context.StepSourceFrames(1);
      EXPECT_EQ(f.context.SourcePosition(), c.stepped);
      EXPECT_EQ(f.context.Status().substr(0, c.status.size()), c.status) << "step " << step;
    }
  }
  // A sequence in Source has no frame times of its own.
  SourceTimingSession f;
  f.context.LoadSourceSequence(f.sequenceId);
  EXPECT_EQ(f.context.SourceFrameTimingAnswer(), nullptr);
}

// A source edit takes the marks where the measured frames put them.
const project::testing::EditCase<SourceTimingSession> kTimedSourceEdits[] = {
    {"an overwrite places the range between real frame starts",
     [](auto& f) {
       f.LoadUneven();
       EXPECT_TRUE(f.WaitForTimes());
       f.context.SetSourceInOut(Frames(4) + kHalfFrame, Frames(13));
       f.context.SetPlayhead(Frames(300));
       f.Settle();
       return Operation(
           [](EditorContext& c) { return c.EditSourceIntoSequence(project::EditMode::Overwrite); });
     },
     project::testing::Applies{
         [](const SourceTimingSession& f) {
           const project::Sequence& sequence = *f.context.Project().FindSequence(f.sequenceId);
           const project::Clip* placed = sequence.FindTrack(f.videoTrack)->ClipAtTime(Frames(300));
           return placed == nullptr ? std::pair<std::int64_t, std::int64_t>{-1, -1}
                                    : std::pair{placed->sourceIn, placed->sourceOut};
         },
         std::pair{Frames(2), Frames(11)}}},
};

TEST(EditorSourceTimingTest, SourceEditsUseTheMeasuredMarks) {
  project::testing::CheckEdits(kTimedSourceEdits);
}

}  // namespace
}  // namespace rhv::app
