#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "project/clips/testing/transition_builders.h"
#include "project/commands/edits.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/undo_stack.h"
#include "project/testing/document_fixtures.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using command_detail::EditResult;
using command_detail::SequenceEdit;
using testing::Applies;
using testing::AtCut;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::ExpectConsistent;
using testing::Frames;
using testing::Refuses;
using testing::SmallProject;
using testing::WithHistory;

std::unique_ptr<SequenceEdit> Edit(std::uint64_t sequenceId, SequenceEdit::Mutator mutator) {
  return std::make_unique<SequenceEdit>(u"Edit", sequenceId, std::move(mutator), true);
}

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

// A mutator that changes its sequence and still answers `result`.
SequenceEdit::Mutator SequenceEditChangesThenAnswers(EditResult result) {
  return [result](Project&, Sequence& s) {
    s.Detach().workAreaOut = 12345;
    return result;
  };
}

const auto kClipStart = [](const auto& d) { return d.FindClip(d.clipId)->timelineStart; };

const EditCase<SmallProject> kSequenceEdits[] = {
    {"a clip moved later", [](auto& d) { return MoveClip(d.sequenceId, d.clipId, Frames(200)); },
     Applies{kClipStart, Frames(200)}},
    {"the targeting and the active track the edit changes",
     [](auto& d) {
       const std::uint64_t track = d.audioTrackId;
       return Edit(d.sequenceId, [track](Project&, Sequence& s) {
         s.MutableTrack(track)->Detach().targeted = false;
         s.Detach().activeTracks.audio = 0;
         return EditResult::Applied;
       });
     },
     Applies{[](const auto& d) {
               return std::pair{(*d.Seq().FindTrack(d.audioTrackId))->targeted,
                                d.Seq()->activeTracks.audio};
             },
             std::pair{false, std::uint64_t{0}}}},
    {"a clip moved to where it is", [](auto& d) { return MoveClip(d.sequenceId, d.clipId, 0); },
     ChangesNothing{}},
    {"nothing to change, after a change the mutator made",
     [](auto& d) { return Edit(d.sequenceId, SequenceEditChangesThenAnswers(EditResult::NothingToChange)); },
     ChangesNothing{}},
    {"refused, after a change the mutator made",
     [](auto& d) { return Edit(d.sequenceId, SequenceEditChangesThenAnswers(EditResult::Refused)); },
     Refuses{}},
    {"no mutator", [](auto& d) { return Edit(d.sequenceId, nullptr); }, Refuses{}},
    {"no command", [](auto&) { return std::unique_ptr<SequenceEdit>(); }, Refuses{}},
    {"a sequence that is not there",
     [](auto&) { return Edit(9999, [](Project&, Sequence&) { return EditResult::Applied; }); },
     Refuses{}},
    {"a clip that is not there", [](auto& d) { return MoveClip(d.sequenceId, 9999, 0); },
     Refuses{}},
    {"a sequence left invalid",
     [](auto& d) {
       return Edit(d.sequenceId, [](Project&, Sequence& s) {
         s.Detach().inPoint = -5;
         return EditResult::Applied;
       });
     },
     Refuses{}},
    {"a clip moved onto another",
     [](auto& d) {
       d.AddClip(d.videoTrackId, 100, 100);
       return MoveClip(d.sequenceId, d.clipId, Frames(50));
     },
     Refuses{}},
};

TEST(SequenceEditTest, Edits) {
  CheckEdits(kSequenceEdits);
}

// A second sequence nests the first, so the first nesting it back would loop.
struct NestedProject : SmallProject {
  std::uint64_t outerId = 0;

  NestedProject() {
    outerId = testing::AddPlainSequence(project, u"Outer");
    Clip nest = testing::FrameClip(project.NextId(), ClipKind::Nested, 0, 10, sequenceId);
    EXPECT_TRUE(project.MutableSequence(outerId)
                    ->MutableTrack(testing::VideoTrackOf(project, outerId))
                    ->InsertClip(nest));
    project.SetModified(false);
  }
};

