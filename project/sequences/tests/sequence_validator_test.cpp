#include <gtest/gtest.h>

#include <functional>

#include "project/sequences/sequence.h"
#include "project/sequences/sequence_validator.h"
#include "project/sequences/tests/sequence_fixture.h"
#include "project/sequences/tests/sequence_test_edits.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::MakeSequence;

Transition MakeCut(std::uint64_t id, std::uint64_t outgoing) {
  Transition transition;
  transition.id = id;
  transition.type = 1;
  transition.duration = testing::kFrame;
  transition.alignment = TransitionAlignment::EndAtCut;
  transition.outgoingClipId = outgoing;
  return transition;
}

// The helpers do nothing where an earlier edit of a chain has removed what they change.
void Insert(Sequence& s, std::uint64_t trackId, const Clip& clip) {
  if (Track* track = s.MutableTrack(trackId)) track->InsertClip(clip);
}

void AddEffect(Sequence& s, std::uint64_t clipId, const Effect& effect) {
  if (Clip* clip = s.MutableClip(clipId)) clip->effects.push_back(effect);
}

void AddTransition(Sequence& s, std::uint64_t trackId, const Transition& transition) {
  if (Track* track = s.MutableTrack(trackId)) track->DetachTransitions().push_back(transition);
}

void Renumber(Sequence& s, std::uint64_t from, std::uint64_t to) {
  if (Track* track = s.MutableTrack(from)) track->Detach().id = to;
}

void Reindex(Sequence& s, std::uint64_t trackId) {
  if (Track* track = s.MutableTrack(trackId)) track->RebuildClipIndex();
}

struct SequenceValidatorCase {
  const char* name;
  std::function<void(Sequence&)> change;
  bool valid;
};

