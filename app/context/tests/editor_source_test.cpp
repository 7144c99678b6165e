#include <gtest/gtest.h>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;

// A 25 fps clip of 1000 frames open in the Source Viewer.
struct SourceFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  int sourceEvents = 0;
  EditorContext::Subscription watch;

  SourceFixture() {
    context.ReplaceProject(document.project);
    watch = context.Subscribe(EditorEvent::SourceViewerChanged, [this] { ++sourceEvents; });
  }
};

TEST(EditorSourceTest, MarksAndPositionSnapToTheItem) {
  SourceFixture f;
  ASSERT_TRUE(f.context.OpenMediaInSource(f.document.mediaId));
  EXPECT_EQ(f.context.Target(), ViewerTarget::Source);
  EXPECT_EQ(f.context.SourceDuration(), Frames(1000));
  const std::int64_t half = Frames(1) / 2;

  f.context.SetSourceIn(Frames(10) + half);
  EXPECT_EQ(f.context.SourceIn(), Frames(10));
  f.context.SetSourceOut(Frames(5000));
  EXPECT_EQ(f.context.SourceOut(), Frames(1000));
  // An In at or after the Out clears the Out.
  f.context.SetSourceIn(Frames(1000));
  EXPECT_EQ(f.context.SourceOut(), EditorContext::kNoTime);
  f.context.SetSourceIn(-5);
  EXPECT_EQ(f.context.SourceIn(), 0);
  const int before = f.sourceEvents;
  f.context.SetSourceInOut(Frames(20), Frames(10));
  EXPECT_EQ(f.sourceEvents, before);
  f.context.SetSourceInOut(Frames(10), Frames(20));
  EXPECT_EQ(f.context.SourceMarkedRange(), (TickRange{Frames(10), Frames(20)}));
  EXPECT_EQ(f.context.SourceOutFrameStart(), Frames(19));

  f.context.SetSourcePosition(Frames(1000));
  EXPECT_EQ(f.context.SourcePosition(), Frames(999));
  f.context.MarkSourceOut();
  EXPECT_EQ(f.context.SourceOut(), Frames(1000));
  f.context.StepSourceFrames(-3);
  EXPECT_EQ(f.context.SourcePosition(), Frames(996));
}

TEST(EditorSourceTest, PlayingAndLoadingStopTheOtherViewer) {
  SourceFixture f;
  f.context.SetSourcePlaying(true);
  EXPECT_EQ(f.context.Status(), u"No source media is open");
  f.context.LoadSourceSequence(f.document.sequenceId);
  EXPECT_EQ(f.context.SourceSequenceId(), f.document.sequenceId);

  f.context.SetProgramPlaying(true);
  ASSERT_TRUE(f.context.ProgramPlaying());
  f.context.LoadSourceMedia(f.document.mediaId);
  EXPECT_FALSE(f.context.ProgramPlaying());
  EXPECT_EQ(f.context.SourceSequenceId(), 0u);

  f.context.SetProgramPlaying(true);
  f.context.SetSourcePlaying(true);
  EXPECT_TRUE(f.context.SourcePlaying());
  EXPECT_FALSE(f.context.ProgramPlaying());

  // A new project leaves the Source Viewer empty.
  f.context.ReplaceProject(f.document.project);
  EXPECT_FALSE(f.context.HasSource());
  EXPECT_EQ(f.context.SourceIn(), EditorContext::kNoTime);
}

}  // namespace
}  // namespace rhv::app
