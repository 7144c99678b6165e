#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "project/commands/edits.h"
#include "project/commands/tests/edit_fixture.h"
#include "project/commands/undo_stack.h"
#include "project/testing/transition_builders.h"

namespace rhv::project {
namespace {

using command_detail::EditResult;
using command_detail::SequenceEdit;
using testing::AtCut;
using testing::ExpectSound;
using testing::Frames;
using testing::SmallProject;
using testing::Wrap;

std::unique_ptr<SequenceEdit> MoveClip(std::uint64_t sequenceId, std::uint64_t clipId,
                                       std::int64_t to) {
  return std::make_unique<SequenceEdit>(
      u"Move", sequenceId,
      [clipId, to](Project&, Sequence& sequence) {
        Clip* clip = sequence.MutableClip(clipId);
        if (clip == nullptr) return EditResult::Refused;
        if (clip->timelineStart == to) return EditResult::NothingToChange;
        clip->timelineStart = to;
        return EditResult::Applied;
      },
      true);
}

// Scopes itself to one clip, as the parameter edits do.
class ClipScopedEdit : public SequenceEdit {
 public:
  ClipScopedEdit(std::uint64_t sequenceId, std::uint64_t clipId, Mutator mutator)
      : SequenceEdit(u"Param", sequenceId, std::move(mutator), true), clipId_(clipId) {}
  std::uint64_t ScopedClipId() const override { return clipId_; }
  ChangedRanges ScopeOn(const Sequence& sequence) const { return ComputeScope(sequence); }

 private:
  std::uint64_t clipId_;
};

TEST(SequenceEditTest, MoveIsUndoneAndRedone) {
  SmallProject p;
  UndoStack stack(200);
  const auto expectAt = [&](std::int64_t frame) {
    EXPECT_EQ(p.FindClip(p.clipId)->timelineStart, Frames(frame));
    ExpectSound(p.project);
  };
  ASSERT_EQ(stack.Push(p.project, MoveClip(p.sequenceId, p.clipId, Frames(200))),
            crl::kCommandApplied);
  expectAt(200);
  EXPECT_TRUE(p.project->modified);
  ASSERT_TRUE(stack.Undo(p.project));
  expectAt(0);
  ASSERT_TRUE(stack.Redo(p.project));
  expectAt(200);
}

TEST(SequenceEditTest, RefusalsAndNothingToChangeLeaveTheSequenceAsItWas) {
  struct Case {
    const char* name;
    SequenceEdit::Mutator mutator;
    std::int32_t outcome;
  };
  const Case cases[] = {
      {"nothing to change",
       [](Project&, Sequence& s) {
         s.Detach().workAreaOut = 12345;
         return EditResult::NothingToChange;
       },
       crl::kCommandNoChange},
      {"refused",
       [](Project&, Sequence& s) {
         s.Detach().workAreaOut = 12345;
         return EditResult::Refused;
       },
       crl::kCommandRefused},
      {"empty mutator", nullptr, crl::kCommandRefused},
      {"sequence left invalid",
       [](Project&, Sequence& s) {
         s.Detach().inPoint = -5;
         return EditResult::Applied;
       },
       crl::kCommandRefused},
  };
  for (const Case& c : cases) {
    SmallProject p;
    UndoStack stack(200);
    const Project before = p.project;
    EXPECT_EQ(
        stack.Push(p.project, std::make_unique<SequenceEdit>(u"E", p.sequenceId, c.mutator, true)),
        c.outcome)
        << c.name;
    EXPECT_TRUE(p.Seq().SharesDataWith(*before.FindSequence(p.sequenceId))) << c.name;
    EXPECT_EQ(stack.Count(), 0u) << c.name;
    EXPECT_FALSE(p.project->modified) << c.name;
    ExpectSound(p.project);
  }
}

TEST(SequenceEditTest, MissingSequenceIsRefused) {
  SmallProject p;
  SequenceEdit edit(
      u"E", 9999, [](Project&, Sequence&) { return EditResult::Applied; }, true);
  EXPECT_FALSE(edit.Apply(p.project));
  EXPECT_FALSE(edit.NoChange());
  EXPECT_FALSE(edit.Revert(p.project));
}

TEST(SequenceEditTest, UndoKeepsTargetingChangedAfterTheEdit) {
  SmallProject p;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project, MoveClip(p.sequenceId, p.clipId, Frames(200))),
            crl::kCommandApplied);
  // The user retargets outside the history.
  p.project.MutableSequence(p.sequenceId)->MutableTrack(p.audioTrackId)->Detach().targeted = false;
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_FALSE(p.Seq().FindTrack(p.audioTrackId)->operator->()->targeted);
  EXPECT_EQ(p.FindClip(p.clipId)->timelineStart, 0);
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_FALSE(p.Seq().FindTrack(p.audioTrackId)->operator->()->targeted);
  ExpectSound(p.project);
}

