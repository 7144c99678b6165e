#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/clips/testing/clip_builders.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using Ids = std::vector<std::uint64_t>;
using Mode = EditorContext::SelectMode;
using project::testing::Frames;

// Display order, top to bottom: V2 holding "Upper" (50-150), V1 holding "Picture" (0-100, linked
// to "Sound" on A1) and "Later" (200-250), A1.
struct KeysFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint64_t upperTrack = 0;
  std::uint64_t picture = 0;
  std::uint64_t sound = 0;
  std::uint64_t later = 0;
  std::uint64_t upper = 0;
  int announced = 0;
  EditorContext::Subscription watch;

  KeysFixture() {
    project::Project& p = document.project;
    picture = document.clipId;
    later = document.AddClip(document.videoTrackId, 200, 50);
    project::Sequence& sequence = *p.MutableSequence(document.sequenceId);
    upperTrack = p.NextId();
    sequence.AddVideoTrack(upperTrack, u"V2");
    project::Clip up = project::testing::FrameClip(p.NextId(), project::ClipKind::Video, 50, 100,
                                                   document.mediaId);
    up.name = u"Upper";
    upper = up.id;
    EXPECT_TRUE(sequence.MutableTrack(upperTrack)->InsertClip(up));
    project::Clip audio = project::testing::FrameClip(p.NextId(), project::ClipKind::Audio, 0, 100,
                                                      document.mediaId);
    audio.linkGroupId = 77;
    audio.name = u"Sound";
    sound = audio.id;
    EXPECT_TRUE(sequence.MutableTrack(document.audioTrackId)->InsertClip(audio));
    sequence.MutableClip(picture)->linkGroupId = 77;
    sequence.MutableClip(picture)->name = u"Picture";
    sequence.MutableClip(later)->name = u"Later";
    p.SetModified(false);
    context.ReplaceProject(p);
    watch = context.Subscribe(EditorEvent::SelectionChanged, [this] { ++announced; });
  }
  const project::Sequence& Seq() const {
    return *context.Project().FindSequence(document.sequenceId);
  }
  bool Targeted(std::uint64_t trackId) const { return (*Seq().FindTrack(trackId))->targeted; }
};

TEST(EditorSelectionKeysTest, AdjacentClipsAlongTheSelectedTrack) {
  KeysFixture f;
  f.context.SelectClip(f.picture, Mode::Replace, false);
  ASSERT_TRUE(f.context.SelectAdjacentClip(true));
  EXPECT_EQ(f.context.SelectedClipIds(), Ids{f.later});
  EXPECT_EQ(f.context.Playhead(), Frames(200));
  EXPECT_EQ(f.context.Status(), u"Selected Later");
  EXPECT_FALSE(f.context.SelectAdjacentClip(true));
  EXPECT_EQ(f.context.Status(), u"No later clip");
  ASSERT_TRUE(f.context.SelectAdjacentClip(false));
  EXPECT_EQ(f.context.SelectedClipIds(), (Ids{f.picture, f.sound}));
  EXPECT_FALSE(f.context.SelectAdjacentClip(false));
  EXPECT_EQ(f.context.Status(), u"No earlier clip");
}

TEST(EditorSelectionKeysTest, AdjacentWithoutASelectionUsesATrackUnderThePlayhead) {
  KeysFixture f;
  f.context.SetPlayhead(Frames(160));
  ASSERT_TRUE(f.context.SelectAdjacentClip(true)) << "nearest later clip on any targeted track";
  EXPECT_EQ(f.context.SelectedClipIds(), Ids{f.later});
}

TEST(EditorSelectionKeysTest, ExtendingStaysOnTheFirstSelectedClipsTrack) {
  KeysFixture f;
  f.context.SelectClip(f.picture, Mode::Replace, false);
  ASSERT_TRUE(f.context.ExtendSelection(true));
  EXPECT_EQ(f.context.SelectedClipIds(), (Ids{f.picture, f.sound, f.later}));
  EXPECT_FALSE(f.context.ExtendSelection(true));
  EXPECT_EQ(f.context.Status(), u"No later clip");
}

TEST(EditorSelectionKeysTest, AboveAndBelowInDisplayOrder) {
  KeysFixture f;
  f.context.SetPlayhead(Frames(60));
  ASSERT_TRUE(f.context.SelectClipAboveBelow(true)) << "from the bottom of the list";
  EXPECT_EQ(f.context.SelectedClipIds(), (Ids{f.sound, f.picture}));
  ASSERT_TRUE(f.context.SelectClipAboveBelow(true));
  EXPECT_EQ(f.context.SelectedClipIds(), (Ids{f.picture, f.sound}));
  ASSERT_TRUE(f.context.SelectClipAboveBelow(true));
  EXPECT_EQ(f.context.SelectedClipIds(), Ids{f.upper});
  EXPECT_FALSE(f.context.SelectClipAboveBelow(true));
  EXPECT_EQ(f.context.Status(), u"Nothing above");

  f.context.SelectClip(f.later, Mode::Replace, false);
  EXPECT_FALSE(f.context.SelectClipAboveBelow(true)) << "nothing on V2 under Later's middle";
  f.context.ClearSelection();
  ASSERT_TRUE(f.context.SelectClipAboveBelow(false)) << "from the top of the list";
  EXPECT_EQ(f.context.SelectedClipIds(), Ids{f.upper});
}