// A mutator receives the whole project; what it breaks beyond its sequence refuses the edit and
// puts the whole project back.
const EditCase<NestedProject> kProjectLevelBreaks[] = {
    {"a nesting cycle",
     [](auto& d) {
       const std::uint64_t outer = d.outerId;
       return Edit(d.sequenceId, [outer](Project& project, Sequence& s) {
         const Clip nested = testing::FrameClip(project.NextId(), ClipKind::Nested, 500, 10, outer);
         return s.MutableTracksOfKind(TrackKind::Video)[0].InsertClip(nested) ? EditResult::Applied
                                                                              : EditResult::Refused;
       });
     },
     Refuses{}},
    {"a clip whose media is not there",
     [](auto& d) {
       return Edit(d.sequenceId, [](Project&, Sequence& s) {
         const std::uint64_t clipId = (*s.TracksOfKind(TrackKind::Video)[0]->clips)[0]->id;
         s.MutableClip(clipId)->sourceId = 987654;
         return EditResult::Applied;
       });
     },
     Refuses{}},
    {"media taken from behind the sequence's clips",
     [](auto& d) {
       const std::uint64_t media = d.mediaId;
       return Edit(d.sequenceId, [media](Project& project, Sequence&) {
         // The item takes another id: the clips that used it lose their source.
         project.MutableMedia(media)->id = 424242;
         project.DetachMediaIndexes();
         project.RebuildMediaIndexes();
         return EditResult::Applied;
       });
     },
     Refuses{}},
};

TEST(SequenceEditTest, ProjectLevelBreaksAreRefusedAndTheProjectRestored) {
  CheckEdits(kProjectLevelBreaks);
}

TEST(SequenceEditTest, RevertBeforeApplyIsRefused) {
  SmallProject p;
  SequenceEdit edit(u"E", p.sequenceId, nullptr, true);
  EXPECT_FALSE(edit.Revert(p.project));
  EXPECT_FALSE(edit.NoChange());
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

TEST(SequenceEditTest, UndoKeepsTargetingChangedAfterTheEdit) {
  WithHistory<SmallProject> p;
  ASSERT_EQ(p.Execute(MoveClip(p.sequenceId, p.clipId, Frames(200))), crl::kCommandApplied);
  // The user retargets outside the history.
  p.project.MutableSequence(p.sequenceId)->MutableTrack(p.audioTrackId)->Detach().targeted = false;
  ASSERT_TRUE(p.Undo());
  EXPECT_FALSE((*p.Seq().FindTrack(p.audioTrackId))->targeted);
  EXPECT_EQ(p.FindClip(p.clipId)->timelineStart, 0);
  ASSERT_TRUE(p.Redo());
  EXPECT_FALSE((*p.Seq().FindTrack(p.audioTrackId))->targeted);
  ExpectConsistent(p.project);
}

TEST(SequenceEditTest, IdsOfAnUndoneEditAreNotIssuedAgain) {
  WithHistory<SmallProject> p;
  const std::uint64_t track = p.videoTrackId;
  std::uint64_t used = 0;
  ASSERT_EQ(p.Execute(std::make_unique<SequenceEdit>(
                u"Add", p.sequenceId,
                [&used, track, &p](Project& project, Sequence& s) {
                  Clip clip = *s.FindClip(p.clipId);
                  clip.id = used = project.NextId();
                  clip.timelineStart = Frames(500);
                  return s.MutableTrack(track)->InsertClip(clip) ? EditResult::Applied
                                                                 : EditResult::Refused;
                },
                true)),
            crl::kCommandApplied);
  ASSERT_NE(p.FindClip(used), nullptr);
  ASSERT_TRUE(p.Undo());
  EXPECT_EQ(p.FindClip(used), nullptr);
  EXPECT_GT(p.project.NextId(), used);
  ExpectConsistent(p.project);
}

TEST(SequenceEditTest, WorkAreaIsClampedWhenRestored) {
  WithHistory<SmallProject> p;
  p.project.MutableSequence(p.sequenceId)->Detach().workAreaIn = -50;
  p.project.MutableSequence(p.sequenceId)->Detach().workAreaOut = -100;
  ASSERT_EQ(p.Execute(MoveClip(p.sequenceId, p.clipId, Frames(10))), crl::kCommandApplied);
  ASSERT_TRUE(p.Undo());
  EXPECT_EQ(p.Seq()->workAreaIn, 0);
  EXPECT_EQ(p.Seq()->workAreaOut, 0);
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
  ExpectConsistent(p.project);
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
  using crl::platform::testing::kMax;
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