TEST(SequenceEditTest, UndoRestoresTargetingTheEditChanged) {
  SmallProject p;
  UndoStack stack(200);
  const std::uint64_t track = p.audioTrackId;
  ASSERT_EQ(stack.Push(p.project, std::make_unique<SequenceEdit>(
                                      u"Target", p.sequenceId,
                                      [track](Project&, Sequence& s) {
                                        s.MutableTrack(track)->Detach().targeted = false;
                                        s.Detach().activeTracks.audio = 0;
                                        return EditResult::Applied;
                                      },
                                      false)),
            crl::kCommandApplied);
  EXPECT_FALSE((*p.Seq().FindTrack(track))->targeted);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_TRUE((*p.Seq().FindTrack(track))->targeted);
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_FALSE((*p.Seq().FindTrack(track))->targeted);
  EXPECT_EQ(p.Seq()->activeTracks.audio, 0u);
  ExpectSound(p.project);
}

TEST(SequenceEditTest, IdsOfAnUndoneEditAreNotIssuedAgain) {
  SmallProject p;
  UndoStack stack(200);
  const std::uint64_t track = p.videoTrackId;
  std::uint64_t used = 0;
  ASSERT_EQ(stack.Push(p.project, std::make_unique<SequenceEdit>(
                                      u"Add", p.sequenceId,
                                      [&used, track, &p](Project& project, Sequence& s) {
                                        Clip clip = *s.FindClip(p.clipId);
                                        clip.id = used = project.NextId();
                                        clip.timelineStart = Frames(500);
                                        return s.MutableTrack(track)->InsertClip(clip)
                                                   ? EditResult::Applied
                                                   : EditResult::Refused;
                                      },
                                      true)),
            crl::kCommandApplied);
  ASSERT_NE(p.FindClip(used), nullptr);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(p.FindClip(used), nullptr);
  EXPECT_GT(p.project.NextId(), used);
  ExpectSound(p.project);
}

TEST(SequenceEditTest, WorkAreaIsClampedWhenRestored) {
  SmallProject p;
  p.project.MutableSequence(p.sequenceId)->Detach().workAreaIn = -50;
  p.project.MutableSequence(p.sequenceId)->Detach().workAreaOut = -100;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project, MoveClip(p.sequenceId, p.clipId, Frames(10))),
            crl::kCommandApplied);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(p.Seq()->workAreaIn, 0);
  EXPECT_EQ(p.Seq()->workAreaOut, 0);
}

TEST(SequenceEditTest, ProjectLevelBreaksAreRefusedAndTheProjectRestored) {
  struct Case {
    const char* name;
    std::function<EditResult(Project&, Sequence&, std::uint64_t other, std::uint64_t media)>
        mutator;
  };
  const Case cases[] = {
      {"nesting cycle",
       [](Project& project, Sequence& s, std::uint64_t other, std::uint64_t) {
         Clip nested;
         nested.id = project.NextId();
         nested.kind = ClipKind::Nested;
         nested.sourceId = other;
         nested.sourceOut = Frames(10);
         nested.timelineStart = Frames(500);
         nested.timelineDuration = Frames(10);
         return s.MutableTracksOfKind(TrackKind::Video)[0].InsertClip(nested) ? EditResult::Applied
                                                                              : EditResult::Refused;
       }},
      {"missing media source",
       [](Project&, Sequence& s, std::uint64_t, std::uint64_t) {
         const std::uint64_t clipId = (*s.TracksOfKind(TrackKind::Video)[0]->clips)[0]->id;
         s.MutableClip(clipId)->sourceId = 987654;
         return EditResult::Applied;
       }},
      {"media removed behind the sequence's back",
       [](Project& project, Sequence&, std::uint64_t, std::uint64_t media) {
         // The item takes another id: the clips that used it lose their source.
         project.MutableMedia(media)->id = 424242;
         project.DetachMediaIndexes();
         project.RebuildMediaIndexes();
         return EditResult::Applied;
       }},
  };
  for (const Case& c : cases) {
    SmallProject p;
    // A second sequence that nests the first, so the first nesting it back would loop.
    Sequence& outer = p.project.AddSequence(u"Outer", testing::kRate, 1920, 1080, 48000,
                                            SequenceKind::Timeline, 0);
    const std::uint64_t outerId = outer->id;
    const std::uint64_t outerTrack = outer->videoTracks.at(0)->id;
    Clip nest;
    nest.id = p.project.NextId();
    nest.kind = ClipKind::Nested;
    nest.sourceId = p.sequenceId;
    nest.sourceOut = Frames(10);
    nest.timelineDuration = Frames(10);
    ASSERT_TRUE(p.project.MutableSequence(outerId)->MutableTrack(outerTrack)->InsertClip(nest));
    ExpectSound(p.project);
    const Project before = p.project;

    UndoStack stack(200);
    const auto mutator = c.mutator;
    const std::uint64_t media = p.mediaId;
    EXPECT_EQ(stack.Push(p.project, std::make_unique<SequenceEdit>(
                                        u"E", p.sequenceId,
                                        [&](Project& project, Sequence& s) {
                                          return mutator(project, s, outerId, media);
                                        },
                                        true)),
              crl::kCommandRefused)
        << c.name;
    EXPECT_EQ(p.project.media().size(), before.media().size()) << c.name;
    EXPECT_TRUE(p.Seq().SharesDataWith(*before.FindSequence(p.sequenceId))) << c.name;
    ExpectSound(p.project);
  }
}

