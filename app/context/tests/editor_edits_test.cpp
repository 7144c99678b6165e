#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "catalog/effects/effect_types.h"
#include "project/commands/edits.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::ChangedRange;
using project::ChangedRanges;
using project::ClipKind;
using project::TrackKind;
using project::testing::Frames;

// A context holding a timeline document: a video clip linked to an audio clip, a video clip
// on its own, and event names recorded in the order they were raised.
struct EditsFixture {
  project::testing::TimelineProject document;
  EditorContext context{nullptr};
  std::uint64_t linkedVideo = 0;
  std::uint64_t linkedAudio = 0;
  std::uint64_t loneVideo = 0;
  std::vector<std::string> events;
  std::vector<EditorContext::Subscription> subscriptions;

  EditsFixture() {
    linkedVideo = document.Place(document.videoTrackId, ClipKind::Video, 200, 50);
    linkedAudio = document.Place(document.audioTrackId, ClipKind::Audio, 200, 50);
    document.Modify(linkedVideo, [](project::Clip& c) { c.linkGroupId = 77; });
    document.Modify(linkedAudio, [](project::Clip& c) { c.linkGroupId = 77; });
    loneVideo = document.clipId;
    context.ReplaceProject(document.project);
    for (auto [event, name] : {std::pair{EditorEvent::ProjectChanged, "document"},
                               std::pair{EditorEvent::SelectionChanged, "selection"},
                               std::pair{EditorEvent::SourceViewerChanged, "source"},
                               std::pair{EditorEvent::ProgramViewerChanged, "program"}}) {
      subscriptions.push_back(
          context.Subscribe(event, [this, name = std::string(name)] { events.push_back(name); }));
    }
  }

  const project::Clip* Clip(std::uint64_t id) const {
    return context.Project().FindSequence(document.sequenceId)->FindClip(id);
  }
};

std::unique_ptr<crl::Command<project::Project>> MoveEdit(std::uint64_t sequenceId,
                                                        std::uint64_t clipId, std::int64_t to,
                                                        bool refuse = false) {
  using project::command_detail::EditResult;
  return std::make_unique<project::command_detail::SequenceEdit>(
      u"Move", sequenceId,
      [clipId, to, refuse](project::Project&, project::Sequence& s) {
        if (refuse) return EditResult::Refused;
        s.MutableClip(clipId)->timelineStart = to;
        return EditResult::Applied;
      },
      true);
}

TEST(EditorApplyEditTest, AppliesOutsideTheHistoryAndAnnouncesLikeAnEdit) {
  EditsFixture f;
  const EditorContext::Revisions before = f.context.Counters();
  ASSERT_TRUE(f.context.ApplyEdit(MoveEdit(f.document.sequenceId, f.linkedVideo, Frames(500))));
  EXPECT_EQ(f.Clip(f.linkedVideo)->timelineStart, Frames(500));
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_EQ(f.events, (std::vector<std::string>{"document", "selection", "source", "program"}));
  EXPECT_EQ(f.context.Counters().edit, before.edit + 1);
  EXPECT_EQ(f.context.Counters().directEdits, before.directEdits + 1);
  EXPECT_EQ(f.context.Counters().historyEdit, before.historyEdit);
  EXPECT_EQ(f.context.Counters().activeSequence, before.activeSequence + 1);
}

TEST(EditorApplyEditTest, NullAndRefusedCommandsChangeNothingAndSayNothing) {
  EditsFixture f;
  const EditorContext::Revisions before = f.context.Counters();
  EXPECT_FALSE(f.context.ApplyEdit(nullptr));
  EXPECT_FALSE(f.context.ApplyEdit(MoveEdit(f.document.sequenceId, f.loneVideo, 0, true)));
  EXPECT_TRUE(f.events.empty());
  EXPECT_EQ(f.context.Counters().edit, before.edit);
  EXPECT_EQ(f.context.Status(), u"Ready");
}