TEST(EditorSelectionKeysTest, GapsAndTransitionsReplaceTheClipSelection) {
  KeysFixture f;
  const std::uint64_t track = f.document.videoTrackId;
  f.context.SelectClip(f.picture, Mode::Replace, false);
  ASSERT_TRUE(f.context.SelectGap(track, Frames(150)));
  EXPECT_TRUE(f.context.SelectedClipIds().empty());
  EXPECT_TRUE(f.context.GapSelected());
  EXPECT_EQ(f.context.SelectedGap(), (TickRange{Frames(100), Frames(200)}));
  const int announced = f.announced;
  EXPECT_TRUE(f.context.SelectGap(track, Frames(120)));
  EXPECT_EQ(f.announced, announced) << "the same gap again";
  EXPECT_FALSE(f.context.SelectGap(track, Frames(300))) << "no clip follows";
  EXPECT_FALSE(f.context.GapSelected());

  f.context.SetPlayhead(Frames(170));
  ASSERT_TRUE(f.context.SelectGapAtPlayhead());
  EXPECT_EQ(f.context.Status(), u"Gap selected. Press Delete to close it.");
  EXPECT_EQ(f.context.SelectedGapTrack(), track);
  f.context.SetPlayhead(Frames(400));
  EXPECT_FALSE(f.context.SelectGapAtPlayhead());
  EXPECT_EQ(f.context.Status(), u"No gap under the playhead on a targeted track");

  EXPECT_FALSE(f.context.SelectTransition(track, 999));
  f.context.SelectGap(track, Frames(150));
  f.context.SelectClip(f.later, Mode::Replace, false);
  EXPECT_FALSE(f.context.GapSelected()) << "a clip click ends the gap selection";
}

TEST(EditorSelectionKeysTest, SelectedGapsCloseAndTransitionsGo) {
  KeysFixture f;
  EXPECT_FALSE(f.context.DeleteGap());
  EXPECT_EQ(f.context.Status(), u"Select a gap first");
  EXPECT_FALSE(f.context.DeleteTransition());
  EXPECT_EQ(f.context.Status(), u"Select a transition first");

  f.context.SetPlayhead(Frames(170));
  ASSERT_TRUE(f.context.CloseGap());
  EXPECT_EQ(f.context.Status(), u"Gap deleted. Tracks with media in that range were left in place.");
  EXPECT_EQ(f.Seq().FindClip(f.later)->timelineStart, Frames(100));
  EXPECT_FALSE(f.context.DeleteGap()) << "the gap it named is gone";
  EXPECT_EQ(f.context.Status(), u"That gap is no longer empty.");
  ASSERT_TRUE(f.context.Undo());
  EXPECT_EQ(f.Seq().FindClip(f.later)->timelineStart, Frames(200));
}

TEST(EditorSelectionKeysTest, TrackTargetsChangeOutsideTheHistory) {
  KeysFixture f;
  const std::uint64_t v1 = f.document.videoTrackId;
  const std::uint64_t a1 = f.document.audioTrackId;
  const std::u16string v1Name = (*f.Seq().FindTrack(v1))->name;

  ASSERT_TRUE(f.context.SetAllTrackTargets(false));
  EXPECT_EQ(f.context.Status(), u"Cleared every track target");
  EXPECT_FALSE(f.Targeted(v1) || f.Targeted(a1) || f.Targeted(f.upperTrack));
  EXPECT_TRUE(f.context.SetAllTrackTargets(false));
  EXPECT_EQ(f.context.Status(), u"No track is targeted");
  ASSERT_TRUE(f.context.SetAllTrackTargets(true));
  EXPECT_EQ(f.context.Status(), u"Targeted every unlocked track");
  EXPECT_EQ(f.context.History().Count(), 0u);

  f.context.SelectClip(f.picture, Mode::Replace, false);
  ASSERT_TRUE(f.context.ToggleTrackTarget(true));
  EXPECT_TRUE(f.Targeted(v1));
  EXPECT_FALSE(f.Targeted(f.upperTrack));
  EXPECT_TRUE(f.Targeted(a1)) << "other kinds keep their targets";
  EXPECT_EQ(f.context.Status(), v1Name + u" is targeted");
  ASSERT_TRUE(f.context.ToggleTrackTarget(true));
  EXPECT_EQ(f.context.Status(), v1Name + u" is already the only targeted row");
  ASSERT_TRUE(f.context.ToggleTrackTarget(false));
  EXPECT_FALSE(f.Targeted(v1));
  EXPECT_EQ(f.context.Status(), v1Name + u" is no longer targeted");
}

}  // namespace
}  // namespace rhv::app
