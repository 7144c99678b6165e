#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using Ids = std::vector<std::uint64_t>;
using project::testing::Frames;

// V1 holds "Left" (250-350 frames) and "Right" (400-500); V2 above holds "Top" (250-350); A1
// holds "Voice" (250-350), linked with Left.
struct ClipEditsFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t v2 = 0;
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  std::uint64_t top = 0;
  std::uint64_t voice = 0;

  ClipEditsFixture() {
    project::Project& p = document.project;
    project::Sequence& sequence = *p.MutableSequence(document.sequenceId);
    // The fixture's own clip is not needed here.
    sequence.MutableTrack(document.videoTrackId)->RemoveClip(document.clipId);
    v2 = p.NextId();
    sequence.AddVideoTrack(v2, u"V2");
    left = Place(document.videoTrackId, project::ClipKind::Video, 250);
    right = Place(document.videoTrackId, project::ClipKind::Video, 400);
    top = Place(v2, project::ClipKind::Video, 250);
    voice = Place(document.audioTrackId, project::ClipKind::Audio, 250);
    sequence.MutableClip(left)->linkGroupId = 5;
    sequence.MutableClip(voice)->linkGroupId = 5;
    p.SetModified(false);
    context.ReplaceProject(p);
  }
  std::uint64_t Place(std::uint64_t track, project::ClipKind kind, std::int64_t startFrame) {
    project::Project& p = document.project;
    const project::Clip clip =
        project::testing::FrameClip(p.NextId(), kind, startFrame, 100, document.mediaId);
    EXPECT_TRUE(p.MutableSequence(document.sequenceId)->MutableTrack(track)->InsertClip(clip));
    return clip.id;
  }
  const project::Sequence& Seq() const {
    return *context.Project().FindSequence(document.sequenceId);
  }
  const project::Clip& Clip(std::uint64_t id) const { return *Seq().FindClip(id); }
};