TEST(SequenceEditTest, ScopeCoversTheClipAndItsTransitions) {
  SmallProject p;
  const std::uint64_t second = p.AddClip(p.videoTrackId, 100, 100);
  Track* track = p.project.MutableSequence(p.sequenceId)->MutableTrack(p.videoTrackId);
  ASSERT_TRUE(track->PlaceTransition(AtCut(Frames(100), 1, Frames(20), TransitionAlignment::Centered,
                                   p.project.NextId())));
  ClipScopedEdit edit(p.sequenceId, second, [&](Project&, Sequence& s) {
    s.MutableClip(second)->enabled = false;
    return EditResult::Applied;
  });
  ASSERT_TRUE(edit.Apply(p.project));
  const ChangedRanges scope = edit.PlaybackScope();
  ASSERT_EQ(scope.ranges.size(), 1u);
  EXPECT_FALSE(scope.all);
  EXPECT_EQ(scope.ranges[0], (ChangedRange{p.sequenceId, Frames(90), Frames(200)}));
  ExpectSound(p.project);
}

TEST(SequenceEditTest, ScopeOfAnUnscopedEditIsEverything) {
  SmallProject p;
  SequenceEdit edit(
      u"E", p.sequenceId,
      [](Project&, Sequence& s) {
        s.Detach().workAreaOut = 7;
        return EditResult::Applied;
      },
      true);
  ASSERT_TRUE(edit.Apply(p.project));
  EXPECT_TRUE(edit.PlaybackScope().all);
}

TEST(SequenceEditTest, ScopeOfATrackWithManyTransitionsIsTheWholeSequence) {
  SmallProject p;
  for (std::int64_t i = 1; i <= 257; ++i)
    p.AddClip(p.videoTrackId, i * 100, 100);
  Track* track = p.project.MutableSequence(p.sequenceId)->MutableTrack(p.videoTrackId);
  for (std::int64_t i = 1; i <= 257; ++i) {
    ASSERT_TRUE(track->PlaceTransition(AtCut(Frames(i * 100), 1, Frames(10), TransitionAlignment::Centered,
                                     p.project.NextId())));
  }
  ClipScopedEdit edit(p.sequenceId, p.clipId, nullptr);
  EXPECT_EQ(edit.ScopeOn(p.Seq()), ChangedRanges::WholeSequence(p.sequenceId));
}

TEST(SequenceEditTest, ScopeNearTheEndOfTheTickRangeSaturates) {
  SmallProject p;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  Clip late = *p.FindClip(p.clipId);
  late.id = p.project.NextId();
  late.timelineStart = kMax - 10;
  late.timelineDuration = Frames(100);
  p.project.MutableSequence(p.sequenceId)->MutableTrack(p.videoTrackId)->AppendClip(late);
  ClipScopedEdit edit(p.sequenceId, late.id, nullptr);
  EXPECT_EQ(edit.ScopeOn(p.Seq()).ranges,
            (std::vector<ChangedRange>{{p.sequenceId, kMax - 10, kMax}}));
}

TEST(SequenceEditTest, MemoryCostCountsReservedRanges) {
  SmallProject p;
  SequenceEdit edit(u"E", p.sequenceId, nullptr, true);
  EXPECT_GE(edit.MemoryCost(), sizeof(SequenceEdit));
}

TEST(RepairActiveTrackTest, Table) {
  struct Case {
    const char* name;
    bool firstLocked, secondLocked, firstTargeted, secondTargeted;
    int active;  // 0 none, 1 first, 2 second
    int expected;
  };
  const Case cases[] = {
      {"unlocked active stays", false, false, true, true, 2, 2},
      {"locked active moves to targeted", true, false, false, true, 1, 2},
      {"untargeted unlocked taken last", true, false, true, false, 1, 2},
      {"first targeted unlocked wins", false, false, false, true, 0, 2},
      {"all locked gives none", true, true, true, true, 1, 0},
  };
  for (const Case& c : cases) {
    Sequence sequence;
    Track& a = sequence.AddAudioTrack(11, u"A1");
    a.Detach().locked = c.firstLocked;
    a.Detach().targeted = c.firstTargeted;
    Track& b = sequence.AddAudioTrack(12, u"A2");
    b.Detach().locked = c.secondLocked;
    b.Detach().targeted = c.secondTargeted;
    sequence.Detach().activeTracks.audio = c.active == 0 ? 0 : 10 + c.active;
    RepairActiveTrack(sequence);
    EXPECT_EQ(sequence->activeTracks.audio, c.expected == 0 ? 0u : 10u + c.expected) << c.name;
    EXPECT_EQ(sequence->activeTracks.video, 0u) << c.name;
  }
}

}  // namespace
}  // namespace rhv::project
