#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_event_log.h"
#include "media/video/video_frame.h"
#include "project/captions/caption_effect_params.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::testing::Frames;

std::shared_ptr<const media::VideoFrame> ViewerStateFrame() {
  return std::make_shared<media::VideoFrame>();
}

// V1 holds the clip the gizmo points at (frames 0-100), V2 a title over frames 50-150, and a
// transcript track a transcript clip over frames 120-160; the playhead rests at frame 10.
struct ViewerStateFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t upperTrack = 0;
  std::uint64_t cover = 0;
  std::uint64_t transcriptTrack = 0;
  std::uint64_t transcript = 0;
  std::uint64_t captionsEffect = 0;
  std::uint64_t otherEffect = 0;
  EditorEventLog log;

  ViewerStateFixture() {
    project::Project& p = document.project;
    project::Sequence& s = *p.MutableSequence(document.sequenceId);
    upperTrack = p.NextId();
    s.AddVideoTrack(upperTrack, u"V2");
    const project::Clip title =
        project::testing::FrameClip(p.NextId(), ClipKind::Title, 50, 100, 0);
    cover = title.id;
    EXPECT_TRUE(s.MutableTrack(upperTrack)->InsertClip(title));
    transcriptTrack = p.NextId();
    s.AddTranscriptTrack(transcriptTrack, u"Transcript 1");
    const project::Clip words =
        project::testing::FrameClip(p.NextId(), ClipKind::Transcript, 120, 40, 0);
    transcript = words.id;
    EXPECT_TRUE(s.MutableTrack(transcriptTrack)->InsertClip(words));
    project::Clip& clip = *s.MutableClip(document.clipId);
    for (const project::EffectType type : {project::kCaptionsEffectType, project::EffectType{3}}) {
      project::Effect effect;
      effect.id = p.NextId();
      effect.type = type;
      clip.effects.push_back(effect);
    }
    captionsEffect = clip.effects[0].id;
    otherEffect = clip.effects[1].id;
    s.SetPlayhead(Frames(10));
    p.SetModified(false);
    context.ReplaceProject(p);
    log.Watch(context, {{EditorEvent::SelectionChanged, "selection"},
                        {EditorEvent::ProgramViewerChanged, "program"},
                        {EditorEvent::MonitorHoverChanged, "hover"}});
  }
};

TEST(EditorPosterTest, ARenderIsTakenOnlyForThePosterItWasStartedFor) {
  ViewerStateFixture f;
  const std::uint64_t sequence = f.document.sequenceId;
  const std::uint64_t opened = f.context.PosterRevision();
  f.context.ClearSequencePoster(9999, Frames(1), 1);
  EXPECT_EQ(f.context.FindSequencePoster(9999), nullptr);
  EXPECT_EQ(f.context.PosterRevision(), opened) << "a sequence that is not there gets no poster";
  EXPECT_FALSE(f.context.SetSequencePoster(sequence, 1, ViewerStateFrame(), 4, u""))
      << "no render was started";

  f.context.ClearSequencePoster(sequence, Frames(5), 1);
  ASSERT_NE(f.context.FindSequencePoster(sequence), nullptr);
  EXPECT_EQ(f.context.FindSequencePoster(sequence)->time, Frames(5));
  ASSERT_TRUE(f.context.SetSequencePoster(sequence, 1, ViewerStateFrame(), 4, u""));
  EXPECT_NE(f.context.FindSequencePoster(sequence)->frame, nullptr);
  EXPECT_EQ(f.context.FindSequencePoster(sequence)->value, 4);

  // A new render starts the poster over; the earlier render's late result is let go.
  f.context.ClearSequencePoster(sequence, Frames(8), 2);
  const SequencePoster& cleared = *f.context.FindSequencePoster(sequence);
  EXPECT_EQ(cleared.frame, nullptr);
  EXPECT_EQ(cleared.value, 0);
  EXPECT_EQ(cleared.renderKey, 2u);
  const std::uint64_t revision = f.context.PosterRevision();
  EXPECT_FALSE(f.context.SetSequencePoster(sequence, 1, ViewerStateFrame(), 7, u""));
  EXPECT_EQ(f.context.PosterRevision(), revision);
  ASSERT_TRUE(f.context.SetSequencePoster(sequence, 2, nullptr, 0, u"Render failed"));
  EXPECT_EQ(f.context.FindSequencePoster(sequence)->error, u"Render failed");

  // The next project may hold a sequence with the same id: it starts without a poster.
  f.context.ReplaceProject(f.context.Project());
  EXPECT_EQ(f.context.FindSequencePoster(sequence), nullptr);
}

TEST(EditorMonitorFocusTest, TimeCountsInModeOneAndAClearRaisesOnce) {
  ViewerStateFixture f;
  f.context.SetMonitorHover(f.document.clipId, true, 1);
  f.log.events.clear();
  f.context.AdvanceMonitorClipFocus(0.25);
  f.context.AdvanceMonitorClipFocus(-3.0);
  f.context.AdvanceMonitorClipFocus(0.25);
  EXPECT_FLOAT_EQ(f.context.MonitorHoverState().elapsed, 0.5f);
  f.context.SetMonitorHover(f.document.clipId, true, 2);
  EXPECT_FLOAT_EQ(f.context.MonitorHoverState().elapsed, 0.0f) << "another mode starts over";
  f.context.AdvanceMonitorClipFocus(1.0);
  EXPECT_FLOAT_EQ(f.context.MonitorHoverState().elapsed, 0.0f) << "only mode 1 counts";
  f.log.events.clear();
  f.context.ClearMonitorClipFocus();
  f.context.ClearMonitorClipFocus();
  EXPECT_EQ(f.log.events, std::vector<std::string>{"hover"});
  EXPECT_EQ(f.context.MonitorHoverState().clipId, 0u);
  EXPECT_EQ(f.context.MonitorHoverState().mode, 0);
}