TEST(EditorAudioClipsTest, SelectionsReachTheirAudio) {
  EditsFixture f;
  struct Case {
    const char* name;
    std::vector<std::uint64_t> ids;
    std::vector<std::uint64_t> expected;
  };
  const Case cases[] = {
      {"a linked video clip brings its audio", {f.linkedVideo}, {f.linkedAudio}},
      {"an audio clip is itself", {f.linkedAudio}, {f.linkedAudio}},
      {"both list the audio once", {f.linkedVideo, f.linkedAudio}, {f.linkedAudio}},
      {"a lone video clip has none", {f.loneVideo}, {}},
      {"an unknown id is passed over", {999, f.linkedAudio}, {f.linkedAudio}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(f.context.AudioClipsWithLinks(c.ids), c.expected);
  }
}

TEST(EditorAudioLevelTest, AdjustsTheLinkedAudioAndShowsItsVolume) {
  EditsFixture f;
  f.context.SetSelection({f.linkedVideo});
  ASSERT_TRUE(f.context.AdjustSelectedAudioLevel(1.0));
  EXPECT_DOUBLE_EQ(f.Clip(f.linkedAudio)->audio.gainDb.ValueAt(0), 1.0);
  EXPECT_EQ(f.context.Status(), u"Clip volume +1.0 dB");
  ASSERT_TRUE(f.context.Undo());
  EXPECT_DOUBLE_EQ(f.Clip(f.linkedAudio)->audio.gainDb.ValueAt(0), 0.0);
}

TEST(EditorAudioLevelTest, RefusalsSayWhyOrNothing) {
  EditsFixture f;
  EXPECT_FALSE(f.context.AdjustAudioLevel({f.linkedAudio}, 0.0));
  EXPECT_EQ(f.context.Status(), u"Ready") << "a zero change says nothing";
  EXPECT_FALSE(f.context.AdjustAudioLevel({f.loneVideo}, -6.0));
  EXPECT_EQ(f.context.Status(), u"Select a clip with audio first");
  EXPECT_EQ(f.context.History().Count(), 0u);
}

TEST(EditorMarkerTest, AddsAtThePlayheadOncePerFrame) {
  EditsFixture f;
  f.context.SetPlayhead(Frames(40));
  ASSERT_TRUE(f.context.AddMarker());
  const auto& markers = *(*f.context.Project().FindSequence(f.document.sequenceId))->markers;
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(markers[0].time, Frames(40));
  EXPECT_FALSE(f.context.AddMarker());
  EXPECT_EQ(f.context.History().Count(), 1u);
}

TEST(EditorRecentEffectsTest, ListsKeepSixMostRecentFirst) {
  EditsFixture f;
  for (std::int32_t type = 1; type <= 7; ++type)
    f.context.RememberRecentEffect(type);
  EXPECT_EQ(f.context.RecentEffects(), (std::vector<std::int32_t>{7, 6, 5, 4, 3, 2}));
  const std::uint64_t revision = f.context.RecentEffectsRevision();
  f.context.RememberRecentEffect(7);
  EXPECT_EQ(f.context.RecentEffectsRevision(), revision) << "already first";
  f.context.RememberRecentEffect(4);
  EXPECT_EQ(f.context.RecentEffects(), (std::vector<std::int32_t>{4, 7, 6, 5, 3, 2}));
  EXPECT_EQ(f.context.RecentEffectsRevision(), revision + 1);
}

TEST(EditorRecentEffectsTest, ApplyingTheRecentEffectNeedsOneAndASelection) {
  EditsFixture f;
  EXPECT_FALSE(f.context.ApplyRecentEffect());
  EXPECT_EQ(f.context.Status(), u"No effect has been applied yet");
  EXPECT_FALSE(f.context.ApplyRecentLook());
  EXPECT_EQ(f.context.Status(), u"No look has been applied yet");

  constexpr std::int32_t kBlur = 1;
  f.context.RememberRecentEffect(kBlur);
  EXPECT_FALSE(f.context.ApplyRecentEffect());
  EXPECT_EQ(f.context.Status(), u"Select a clip on an unlocked track first");
  f.context.SetSelection({f.loneVideo});
  ASSERT_TRUE(f.context.ApplyRecentEffect());
  EXPECT_EQ(f.Clip(f.loneVideo)->effects.size(), 1u);
  EXPECT_EQ(f.context.Status(),
            u"Applied " + std::u16string(project::EffectTypeName(project::EffectType{kBlur})));
}

TEST(EditorTransitionTest, DefaultDurationFollowsTheSequenceRate) {
  EditorContext empty(nullptr);
  empty.MutableProject().SetActiveSequenceId(0);
  empty.SetDefaultTransition(0, 12);
  EXPECT_EQ(empty.DefaultTransitionDuration(), 12 * 8467200000LL) << "30 fps without a sequence";
  empty.SetDefaultTransition(0, 0);
  EXPECT_EQ(empty.DefaultTransitionDuration(), 8467200000LL) << "a length below 1 counts as 1";

  EditsFixture f;
  EXPECT_EQ(f.context.DefaultTransitionDuration(), 30 * Frames(1)) << "30 frames at 25 fps";
}

TEST(EditorTransitionTest, DefaultTransitionAtTheSelectedCuts) {
  EditsFixture f;
  auto& doc = f.document;
  const std::uint64_t left = doc.Place(doc.videoTrackId, ClipKind::Video, 400, 50, 0, 100);
  const std::uint64_t right = doc.Place(doc.videoTrackId, ClipKind::Video, 450, 50, 0, 300);
  f.context.ReplaceProject(doc.project);
  f.context.SetDefaultTransition(0, 10);
  f.context.SetSelection({left, right});
  ASSERT_TRUE(f.context.ApplyDefaultTransition());
  EXPECT_EQ(f.context.Status(), u"Applied default transition");
  const project::Track& track = *f.context.Project().FindSequence(doc.sequenceId)->FindTrack(
      doc.videoTrackId);
  ASSERT_FALSE(track->transitions->empty());
  EXPECT_EQ(track->transitions->front().duration, Frames(10));

  f.context.SetSelection({});
  f.context.SetPlayhead(Frames(900));
  EXPECT_FALSE(f.context.ApplyDefaultTransition());
  EXPECT_EQ(f.context.Status(), u"No cut accepts a default transition");
}

TEST(EditorTransitionTest, AlignmentCyclesBothWays) {
  EditsFixture f;
  auto& doc = f.document;
  doc.Place(doc.videoTrackId, ClipKind::Video, 400, 50, 0, 100);
  doc.Place(doc.videoTrackId, ClipKind::Video, 450, 50, 0, 300);
  const std::uint64_t id = doc.AddTransition(doc.videoTrackId, 450, 0, 10);
  f.context.ReplaceProject(doc.project);
  const auto alignment = [&] {
    return f.context.Project().FindSequence(doc.sequenceId)->FindTrack(doc.videoTrackId)
        ->FindTransition(id)->alignment;
  };
  EXPECT_FALSE(f.context.CycleTransitionAlignment(1)) << "nothing selected";
  f.context.SelectTransition(doc.videoTrackId, id);
  EXPECT_FALSE(f.context.CycleTransitionAlignment(0));
  ASSERT_TRUE(f.context.CycleTransitionAlignment(-1));
  EXPECT_EQ(alignment(), project::TransitionAlignment::EndAtCut);
  ASSERT_TRUE(f.context.CycleTransitionAlignment(1));
  EXPECT_EQ(alignment(), project::TransitionAlignment::Centered);
  f.context.SelectTransition(doc.videoTrackId, 12345);
  EXPECT_FALSE(f.context.CycleTransitionAlignment(1)) << "a transition that is gone";
}

// Sequences: the active one, one nested in it, one nested in that, and one apart.
struct NestingFixture {
  project::Project project;
  std::uint64_t top = 0;
  std::uint64_t child = 0;
  std::uint64_t grandchild = 0;
  std::uint64_t apart = 0;

  NestingFixture() {
    top = project::testing::AddPlainSequence(project, u"Top");
    child = project::testing::AddPlainSequence(project, u"Child");
    grandchild = project::testing::AddPlainSequence(project, u"Grandchild");
    apart = project::testing::AddPlainSequence(project, u"Apart");
    Nest(top, child);
    Nest(child, grandchild);
  }
  void Nest(std::uint64_t outer, std::uint64_t inner) {
    project::testing::AppendClip(project, outer, project::testing::VideoTrackOf(project, outer),
                                 ClipKind::Nested, inner);
  }
};

ChangedRanges Ranges(std::vector<ChangedRange> ranges) {
  ChangedRanges value;
  value.ranges = std::move(ranges);
  return value;
}

TEST(ChangedRangesForSequenceTest, NestedChangesMeanEverythingForTheOuterSequence) {
  NestingFixture n;
  const ChangedRanges own = Ranges({{n.top, 0, 10}});
  struct Case {
    const char* name;
    std::uint64_t sequence;
    ChangedRanges changes;
    ChangedRanges expected;
  };
  const Case cases[] = {
      {"no sequence", 0, own, {}},
      {"everything stays everything", n.top, ChangedRanges::Everything(),
       ChangedRanges::Everything()},
      {"its own ranges pass through", n.top, own, own},
      {"a change two levels down", n.top, Ranges({{n.grandchild, 0, 5}}),
       ChangedRanges::Everything()},
      {"a change of a sequence not nested in it", n.top, Ranges({{n.apart, 0, 5}}), {}},
      {"its own ranges kept beside an unrelated one", n.top,
       Ranges({{n.apart, 0, 5}, {n.top, 0, 10}}), own},
      {"a nested sequence does not see its parent", n.child, Ranges({{n.top, 0, 5}}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ChangedRangesForSequence(n.project, c.sequence, c.changes), c.expected);
  }
}

TEST(ChangedRangesForSequenceTest, WalksBeyondTheLimitsMeanEverything) {
  {
    SCOPED_TRACE("129 sequences");
    NestingFixture n;
    while (n.project.sequences().size() <= 128)
      project::testing::AddPlainSequence(n.project, u"More");
    EXPECT_TRUE(ChangedRangesForSequence(n.project, n.top, Ranges({{n.apart, 0, 1}})).all);
  }
  {
    SCOPED_TRACE("65 nested clips waiting");
    NestingFixture n;
    for (int i = 0; i < 64; ++i)
      n.Nest(n.top, n.apart);
    EXPECT_TRUE(ChangedRangesForSequence(n.project, n.top, Ranges({{n.apart + 100, 0, 1}})).all);
  }
  {
    SCOPED_TRACE("64 nested clips waiting pass");
    NestingFixture n;
    for (int i = 0; i < 63; ++i)
      n.Nest(n.top, n.apart);
    EXPECT_FALSE(ChangedRangesForSequence(n.project, n.top, Ranges({{n.apart + 100, 0, 1}})).all);
  }
  {
    SCOPED_TRACE("257 tracks");
    NestingFixture n;
    project::Sequence& top = *n.project.MutableSequence(n.top);
    while (top.TracksOfKind(TrackKind::Video).size() + top.TracksOfKind(TrackKind::Audio).size() <=
           256) {
      top.AddVideoTrack(n.project.NextId(), u"V");
    }
    EXPECT_TRUE(ChangedRangesForSequence(n.project, n.top, Ranges({{n.apart, 0, 1}})).all);
  }
}

}  // namespace
}  // namespace rhv::app
