#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/testing/int64_range.h"
#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"
#include "project/sequences/tests/sequence_test_edits.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::kFrame;
using testing::MakeSequence;

using crl::platform::testing::kMax;

Transition MakeTransition(std::uint64_t id, std::int32_t type, std::int64_t duration,
                          TransitionAlignment alignment, std::uint64_t outgoing,
                          std::uint64_t incoming) {
  Transition transition;
  transition.id = id;
  transition.type = type;
  transition.duration = duration;
  transition.alignment = alignment;
  transition.outgoingClipId = outgoing;
  transition.incomingClipId = incoming;
  return transition;
}

void AddTransitionTo(Sequence& sequence, std::uint64_t trackId, const Transition& transition) {
  sequence.MutableTrack(trackId)->DetachTransitions().push_back(transition);
}

// Replaces a clip's record without the track's placement checks.
void EditClip(Sequence& sequence, std::uint64_t clipId, const std::function<void(Clip&)>& edit) {
  Clip* clip = sequence.MutableClip(clipId);
  ASSERT_NE(clip, nullptr);
  edit(*clip);
}

struct SequenceValidateCase {
  const char* name;
  std::function<void(Sequence&)> change;
  bool valid;
};

TEST(SequenceValidateTest, Table) {
  const auto centered = TransitionAlignment::Centered;
  const SequenceValidateCase cases[] = {
      {"the fixture", [](Sequence&) {}, true},
      // Marks.
      {"in and out set",
       [](Sequence& s) {
         s.Detach().inPoint = 0;
         s.Detach().outPoint = 1;
       },
       true},
      {"only out set", [](Sequence& s) { s.Detach().outPoint = 5; }, true},
      {"negative in", [](Sequence& s) { s.Detach().inPoint = -1; }, false},
      {"negative out", [](Sequence& s) { s.Detach().outPoint = -1; }, false},
      {"out equals in",
       [](Sequence& s) {
         s.Detach().inPoint = 5;
         s.Detach().outPoint = 5;
       },
       false},
      {"out before in",
       [](Sequence& s) {
         s.Detach().inPoint = 5;
         s.Detach().outPoint = 4;
       },
       false},
      // Frame rates with no frame grid.
      {"zero numerator",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {0, 1};
       },
       false},
      {"zero denominator",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {25, 0};
       },
       false},
      {"negative rate",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {-25, 1};
       },
       false},
      {"frames shorter than a tick",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {kMax, 1};
       },
       false},
      {"negative parts",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {-25, -1};
       },
       false},
      // The track's own test runs at the sequence's rate.
      {"whole frames at a finer rate",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {50, 1};
       },
       true},
      {"clips not at the rate's lengths",
       [](Sequence& s) {
         s.Detach().settings.frameRate = {24, 1};
       },
       false},
      // Ids.
      {"track id 0", [](Sequence& s) { s.AddVideoTrack(0, u"V0"); }, false},
      {"track ids repeat", [](Sequence& s) { s.AddAudioTrack(1, u"A2"); }, false},
      {"track id repeats a clip id", [](Sequence& s) { s.AddAudioTrack(30, u"A2"); }, false},
      {"clip id 0",
       [](Sequence& s) { s.MutableTrack(2)->InsertClip(FrameClip(0, ClipKind::Video, 10, 1)); },
       false},
      {"clip ids repeat across tracks",
       [](Sequence& s) { s.MutableTrack(2)->InsertClip(FrameClip(30, ClipKind::Video, 10, 1)); },
       false},
      {"effect id repeats a track id",
       [](Sequence& s) { EditClip(s, 10, [](Clip& c) { c.effects.push_back(MakeEffect(4, 1)); }); },
       false},
      {"effect id 0",
       [](Sequence& s) { EditClip(s, 10, [](Clip& c) { c.effects.push_back(MakeEffect(0, 1)); }); },
       false},
      // Clip kinds.
      {"kind past the last",
       [](Sequence& s) { EditClip(s, 12, [](Clip& c) { c.kind = ClipKind{12}; }); }, false},
      {"negative kind",
       [](Sequence& s) { EditClip(s, 12, [](Clip& c) { c.kind = ClipKind{-1}; }); }, false},
      {"caption on a video track",
       [](Sequence& s) { EditClip(s, 12, [](Clip& c) { c.kind = ClipKind::Caption; }); }, true},
      {"audio on a video track",
       [](Sequence& s) {
         EditClip(s, 12, [](Clip& c) {
           c.kind = ClipKind::Audio;
           c.UpdateTimelineDuration({25, 1});
         });
       },
       false},
      {"video on an audio track",
       [](Sequence& s) { EditClip(s, 30, [](Clip& c) { c.kind = ClipKind::Video; }); }, false},
      {"transcript on a video track",
       [](Sequence& s) { EditClip(s, 12, [](Clip& c) { c.kind = ClipKind::Transcript; }); }, false},
      {"title on a transcript track",
       [](Sequence& s) { EditClip(s, 20, [](Clip& c) { c.kind = ClipKind::Title; }); }, false},
      // Effects.
      {"picture effect on a picture clip",
       [](Sequence& s) {
         EditClip(s, 10, [](Clip& c) { c.effects.push_back(MakeEffect(60, 1)); });
       },
       true},
      {"audio effect on a picture clip",
       [](Sequence& s) {
         EditClip(s, 10, [](Clip& c) { c.effects.push_back(MakeEffect(60, 42)); });
       },
       false},
      {"audio effects on an audio clip",
       [](Sequence& s) {
         EditClip(s, 30, [](Clip& c) {
           for (std::int32_t t : {42, 43, 44, 45, 71})
             c.effects.push_back(MakeEffect(60 + t, t));
         });
       },
       true},
      {"picture effect on an audio clip",
       [](Sequence& s) {
         EditClip(s, 30, [](Clip& c) { c.effects.push_back(MakeEffect(60, 46)); });
       },
       false},
      {"any effect on a transcript clip",
       [](Sequence& s) {
         EditClip(s, 20, [](Clip& c) { c.effects.push_back(MakeEffect(60, 1)); });
       },
       false},
      // The track's own test.
      {"clip with no length",
       [](Sequence& s) { EditClip(s, 12, [](Clip& c) { c.timelineDuration = 0; }); }, false},
      // Transitions.
      {"centered video transition",
       [&](Sequence& s) {
         AddTransitionTo(s, 1, MakeTransition(60, 1, 2 * kFrame, centered, 10, 0));
       },
       true},
      {"transition id repeats a clip id",
       [&](Sequence& s) { AddTransitionTo(s, 1, MakeTransition(11, 1, kFrame, centered, 10, 0)); },
       false},
      {"transition id 0",
       [&](Sequence& s) { AddTransitionTo(s, 1, MakeTransition(0, 1, kFrame, centered, 10, 0)); },
       false},
      {"transition without length",
       [&](Sequence& s) { AddTransitionTo(s, 1, MakeTransition(60, 1, 0, centered, 10, 0)); }, false},
      {"transition without clips",
       [&](Sequence& s) { AddTransitionTo(s, 1, MakeTransition(60, 1, kFrame, centered, 0, 0)); },
       false},
      {"transition names another track's clip",
       [&](Sequence& s) { AddTransitionTo(s, 1, MakeTransition(60, 1, kFrame, centered, 12, 0)); },
       false},
      {"centered half longer than the clip",
       [&](Sequence& s) {
         AddTransitionTo(s, 1, MakeTransition(60, 1, 4 * kFrame + 2, centered, 10, 0));
       },
       false},
      {"start at cut puts nothing on the outgoing clip",
       [&](Sequence& s) {
         AddTransitionTo(s, 1,
                       MakeTransition(60, 1, 9 * kFrame, TransitionAlignment::StartAtCut, 10, 0));
       },
       true},
      {"start at cut puts it all on the incoming clip",
       [&](Sequence& s) {
         AddTransitionTo(
             s, 1, MakeTransition(60, 1, 2 * kFrame + 1, TransitionAlignment::StartAtCut, 0, 11));
       },
       false},
      {"end at cut puts it all on the outgoing clip",
       [&](Sequence& s) {
         AddTransitionTo(s, 1,
                       MakeTransition(60, 1, 2 * kFrame + 1, TransitionAlignment::EndAtCut, 10, 0));
       },
       false},
      {"unknown alignment counts as centered",
       [&](Sequence& s) {
         AddTransitionTo(s, 1, MakeTransition(60, 1, 4 * kFrame, TransitionAlignment{7}, 10, 11));
       },
       true},
      {"audio crossfade on a video track",
       [&](Sequence& s) {
         AddTransitionTo(s, 1, MakeTransition(60, kConstantPowerTransition, kFrame, centered, 10, 0));
       },
       false},
      {"audio crossfade on an audio track",
       [&](Sequence& s) {
         AddTransitionTo(s, 4, MakeTransition(60, kConstantGainTransition, kFrame, centered, 30, 0));
       },
       true},
      {"picture transition on an audio track",
       [&](Sequence& s) { AddTransitionTo(s, 4, MakeTransition(60, 1, kFrame, centered, 30, 0)); },
       false},
      {"transition on a transcript track",
       [&](Sequence& s) { AddTransitionTo(s, 3, MakeTransition(60, 1, kFrame, centered, 20, 0)); },
       false},
  };
  for (const SequenceValidateCase& c : cases) {
    Sequence sequence = MakeSequence();
    c.change(sequence);
    EXPECT_EQ(sequence.Validate(), c.valid) << c.name;
  }
}

TEST(SequenceValidateTest, RatesWithHugeDenominators) {
  // den × 254016000000 passes 64 bits; the frame length is still positive, so the rate stands.
  const struct {
    crl::Rational rate;
    bool valid;
  } cases[] = {
      {{13, 36310202}, true},
      {{1, kMax}, true},
      {{kMax, kMax}, true},
      {{kMax, 1}, false},
  };
  for (const auto& c : cases) {
    Sequence sequence;
    sequence.Detach().settings.frameRate = c.rate;
    sequence.AddVideoTrack(1, u"V1");
    EXPECT_EQ(sequence.Validate(), c.valid) << c.rate.num << '/' << c.rate.den;
    EXPECT_EQ(IsAcceptedFrameRate(c.rate), c.valid);
  }
}

}  // namespace
}  // namespace rhv::project
