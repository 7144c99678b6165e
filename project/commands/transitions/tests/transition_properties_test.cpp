#include "project/commands/transitions/transition_properties.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/transitions/transition_catalog.h"
#include "catalog/transitions/transition_packages.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/transitions/transition_placement.h"
#include "project/records/mixed_string_hash.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::kFrame;
using testing::Refuses;
using testing::TimelineProject;

// V1: the fixture's clip 0-100 and `b` 100-200 (interview frames 500-600) with the catalogue's
// 10-frame centred dissolve between them. V2: titles 0-6 and 6-106 with a 10-frame dissolve at
// 6. A1: two sound clips with a crossfade at 50.
struct PropertyProject : TimelineProject {
  std::uint64_t dissolve = 0;
  std::uint64_t v2 = 0;
  std::uint64_t shortCut = 0;
  std::uint64_t crossfade = 0;

  PropertyProject() {
    Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 500);
    dissolve = Add(videoTrackId, Frames(100), 0);
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Title, 0, 6, 0);
    Place(v2, ClipKind::Title, 6, 100, 0);
    shortCut = Add(v2, Frames(6), 0);
    Place(audioTrackId, ClipKind::Audio, 0, 50, avMediaId, 100);
    Place(audioTrackId, ClipKind::Audio, 50, 50, avMediaId, 200);
    crossfade = Add(audioTrackId, Frames(50), kConstantPowerTransition);
  }

  std::uint64_t Add(std::uint64_t trackId, std::int64_t cut, TransitionType type) {
    const std::uint64_t id = project.NextId();
    EXPECT_TRUE(AddTransitionAtCut(*project.MutableSequence(sequenceId)->MutableTrack(trackId), cut,
                                   type, Frames(10), TransitionAlignment::Centered, id));
    project.SetModified(false);
    return id;
  }
  const Transition& T(std::uint64_t trackId, std::uint64_t id) const {
    static const Transition kNone{};
    const Transition* t = TrackById(trackId).FindTransition(id);
    return t == nullptr ? kNone : *t;
  }
  const Transition& Dissolve() const { return T(videoTrackId, dissolve); }
  template <typename Change>
  void ChangeDissolve(Change change) {
    change(*project.MutableSequence(sequenceId)
                ->MutableTrack(videoTrackId)
                ->MutableTransition(dissolve));
    project.SetModified(false);
  }
};

std::vector<std::u16string> Names(const std::vector<EffectParam>& params) {
  std::vector<std::u16string> names;
  for (const EffectParam& p : params)
    names.push_back(p.name);
  return names;
}

const std::string& FirstPackage() {
  return BuiltinTransitions().front().id;
}

using Freeze = std::pair<bool, double>;
const auto kFreeze = [](const auto& d) {
  return Freeze{d.Dissolve().freeze, d.Dissolve().freezePhase};
};

