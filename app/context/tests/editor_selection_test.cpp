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

// A video clip V linked to its sound A, and a lone clip X later on the video track.
struct SelectionFixture {
  project::testing::SmallProject document;
  std::uint64_t v = 0;
  std::uint64_t a = 0;
  std::uint64_t x = 0;
  EditorContext context{nullptr};
  int announced = 0;
  EditorContext::Subscription watch;

  SelectionFixture() {
    v = document.clipId;
    x = document.AddClip(document.videoTrackId, 200, 50);
    project::Clip sound = project::testing::FrameClip(document.project.NextId(),
                                                      project::ClipKind::Audio, 0, 100,
                                                      document.mediaId);
    sound.linkGroupId = 77;
    sound.name = u"Sound";
    a = sound.id;
    auto& sequence = *document.project.MutableSequence(document.sequenceId);
    EXPECT_TRUE(sequence.MutableTrack(document.audioTrackId)->InsertClip(sound));
    sequence.MutableClip(v)->linkGroupId = 77;
    sequence.MutableClip(v)->name = u"Picture";
    document.project.SetModified(false);
    context.ReplaceProject(document.project);
    watch = context.Subscribe(EditorEvent::SelectionChanged, [this] { ++announced; });
  }
};

TEST(EditorSelectionTest, ClicksFollowTheirModeGroupsAndPicksAlone) {
  enum class Op { Select, SetSelected, Clear };
  struct Step {
    Op op;
    char clip;  // 'v', 'a', 'x' or '0'
    Mode mode;
    bool aloneOrToggle;
    std::string selected;  // the expected selection list, as clip letters
    std::string alone;
    std::string expanded;  // SelectedClips
    bool announces;
  };
  const std::vector<Step> steps = {
      {Op::Select, 'v', Mode::Replace, false, "va", "", "va", true},
      // The same group again: nothing to announce.
      {Op::Select, 'v', Mode::Replace, false, "va", "", "va", false},
      {Op::Select, 'x', Mode::Add, false, "vax", "", "vax", true},
      {Op::Select, 'x', Mode::Add, false, "vax", "", "vax", false},
      {Op::Select, 'a', Mode::Toggle, false, "x", "", "x", true},
      {Op::Select, 'v', Mode::Add, true, "xv", "v", "xv", true},
      {Op::Select, 'v', Mode::Add, true, "xv", "v", "xv", false},
      {Op::Select, 'v', Mode::Toggle, true, "x", "", "x", true},
      {Op::Select, 'a', Mode::Replace, true, "a", "a", "a", true},
      {Op::Select, 'a', Mode::Replace, true, "a", "a", "a", false},
      // A group click takes the clip back from being picked alone.
      {Op::Select, 'v', Mode::Add, false, "av", "", "av", true},
      {Op::SetSelected, 'x', Mode::Replace, true, "avx", "", "avx", true},
      {Op::SetSelected, 'v', Mode::Replace, true, "ax", "", "avx", true},
      {Op::SetSelected, 'x', Mode::Replace, false, "x", "", "x", true},
      {Op::Select, '0', Mode::Replace, false, "", "", "", true},
      {Op::Clear, '0', Mode::Replace, false, "", "", "", false},
  };
  SelectionFixture f;
  const auto ids = [&f](const std::string& letters) {
    Ids out;
    for (const char c : letters)
      out.push_back(c == 'v' ? f.v : c == 'a' ? f.a : f.x);
    return out;
  };
  const auto id = [&f](char c) { return c == 'v' ? f.v : c == 'a' ? f.a : c == 'x' ? f.x : 0; };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& step = steps[i];
    SCOPED_TRACE(i);
    const int before = f.announced;
    switch (step.op) {
      case Op::Select:
        f.context.SelectClip(id(step.clip), step.mode, step.aloneOrToggle);
        break;
      case Op::SetSelected:
        f.context.SetClipSelected(id(step.clip), step.aloneOrToggle);
        break;
      case Op::Clear:
        f.context.ClearSelection();
        break;
    }
    EXPECT_EQ(f.context.SelectedClipIds(), ids(step.selected));
    EXPECT_EQ(f.context.PickedAlone(), ids(step.alone));
    EXPECT_EQ(f.context.SelectedClips(), ids(step.expanded));
    EXPECT_EQ(f.announced > before, step.announces);
  }
}