TEST(EditorGizmoTest, TheDirectTargetIsAVideoClipNothingDrawsOver) {
  struct Case {
    const char* name;
    std::int64_t playheadFrame;
    std::function<void(project::Sequence&, ViewerStateFixture&)> change;
    std::function<std::uint64_t(const ViewerStateFixture&)> clip;
    bool direct;
  };
  const auto own = [](const ViewerStateFixture& f) { return f.document.clipId; };
  const Case cases[] = {
      {"nothing above", 10, {}, own, true},
      {"a title above", 60, {}, own, false},
      {"a title above that is switched off", 60,
       [](project::Sequence& s, ViewerStateFixture& f) { s.MutableClip(f.cover)->enabled = false; },
       own, true},
      {"a title above on a track that is switched off", 60,
       [](project::Sequence& s, ViewerStateFixture& f) {
         s.MutableTrack(f.upperTrack)->Detach().enabled = false;
       },
       own, true},
      {"the title itself is not a video clip",
       60,
       {},
       [](const ViewerStateFixture& f) { return f.cover; },
       false},
      {"a clip switched off", 10,
       [](project::Sequence& s, ViewerStateFixture& f) {
         s.MutableClip(f.document.clipId)->enabled = false;
       },
       own, false},
      {"a transcript clip at the playhead", 130,
       [](project::Sequence& s, ViewerStateFixture& f) {
         project::Clip& clip = *s.MutableClip(f.document.clipId);
         clip.timelineDuration = Frames(200);
         clip.sourceOut = Frames(200);
         s.MutableClip(f.cover)->enabled = false;
       },
       own, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ViewerStateFixture f;
    project::Sequence& s = *f.context.MutableProject().MutableSequence(f.document.sequenceId);
    if (c.change) c.change(s, f);
    s.SetPlayhead(Frames(c.playheadFrame));
    f.log.events.clear();
    const std::uint64_t clip = c.clip(f);
    f.context.SetGizmoHoverClip(clip);
    EXPECT_EQ(f.context.Gizmo().clipId, clip);
    EXPECT_TRUE(f.context.Gizmo().set);
    EXPECT_EQ(f.context.Gizmo().directTarget, c.direct ? clip : 0u);
    EXPECT_EQ(f.log.events, std::vector<std::string>{"program"});
  }
}

TEST(EditorGizmoTest, TheSameClipIsHandedOverOnceAndAnotherDropsTheFrames) {
  ViewerStateFixture f;
  f.context.SetGizmoHoverClip(0);
  EXPECT_FALSE(f.context.Gizmo().set);
  EXPECT_FALSE(f.context.SetGizmoFrames(f.document.clipId, ViewerStateFrame(), ViewerStateFrame()));
  f.context.SetGizmoHoverClip(f.document.clipId);
  ASSERT_TRUE(f.context.SetGizmoFrames(f.document.clipId, ViewerStateFrame(), ViewerStateFrame()));
  EXPECT_FALSE(f.context.SetGizmoFrames(f.cover, ViewerStateFrame(), nullptr));
  f.log.events.clear();
  f.context.SetGizmoHoverClip(f.document.clipId);
  EXPECT_TRUE(f.log.events.empty());
  EXPECT_NE(f.context.Gizmo().first, nullptr);
  f.context.SetGizmoHoverClip(f.cover);
  EXPECT_EQ(f.context.Gizmo().first, nullptr);
  EXPECT_EQ(f.context.Gizmo().second, nullptr);
  EXPECT_EQ(f.log.events, std::vector<std::string>{"program"});
}

TEST(EditorCaptionEditingTest, OnlyACaptionsEffectOpensAndClosingZeroesIt) {
  ViewerStateFixture f;
  struct Case {
    const char* name;
    std::uint64_t clip;
    std::uint64_t effect;
  };
  const Case refused[] = {
      {"another kind of effect", f.document.clipId, f.otherEffect},
      {"an effect that is not there", f.document.clipId, 9999},
      {"a clip that is not there", 9999, f.captionsEffect},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(f.context.StartCaptionEditing(c.clip, c.effect));
    EXPECT_EQ(f.context.CaptionEditingRevision(), 0u);
    EXPECT_TRUE(f.log.events.empty());
  }
  ASSERT_TRUE(f.context.StartCaptionEditing(f.document.clipId, f.captionsEffect));
  const CaptionEditingState& state = f.context.CaptionEditing();
  EXPECT_EQ(state.clipId, f.document.clipId);
  EXPECT_EQ(state.effectId, f.captionsEffect);
  EXPECT_EQ(state.sequenceId, f.document.sequenceId);
  EXPECT_EQ(state.generation, f.context.ProjectGeneration());
  EXPECT_EQ(state.editRevision, f.context.Counters().edit);
  EXPECT_EQ(state.playheadOffset, Frames(10));
  EXPECT_EQ(f.context.CaptionEditingRevision(), 1u);
  EXPECT_EQ(f.log.events, std::vector<std::string>{"selection"});

  f.context.ClearCaptionEditing();
  EXPECT_EQ(f.context.CaptionEditing().clipId, 0u);
  EXPECT_EQ(f.context.CaptionEditing().effectId, 0u);
  EXPECT_EQ(f.context.CaptionEditing().sequenceId, 0u);
  EXPECT_EQ(f.context.CaptionEditingRevision(), 2u);
  EXPECT_EQ(f.log.events, (std::vector<std::string>{"selection", "selection"}));
}

}  // namespace
}  // namespace rhv::app