const EditCase<PropertyProject> kTransitionPropertiesCases[] = {
    {"deleting a transition",
     [](auto& d) { return RemoveTransition(d.sequenceId, d.videoTrackId, d.dissolve); },
     Applies{[](const auto& d) { return d.Transitions(d.videoTrackId).size(); }, std::size_t{0}}},
    {"deleting a transition on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return RemoveTransition(d.sequenceId, d.videoTrackId, d.dissolve);
     },
     Refuses{}},
    {"deleting a transition the track does not hold",
     [](auto& d) { return RemoveTransition(d.sequenceId, d.videoTrackId, d.crossfade); },
     Refuses{}},
    {"resetting parameters that are the defaults",
     [](auto& d) { return ResetTransitionParameters(d.sequenceId, d.videoTrackId, d.dissolve); },
     ChangesNothing{}},
    {"resetting a smart transition whose package is not built in empties its parameters",
     [](auto& d) {
       d.ChangeDissolve([](Transition& t) {
         t.type = kSmartTransition;
         t.package = "noSuchPackage";
         EffectParam kept;
         kept.name = u"Intensity";
         t.params = {kept};
       });
       return ResetTransitionParameters(d.sequenceId, d.videoTrackId, d.dissolve);
     },
     Applies{[](const auto& d) { return d.Dissolve().params.size(); }, std::size_t{0}}},
    {"the alignment it has, even where it would no longer fit",
     [](auto& d) {
       return SetTransitionAlignment(d.sequenceId, d.v2, d.shortCut, TransitionAlignment::Centered);
     },
     ChangesNothing{}},
    {"ending at the cut after an outgoing clip shorter than the transition",
     [](auto& d) {
       return SetTransitionAlignment(d.sequenceId, d.v2, d.shortCut, TransitionAlignment::EndAtCut);
     },
     Refuses{}},
    {"starting at the cut where the incoming clip holds it",
     [](auto& d) {
       return SetTransitionAlignment(d.sequenceId, d.v2, d.shortCut,
                                     TransitionAlignment::StartAtCut);
     },
     Applies{[](const auto& d) { return d.T(d.v2, d.shortCut).alignment; },
             TransitionAlignment::StartAtCut}},
    {"a frame and a half is one frame",
     [](auto& d) {
       return SetTransitionDuration(d.sequenceId, d.videoTrackId, d.dissolve, kFrame * 3 / 2);
     },
     Applies{[](const auto& d) { return d.Dissolve().duration; }, kFrame}},
    {"half a frame",
     [](auto& d) {
       return SetTransitionDuration(d.sequenceId, d.videoTrackId, d.dissolve, kFrame / 2);
     },
     Refuses{}},
    {"the duration it has and a few ticks",
     [](auto& d) {
       return SetTransitionDuration(d.sequenceId, d.videoTrackId, d.dissolve, Frames(10) + 3);
     },
     ChangesNothing{}},
    {"longer than the clips hold",
     [](auto& d) {
       return SetTransitionDuration(d.sequenceId, d.videoTrackId, d.dissolve, Frames(201));
     },
     Refuses{}},
    {"freezing keeps the phase it has",
     [](auto& d) {
       return SetTransitionFreeze(d.sequenceId, d.videoTrackId, d.dissolve, true, std::nullopt);
     },
     Applies{kFreeze, Freeze{true, 0.5}}},
    {"freezing at a phase",
     [](auto& d) {
       return SetTransitionFreeze(d.sequenceId, d.videoTrackId, d.dissolve, true, 0.25);
     },
     Applies{kFreeze, Freeze{true, 0.25}}},
    {"a phase past one",
     [](auto& d) {
       return SetTransitionFreeze(d.sequenceId, d.videoTrackId, d.dissolve, true, 1.0001);
     },
     Refuses{}},
    {"unfreezing a transition that plays",
     [](auto& d) {
       return SetTransitionFreeze(d.sequenceId, d.videoTrackId, d.dissolve, false, std::nullopt);
     },
     ChangesNothing{}},
    {"freezing a sound crossfade",
     [](auto& d) {
       return SetTransitionFreeze(d.sequenceId, d.audioTrackId, d.crossfade, true, std::nullopt);
     },
     Refuses{}},
    {"another picture type takes that type's parameters",
     [](auto& d) { return SetTransitionType(d.sequenceId, d.videoTrackId, d.dissolve, 1, ""); },
     Applies{[](const auto& d) {
               return std::pair{d.Dissolve().type, Names(d.Dissolve().params)};
             },
             std::pair{1, Names(TransitionParamsFor(1, ""))}}},
    {"a built-in package seeds the smart transition",
     [](auto& d) {
       return SetTransitionType(d.sequenceId, d.videoTrackId, d.dissolve, kSmartTransition,
                                FirstPackage());
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Dissolve().type, d.Dissolve().package, d.Dissolve().packageSeed};
             },
             [] {
               PropertyProject d;
               return std::tuple{kSmartTransition, FirstPackage(),
                                 MixedStringHash(FirstPackage(), d.dissolve,
                                                 static_cast<std::uint64_t>(Frames(100)))};
             }()}},
    {"the package it has",
     [](auto& d) {
       d.ChangeDissolve([](Transition& t) {
         t.type = kSmartTransition;
         t.package = FirstPackage();
       });
       return SetTransitionType(d.sequenceId, d.videoTrackId, d.dissolve, kSmartTransition,
                                FirstPackage());
     },
     ChangesNothing{}},
    {"a package that is not built in",
     [](auto& d) {
       return SetTransitionType(d.sequenceId, d.videoTrackId, d.dissolve, kSmartTransition,
                                "noSuchPackage");
     },
     Refuses{}},
    {"a sound crossfade made a picture type",
     [](auto& d) { return SetTransitionType(d.sequenceId, d.audioTrackId, d.crossfade, 1, ""); },
     Refuses{}},
    {"the type it has",
     [](auto& d) { return SetTransitionType(d.sequenceId, d.videoTrackId, d.dissolve, 0, ""); },
     ChangesNothing{}},
};

TEST(TransitionPropertiesTest, Commands) {
  CheckEdits(kTransitionPropertiesCases);
}

TEST(TransitionPropertiesTest, Labels) {
  EXPECT_EQ(RemoveTransition(1, 2, 3)->Label(), u"Delete Transition");
  EXPECT_EQ(ResetTransitionParameters(1, 2, 3)->Label(), u"Reset Transition");
  EXPECT_EQ(SetTransitionAlignment(1, 2, 3, TransitionAlignment::Centered)->Label(),
            u"Set Transition Alignment");
  EXPECT_EQ(SetTransitionDuration(1, 2, 3, 1)->Label(), u"Set Transition Duration");
  EXPECT_EQ(SetTransitionFreeze(1, 2, 3, true, std::nullopt)->Label(), u"Freeze Transition");
  EXPECT_EQ(SetTransitionFreeze(1, 2, 3, false, std::nullopt)->Label(), u"Unfreeze Transition");
  EXPECT_EQ(SetTransitionType(1, 2, 3, 1, "")->Label(),
            u"Set Transition Type: " + TransitionTypeDisplayName(1, ""));
  EXPECT_EQ(SetTransitionType(1, 2, 3, kSmartTransition, FirstPackage())->Label(),
            u"Set Transition Type: " + BuiltinTransitions().front().name);
}

}  // namespace
}  // namespace rhv::project::commands