const SequenceValidatorCase kSequenceValidatorCases[] = {
    {"nothing changed", [](Sequence&) {}, true},
    {"record copied, tracks shared", [](Sequence& s) { s.Detach().playhead = 3; }, true},
    {"clip disabled", [](Sequence& s) { Touch(s, 11, [](Clip& c) { c.enabled = false; }); }, true},
    {"every track rebuilt with the same records",
     [](Sequence& s) {
       for (Track* track : s.MutableTracks())
         track->Detach();
     },
     true},
    {"new clip with a new id",
     [](Sequence& s) { Insert(s, 2, FrameClip(50, ClipKind::Video, 5, 1)); }, true},
    {"new clip reuses an unchanged track's clip id",
     [](Sequence& s) { Insert(s, 2, FrameClip(30, ClipKind::Video, 5, 1)); }, false},
    {"new clip reuses an unchanged track's id",
     [](Sequence& s) { Insert(s, 2, FrameClip(4, ClipKind::Video, 5, 1)); }, false},
    {"new clip reuses a clip id of its own track",
     [](Sequence& s) { Insert(s, 1, FrameClip(11, ClipKind::Video, 8, 1)); }, false},
    {"new clip reuses an id of another changed track",
     [](Sequence& s) {
       Insert(s, 1, FrameClip(50, ClipKind::Video, 8, 1));
       Insert(s, 4, FrameClip(50, ClipKind::Audio, 8, 1));
     },
     false},
    {"clip moved between tracks",
     [](Sequence& s) {
       Remove(s, 1, 11);
       Insert(s, 2, FrameClip(11, ClipKind::Video, 4, 2));
     },
     true},
    {"clip copied to another track without leaving",
     [](Sequence& s) { Insert(s, 2, FrameClip(11, ClipKind::Video, 4, 2)); }, false},
    {"removed clip's id taken by another track",
     [](Sequence& s) {
       Remove(s, 4, 30);
       Insert(s, 2, FrameClip(30, ClipKind::Video, 5, 1));
     },
     true},
    {"zero clip id", [](Sequence& s) { Insert(s, 2, FrameClip(0, ClipKind::Video, 5, 1)); }, false},
    {"audio clip on a video track",
     [](Sequence& s) { Insert(s, 2, FrameClip(50, ClipKind::Audio, 5, 1)); }, false},
    {"effect with a new id", [](Sequence& s) { AddEffect(s, 12, MakeEffect(60, 1)); }, true},
    {"effect reuses an unchanged clip's id",
     [](Sequence& s) { AddEffect(s, 12, MakeEffect(10, 1)); }, false},
    {"effect reuses its own clip's id", [](Sequence& s) { AddEffect(s, 12, MakeEffect(12, 1)); },
     false},
    {"audio effect on a video clip", [](Sequence& s) { AddEffect(s, 12, MakeEffect(60, 42)); },
     false},
    {"transition with a new id", [](Sequence& s) { AddTransition(s, 2, MakeCut(70, 12)); }, true},
    {"transition reuses an unchanged track's id",
     [](Sequence& s) { AddTransition(s, 2, MakeCut(1, 12)); }, false},
    {"track renumbered to a free id", [](Sequence& s) { Renumber(s, 2, 80); }, true},
    {"track renumbered to an unchanged clip's id", [](Sequence& s) { Renumber(s, 2, 20); }, false},
    {"two tracks swap ids",
     [](Sequence& s) {
       Renumber(s, 1, 90);
       Renumber(s, 2, 1);
       Renumber(s, 90, 2);
     },
     true},
    {"the same track record twice",
     [](Sequence& s) {
       std::vector<Track>& video = s.MutableTracksOfKind(TrackKind::Video);
       video[1] = video[0];
     },
     false},
    {"clip length off the frame grid",
     [](Sequence& s) { Touch(s, 12, [](Clip& c) { c.timelineDuration += 1; }); }, false},
    {"clip moved within its gap",
     [](Sequence& s) { Touch(s, 11, [](Clip& c) { c.timelineStart = 3 * testing::kFrame; }); },
     true},
    {"clip moved onto the clip before it",
     [](Sequence& s) { Touch(s, 11, [](Clip& c) { c.timelineStart = testing::kFrame; }); }, false},
    {"clip grown over the clip after it",
     [](Sequence& s) {
       Touch(s, 10, [](Clip& c) {
         c.sourceOut = 5 * testing::kFrame;
         c.timelineDuration = 5 * testing::kFrame;
       });
     },
     false},
    {"clip renumbered behind its track's index",
     [](Sequence& s) { Touch(s, 11, [](Clip& c) { c.id = 50; }); }, false},
    {"clip renumbered and the index rebuilt",
     [](Sequence& s) {
       Touch(s, 11, [](Clip& c) { c.id = 50; });
       Reindex(s, 1);
     },
     true},
    {"clip edited in place keeping its ids while a new clip elsewhere takes its id",
     [](Sequence& s) {
       Touch(s, 11, [](Clip& c) { c.enabled = false; });
       Insert(s, 2, FrameClip(11, ClipKind::Video, 5, 1));
     },
     false},
    {"clip edited in place keeping its id while the clip beside it takes that id for an effect",
     [](Sequence& s) {
       Touch(s, 10, [](Clip& c) { c.enabled = false; });
       AddEffect(s, 11, MakeEffect(10, 1));
     },
     false},
    {"clips moved in place keeping their ids and effects",
     [](Sequence& s) {
       AddEffect(s, 11, MakeEffect(62, 1));
       for (const std::uint64_t id : {10, 11})
         Touch(s, id, [](Clip& c) { c.enabled = false; });
     },
     true},
    {"effect reuses the id of a clip beside it",
     [](Sequence& s) { AddEffect(s, 11, MakeEffect(10, 1)); }, false},
    {"two clips of one track swap ids",
     [](Sequence& s) {
       Track* track = s.MutableTrack(1);
       if (track == nullptr || (*track)->clips->size() < 2) return;
       const std::uint64_t first = (*(*track)->clips)[0]->id;
       track->MutableClipAt(0).id = (*(*track)->clips)[1]->id;
       track->MutableClipAt(1).id = first;
       track->RebuildClipIndex();
     },
     true},
    {"tracks reordered",
     [](Sequence& s) {
       std::vector<Track>& video = s.MutableTracksOfKind(TrackKind::Video);
       std::swap(video[0], video[1]);
     },
     true},
    {"track added", [](Sequence& s) { s.AddVideoTrack(81, u"V3"); }, true},
    {"track added with a taken id", [](Sequence& s) { s.AddAudioTrack(12, u"A2"); }, false},
    {"track removed", [](Sequence& s) { s.MutableTracksOfKind(TrackKind::Audio).clear(); }, true},
    {"frame rate doubled",
     [](Sequence& s) {
       s.Detach().settings.frameRate = {50, 1};
     },
     true},
    {"frame rate off the clips' grid",
     [](Sequence& s) {
       s.Detach().settings.frameRate = {30000, 1001};
     },
     false},
    {"frame rate without a grid",
     [](Sequence& s) {
       s.Detach().settings.frameRate = {0, 1};
     },
     false},
    {"out before in",
     [](Sequence& s) {
       s.Detach().inPoint = 5;
       s.Detach().outPoint = 4;
     },
     false},
};

