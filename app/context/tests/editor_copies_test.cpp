#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using project::testing::Frames;

// V1 holds the fixture's clip (0-100 frames), "Late" (300-400) and "After" (400-450); V2 holds
// "High" (200-260); A1 holds "Voice" (150-250). The system clipboard is a counter the test
// advances as another program's copy would.
struct CopiesFixture {
  project::testing::SmallProject document;
  EditorContext context{nullptr};
  std::uint32_t clipboardCounter = 7;
  std::uint64_t v2 = 0;
  std::uint64_t late = 0;
  std::uint64_t after = 0;
  std::uint64_t high = 0;
  std::uint64_t voice = 0;
  std::uint64_t transitionId = 0;

  CopiesFixture() {
    project::Project& p = document.project;
    project::Sequence& sequence = *p.MutableSequence(document.sequenceId);
    v2 = p.NextId();
    sequence.AddVideoTrack(v2, u"V2");
    late = Place(document.videoTrackId, project::ClipKind::Video, 300, 100);
    after = Place(document.videoTrackId, project::ClipKind::Video, 400, 50);
    high = Place(v2, project::ClipKind::Video, 200, 60);
    voice = Place(document.audioTrackId, project::ClipKind::Audio, 150, 100);
    p.SetModified(false);
    context.ReplaceProject(p);
    context.SetClipboardReader({}, [this] { return clipboardCounter; });
  }
  // The transition and the effects go straight into the open project, outside the history: the
  // copies only read them, and the minimal records would not pass an edit's checks.
  void AddTransitionAndEffects() {
    project::Project& p = context.MutableProject();
    project::Sequence& sequence = *p.MutableSequence(document.sequenceId);
    project::Transition transition;
    transition.id = transitionId = p.NextId();
    transition.type = 1;
    transition.cutPoint = Frames(400);
    transition.duration = Frames(10);
    transition.alignment = project::TransitionAlignment::EndAtCut;
    transition.outgoingClipId = late;
    transition.incomingClipId = after;
    sequence.MutableTrack(document.videoTrackId)->DetachTransitions().push_back(transition);
    project::Effect gain;
    gain.id = 11;
    gain.type = project::EffectType{42};
    project::Effect blur;
    blur.id = 12;
    blur.type = project::EffectType{0};
    sequence.MutableClip(voice)->effects = {gain};
    sequence.MutableClip(late)->effects = {blur};
  }
  std::uint64_t Place(std::uint64_t track, project::ClipKind kind, std::int64_t start,
                      std::int64_t length) {
    project::Project& p = document.project;
    const project::Clip clip =
        project::testing::FrameClip(p.NextId(), kind, start, length, document.mediaId);
    EXPECT_TRUE(p.MutableSequence(document.sequenceId)->MutableTrack(track)->InsertClip(clip));
    return clip.id;
  }
  const project::Sequence& Seq() const {
    return *context.Project().FindSequence(document.sequenceId);
  }
};

TEST(EditorCopiesTest, CopiedClipsKeepTheirTrackPlacesAndEarliestStart) {
  CopiesFixture f;
  EXPECT_FALSE(f.context.CopyClips());
  EXPECT_EQ(f.context.Status(), u"Select a clip first");
  EXPECT_FALSE(f.context.ClipboardHoldsOwnClips());

  f.context.SetSelection({f.high, f.late, f.voice});
  ASSERT_TRUE(f.context.CopyClips());
  EXPECT_EQ(f.context.Status(), u"Copied 3 clips");
  const auto copied = f.context.CopiedClips();
  ASSERT_EQ(copied->clips.size(), 3U);
  EXPECT_EQ(copied->origin, Frames(150));
  EXPECT_EQ(copied->sourceSequenceId, f.document.sequenceId);
  struct Expected {
    std::uint64_t clip;
    project::TrackKind kind;
    std::int32_t index;
    std::uint64_t track;
  };
  const Expected expected[] = {{f.high, project::TrackKind::Video, 1, f.v2},
                               {f.late, project::TrackKind::Video, 0, f.document.videoTrackId},
                               {f.voice, project::TrackKind::Audio, 0, f.document.audioTrackId}};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(copied->clips[i].clip.id, expected[i].clip);
    EXPECT_EQ(copied->clips[i].trackKind, expected[i].kind);
    EXPECT_EQ(copied->clips[i].trackIndex, expected[i].index);
    EXPECT_EQ(copied->clips[i].sourceTrackId, expected[i].track);
  }
  EXPECT_TRUE(f.context.ClipboardHoldsOwnClips());
  ++f.clipboardCounter;  // another program copied
  EXPECT_FALSE(f.context.ClipboardHoldsOwnClips());

  f.context.SetSelection({f.late});
  ASSERT_TRUE(f.context.CopyClips());
  EXPECT_EQ(f.context.Status(), u"Copied 1 clip");
  EXPECT_EQ(copied->clips.size(), 3U) << "a holder of the earlier copy keeps it";
  EXPECT_EQ(f.context.History().Count(), 0U) << "copies never enter the history";

  // A replaced project leaves no clips that name its tracks.
  f.context.ReplaceProject(f.document.project);
  EXPECT_TRUE(f.context.CopiedClips()->clips.empty());
}