TEST(EditorSelectionTest, SelectingTakesTheProgramViewerAndIsSavedWithTheSequence) {
  SelectionFixture f;
  f.context.SetViewerTarget(ViewerTarget::Source);
  f.context.SetSelection({});
  EXPECT_EQ(f.context.Target(), ViewerTarget::Source);
  f.context.SelectClip(f.x, Mode::Replace, false);
  EXPECT_EQ(f.context.Target(), ViewerTarget::Program);
  EXPECT_EQ((*f.context.Project().FindSequence(f.document.sequenceId))->selection, Ids{f.x});
  EXPECT_TRUE(f.context.IsClipSelected(f.x));
  EXPECT_FALSE(f.context.IsClipSelected(f.v));
}

TEST(EditorSelectionTest, PlayheadTrackAndEdgeCommands) {
  SelectionFixture f;
  f.context.SetPlayhead(project::testing::Frames(10));
  ASSERT_TRUE(f.context.SelectClipAtPlayhead());
  EXPECT_EQ(f.context.Status(), u"Selected Picture");
  EXPECT_EQ(f.context.SelectedClips(), (Ids{f.v, f.a}));

  ASSERT_TRUE(f.context.GoToSelectionEdge(false));
  EXPECT_EQ(f.context.Playhead(), project::testing::Frames(99));
  ASSERT_TRUE(f.context.GoToSelectionEdge(true));
  EXPECT_EQ(f.context.Playhead(), 0);

  ASSERT_TRUE(f.context.SelectAllOnTrack());
  EXPECT_EQ(f.context.SelectedClipIds(), (Ids{f.v, f.x}));

  f.context.ClearSelection();
  EXPECT_FALSE(f.context.GoToSelectionEdge(true));
  EXPECT_EQ(f.context.Status(), u"Select a clip first");
  f.context.SetPlayhead(project::testing::Frames(150));
  EXPECT_FALSE(f.context.SelectClipAtPlayhead());
  EXPECT_EQ(f.context.Status(), u"No clip under the playhead on a targeted track");
  EXPECT_FALSE(f.context.SelectAllOnTrack());
  EXPECT_EQ(f.context.Status(), u"No track to select");
}

TEST(EditorSelectionTest, EditTargetsExplainWhyThereIsNone) {
  SelectionFixture f;
  EXPECT_EQ(f.context.ResolveEditTarget(0, 0).trackId, f.document.videoTrackId);
  auto& sequence = *f.context.MutableProject().MutableSequence(f.document.sequenceId);
  sequence.MutableTrack(f.document.audioTrackId)->Detach().locked = true;
  const EditorContext::EditTarget locked = f.context.ResolveEditTarget(1, f.document.audioTrackId);
  EXPECT_EQ(locked.trackId, 0u);
  EXPECT_TRUE(locked.preferredLocked);
  EXPECT_EQ(locked.message, u"Every audio track is locked. Unlock one to edit onto it.");
  sequence.MutableTrack(f.document.videoTrackId)->Detach().targeted = false;
  EXPECT_EQ(f.context.ResolveEditTarget(0, 0).message, u"Target an unlocked video track first");
  EXPECT_EQ(f.context.ResolveEditTarget(2, 0).message, u"Add a transcript track first");
}

TEST(EditorSelectionTest, AnotherActiveSequenceBringsItsOwnSavedSelection) {
  project::testing::SmallProject document;
  const std::uint64_t other = project::testing::AddPlainSequence(document.project, u"Other");
  const std::uint64_t track = project::testing::VideoTrackOf(document.project, other);
  const project::Clip clip = project::testing::FrameClip(
      document.project.NextId(), project::ClipKind::Video, 0, 10, document.mediaId);
  ASSERT_TRUE(document.project.MutableSequence(other)->MutableTrack(track)->InsertClip(clip));
  document.project.MutableSequence(other)->Detach().selection = {424242, clip.id};
  document.AddClip(document.videoTrackId, 200, 50);
  EditorContext context{nullptr};
  context.ReplaceProject(document.project);
  ASSERT_TRUE(context.SelectGap(document.videoTrackId, project::testing::Frames(150)));

  context.MutableProject().SetActiveSequenceId(other);
  context.AdoptSequenceSelection();
  EXPECT_EQ(context.SelectedClipIds(), std::vector<std::uint64_t>{clip.id});
  EXPECT_FALSE(context.GapSelected());
}

}  // namespace
}  // namespace rhv::app