// The validator starts from the accepted fixture, as after a first edit, and each case then
// edits a copy of it, as the next edit would.
TEST(SequenceValidatorTest, AnswersAsValidateAfterOneEdit) {
  for (const SequenceValidatorCase& c : kSequenceValidatorCases) {
    SequenceValidator validator;
    const Sequence base = MakeSequence();
    ASSERT_TRUE(validator.Validate(base));
    Sequence edited = base;
    c.change(edited);
    EXPECT_EQ(edited.Validate(), c.valid) << c.name;
    EXPECT_EQ(validator.Validate(edited), c.valid) << c.name;
    // Back to the state before the edit, as undo does.
    EXPECT_TRUE(validator.Validate(base)) << c.name;
  }
}

// Every case applied to the state the previous accepted case left, so the remembered ids are
// updated many times over; a refused state must not disturb them.
TEST(SequenceValidatorTest, AnswersAsValidateAcrossEdits) {
  SequenceValidator validator;
  Sequence current = MakeSequence();
  for (int round = 0; round < 2; ++round) {
    for (const SequenceValidatorCase& c : kSequenceValidatorCases) {
      Sequence edited = current;
      c.change(edited);
      const bool valid = edited.Validate();
      EXPECT_EQ(validator.Validate(edited), valid) << c.name << " round " << round;
      if (valid) current = edited;
      EXPECT_TRUE(validator.Validate(current)) << c.name << " round " << round;
    }
  }
}

// A clip edited in place is checked with the transitions on it, though the transition list is
// the one accepted before.
TEST(SequenceValidatorTest, TransitionsOnAClipEditedInPlaceAreCheckedAgain) {
  struct Resize {
    const char* name;
    std::int64_t frames;
    bool valid;
  };
  const Resize resizes[] = {{"longer, still holding the transition", 3, true},
                            {"shorter than the transition's part", 1, false}};
  for (const Resize& resize : resizes) {
    Sequence base = MakeSequence();
    Transition cut = MakeCut(70, 10);  // ends at the cut: all of it lies on clip 10
    cut.duration = 2 * testing::kFrame;
    AddTransition(base, 1, cut);
    SequenceValidator validator;
    ASSERT_TRUE(validator.Validate(base));
    Sequence edited = base;
    Touch(edited, 10, [&](Clip& c) {
      c.sourceOut = resize.frames * testing::kFrame;
      c.timelineDuration = c.sourceOut;
    });
    EXPECT_EQ(edited.Validate(), resize.valid) << resize.name;
    EXPECT_EQ(validator.Validate(edited), resize.valid) << resize.name;
  }
}

// Nothing is taken for granted about a state the validator has not accepted itself.
TEST(SequenceValidatorTest, FirstStateIsCheckedInFull) {
  SequenceValidator validator;
  Sequence invalid = MakeSequence();
  Insert(invalid, 2, FrameClip(30, ClipKind::Video, 5, 1));
  EXPECT_FALSE(validator.Validate(invalid));
  Sequence edited = invalid;
  edited.MutableClip(10)->enabled = false;
  EXPECT_FALSE(validator.Validate(edited));

  ASSERT_TRUE(validator.Validate(MakeSequence()));
  validator.Forget();
  EXPECT_FALSE(validator.Validate(edited));
}

}  // namespace
}  // namespace rhv::project