TEST(EditorCopiesTest, CutCopiesThenClearsOrSaysWhyNot) {
  CopiesFixture f;
  f.context.SetSelection({f.voice});
  ASSERT_TRUE(f.context.CutClips()) << testing::PrintToString(f.context.Status());
  EXPECT_EQ(f.Seq().FindClip(f.voice), nullptr);
  EXPECT_EQ(f.context.History().Count(), 1U);
  EXPECT_EQ(f.context.History().Commands().back()->Label(), u"Clear");
  ASSERT_EQ(f.context.CopiedClips()->clips.size(), 1U);

  f.context.MutableProject().MutableSequence(f.document.sequenceId)->MutableTrack(f.v2)->Detach()
      .locked = true;
  f.context.SetSelection({f.high});
  EXPECT_FALSE(f.context.CutClips());
  EXPECT_EQ(f.context.Status(), u"Nothing to cut");
  EXPECT_EQ(f.context.CopiedClips()->clips.front().clip.id, f.high) << "the copy still happened";
  EXPECT_NE(f.Seq().FindClip(f.high), nullptr);
}

TEST(EditorCopiesTest, EffectsAndTransitionsFillOnlyTheirOwnSlot) {
  CopiesFixture f;
  f.AddTransitionAndEffects();
  f.context.SetSelection({f.late});
  ASSERT_TRUE(f.context.CopyClips());
  const std::u16string before = f.context.Status();
  EXPECT_FALSE(f.context.CopyTransition()) << "no transition selected";
  EXPECT_EQ(f.context.Status(), before);

  EXPECT_FALSE(f.context.CopyEffect(f.voice, 99));
  EXPECT_EQ(f.context.Status(), u"Select an effect first");
  EXPECT_FALSE(f.context.CanPasteEffectOnto(f.voice));

  ASSERT_TRUE(f.context.CopyEffect(f.voice, 11));
  EXPECT_EQ(f.context.Status().rfind(u"Copied ", 0), 0U);
  EXPECT_TRUE(f.context.CanPasteEffectOnto(f.voice));
  EXPECT_FALSE(f.context.CanPasteEffectOnto(f.late));
  ASSERT_TRUE(f.context.CopyEffect(f.late, 12));
  EXPECT_EQ(f.context.CopiedEffect()->id, 12U);
  EXPECT_FALSE(f.context.CanPasteEffectOnto(f.voice));
  EXPECT_TRUE(f.context.CanPasteEffectOnto(f.high));
  EXPECT_EQ(f.context.CopiedClips()->clips.front().clip.id, f.late) << "clip slot untouched";

  ASSERT_TRUE(f.context.SelectTransition(f.document.videoTrackId, f.transitionId));
  ASSERT_TRUE(f.context.CopyTransition());
  const EditorContext::CopiedTransition& slot = f.context.CopiedTransitionSlot();
  EXPECT_TRUE(slot.present);
  EXPECT_EQ(slot.type, 1);
  EXPECT_EQ(slot.duration, Frames(10));
  EXPECT_EQ(slot.alignment, 2);
  EXPECT_EQ(f.context.CopiedEffect()->id, 12U) << "effect slot untouched";
}

TEST(EditorCopiesTest, EffectFamiliesThatNeverPaste) {
  CopiesFixture f;
  project::Sequence& sequence = *f.context.MutableProject().MutableSequence(f.document.sequenceId);
  // Each type at a family edge, with whether it may paste onto the video clip.
  const std::pair<std::int32_t, bool> cases[] = {
      {38, true},  {39, false}, {40, true},  {45, false}, {46, false}, {69, false},
      {70, true},  {72, false}, {77, false}, {78, true},  {85, true},  {86, false},
      {92, false}, {93, true},  {125, true}, {126, false}, {171, false}};
  for (const auto& [type, pastes] : cases) {
    project::Effect effect;
    effect.id = 500;
    effect.type = project::EffectType{type};
    sequence.MutableClip(f.high)->effects = {effect};
    ASSERT_TRUE(f.context.CopyEffect(f.high, 500));
    EXPECT_EQ(f.context.CanPasteEffectOnto(f.high), pastes) << type;
  }
}

}  // namespace
}  // namespace rhv::app