TEST(EditorClipEditsTest, NothingSelectedOrNoStepSaysSoOrNothing) {
  struct Case {
    const char* name;
    std::function<bool(EditorContext&)> run;
    std::u16string status;  // "Ready": nothing is said
  };
  const Case cases[] = {
      {"nudge of 0", [](auto& c) { return c.NudgeSelection(0); }, u"Ready"},
      {"slide of 0", [](auto& c) { return c.SlideSelection(0); }, u"Ready"},
      {"slip of 0", [](auto& c) { return c.SlipSelection(0); }, u"Ready"},
      {"track move of 0", [](auto& c) { return c.MoveSelectionToAdjacentTrack(0); }, u"Ready"},
      {"duplicate", [](auto& c) { return c.DuplicateSelection(); }, u"Select a clip first"},
      {"nudge", [](auto& c) { return c.NudgeSelection(1); }, u"Select a clip first"},
      {"slide", [](auto& c) { return c.SlideSelection(1); }, u"Select a clip first"},
      {"slip", [](auto& c) { return c.SlipSelection(1); }, u"Select a clip first"},
      {"enable", [](auto& c) { return c.ToggleSelectionEnabled(); }, u"Select a clip first"},
      {"reverse", [](auto& c) { return c.ToggleSelectionReverse(); }, u"Select a clip first"},
      {"mute", [](auto& c) { return c.ToggleSelectedTracksMute(); }, u"Select a clip first"},
      {"volume", [](auto& c) { return c.ResetSelectedClipVolume(); },
       u"Select a clip with audio first"},
      {"attributes", [](auto& c) { return c.RemoveSelectedAttributes({}); },
       u"Select a clip first"},
      {"mark", [](auto& c) { return c.MarkSelection(); }, u"Select a clip first"},
      {"work area", [](auto& c) { return c.SetWorkAreaFromSelection(); }, u"Select a clip first"},
      {"work area from marks", [](auto& c) { return c.SetWorkAreaFromInOut(); },
       u"Set sequence In and Out first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipEditsFixture f;
    EXPECT_FALSE(c.run(f.context));
    EXPECT_EQ(f.context.Status(), c.status);
    EXPECT_EQ(f.context.History().Count(), 0u);
  }
}

TEST(EditorClipEditsTest, NudgeAndDuplicateByTheSelectionsSpan) {
  ClipEditsFixture f;
  f.context.SetSelection({f.right});
  ASSERT_TRUE(f.context.NudgeSelection(5));
  EXPECT_EQ(f.Clip(f.right).timelineStart, Frames(405));
  ASSERT_TRUE(f.context.Undo());
  EXPECT_EQ(f.Clip(f.right).timelineStart, Frames(400));

  ASSERT_TRUE(f.context.DuplicateSelection());
  const project::Track& track = *f.Seq().FindTrack(f.document.videoTrackId);
  ASSERT_EQ(track->clips->size(), 3u);
  EXPECT_EQ(track->clips->back()->timelineStart, Frames(500));

  f.context.SetSelection({f.left});
  EXPECT_FALSE(f.context.DuplicateSelection()) << "Right sits where the copy would go";
  EXPECT_EQ(f.context.Status(), u"No room to duplicate");
}

TEST(EditorClipEditsTest, MovingUpLeavesWhatHasNoTrackAbove) {
  ClipEditsFixture f;
  f.context.SetSelection({f.top, f.right});
  ASSERT_TRUE(f.context.MoveSelectionToAdjacentTrack(1));
  EXPECT_EQ(f.Seq().FindTrackOfClip(f.right), f.Seq().FindTrack(f.v2));
  EXPECT_EQ(f.Seq().FindTrackOfClip(f.top), f.Seq().FindTrack(f.v2));
  EXPECT_EQ(f.context.Status(), u"Moved up. Part of the selection had no track above it.");

  f.context.SetSelection({f.top});
  EXPECT_FALSE(f.context.MoveSelectionToAdjacentTrack(1));
  EXPECT_EQ(f.context.Status(), u"There is no track above this one");
}

TEST(EditorClipEditsTest, MuteOfMixedTracksUnmutesThemAll) {
  ClipEditsFixture f;
  ASSERT_TRUE(f.context.ToggleTrackMute({f.top}));
  EXPECT_EQ(f.context.Status(), u"Tracks muted");
  ASSERT_TRUE(f.context.ToggleTrackMute({f.top, f.right}));
  EXPECT_EQ(f.context.Status(), u"Tracks unmuted");
  EXPECT_FALSE((*f.Seq().FindTrack(f.v2))->muted);
  EXPECT_FALSE((*f.Seq().FindTrack(f.document.videoTrackId))->muted);
  EXPECT_EQ(f.context.History().Count(), 2u) << "one step per track that changed";
}

TEST(EditorClipEditsTest, VolumeEnableAndMarks) {
  ClipEditsFixture f;
  f.context.SetSelection({f.left});
  ASSERT_TRUE(f.context.AdjustSelectedAudioLevel(-6.0));
  ASSERT_TRUE(f.context.ResetSelectedClipVolume());
  EXPECT_EQ(f.context.Status(), u"Clip volume +0.0 dB");
  f.context.SetStatus(u"before");
  EXPECT_FALSE(f.context.ResetSelectedClipVolume()) << "nothing to change is silent";
  EXPECT_EQ(f.context.Status(), u"before");

  ASSERT_TRUE(f.context.ToggleSelectionEnabled());
  EXPECT_FALSE(f.Clip(f.left).enabled);
  EXPECT_FALSE(f.Clip(f.voice).enabled) << "the linked clip comes with it";
  ASSERT_TRUE(f.context.ToggleSelectionEnabled());
  EXPECT_TRUE(f.Clip(f.left).enabled);

  f.context.SetSelection({f.left, f.right});
  ASSERT_TRUE(f.context.MarkSelection());
  EXPECT_EQ(f.Seq()->inPoint, Frames(250));
  EXPECT_EQ(f.Seq()->outPoint, Frames(500));
  ASSERT_TRUE(f.context.SetWorkAreaFromInOut());
  EXPECT_TRUE(f.context.HasSelectedVideoClip());
}

TEST(EditorClipEditsTest, TheLockedSentenceNeedsEverySelectedClipLocked) {
  ClipEditsFixture f;
  EXPECT_EQ(f.context.LockedSelectionText(), u"");
  f.context.MutableProject().MutableSequence(f.document.sequenceId)->MutableTrack(f.v2)->Detach()
      .locked = true;
  f.context.SetSelection({f.top});
  EXPECT_EQ(f.context.LockedSelectionText(),
            u"That clip is on a locked track. Unlock the track to edit it.");
  f.context.SetSelection({f.top, f.right});
  EXPECT_EQ(f.context.LockedSelectionText(), u"");
}

}  // namespace
}  // namespace rhv::app
