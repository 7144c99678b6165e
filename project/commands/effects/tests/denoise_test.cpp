#include "project/commands/effects/denoise.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;

using Profile = std::shared_ptr<const crl::dsp::DenoiseProfile>;

// The profile the bypassed clip holds, and an equal one made apart from it.
const Profile kHeld = std::make_shared<const crl::dsp::DenoiseProfile>();
const Profile kEqual = std::make_shared<const crl::dsp::DenoiseProfile>();

Effect Made(std::int32_t type, std::uint64_t id, bool enabled) {
  Effect effect = testing::BareEffect(type, id);
  effect.enabled = enabled;
  return effect;
}

// A1: `plain` 0-100 with a Gain effect 900; `bypassed` 100-200 with a disabled Denoise 901
// holding kHeld; `twice` 200-300 with enabled Denoise effects 902 and 903. V1: the fixture's
// video clip.
struct DenoiseProject : TimelineProject {
  std::uint64_t plain = 0;
  std::uint64_t bypassed = 0;
  std::uint64_t twice = 0;

  DenoiseProject() {
    plain = Place(audioTrackId, ClipKind::Audio, 0, 100);
    bypassed = Place(audioTrackId, ClipKind::Audio, 100, 100);
    twice = Place(audioTrackId, ClipKind::Audio, 200, 100);
    Modify(plain, [](Clip& clip) { clip.effects = {Made(42, 900, true)}; });
    Modify(bypassed, [](Clip& clip) {
      clip.effects = {Made(71, 901, false)};
      clip.effects[0].denoiseProfile = kHeld;
    });
    Modify(twice, [](Clip& clip) { clip.effects = {Made(71, 902, true), Made(71, 903, true)}; });
    project.AdoptId(903);
  }

  // (type, id, enabled, profile) of each effect of the clip.
  std::vector<std::tuple<std::int32_t, std::uint64_t, bool, const void*>> Of(
      std::uint64_t id) const {
    std::vector<std::tuple<std::int32_t, std::uint64_t, bool, const void*>> stack;
    for (const Effect& e : FindClip(id)->effects)
      stack.emplace_back(static_cast<std::int32_t>(e.type), e.id, e.enabled,
                         e.denoiseProfile.get());
    return stack;
  }
};

using DenoiseStack = std::vector<std::tuple<std::int32_t, std::uint64_t, bool, const void*>>;

auto DenoiseStackOf(std::uint64_t DenoiseProject::*clip) {
  return [clip](const auto& d) { return d.Of(d.*clip); };
}

const EditCase<DenoiseProject> kDenoiseCases[] = {
    {"a clip without Denoise gains one at the end, on, with its profile",
     [](auto& d) { return SetClipsDenoise(d.sequenceId, {d.plain}, true, {kEqual}); },
     Applies{DenoiseStackOf(&DenoiseProject::plain),
             DenoiseStack{{42, 900, true, nullptr}, {71, 904, true, kEqual.get()}}}},
    {"a bypassed Denoise is switched on, not doubled",
     [](auto& d) { return SetClipsDenoise(d.sequenceId, {d.bypassed}, true, {}); },
     Applies{DenoiseStackOf(&DenoiseProject::bypassed), DenoiseStack{{71, 901, true, kHeld.get()}}}},
    {"switching off bypasses every Denoise that is on",
     [](auto& d) {
       return SetClipsDenoise(d.sequenceId, {d.twice, d.bypassed}, false, {});
     },
     Applies{DenoiseStackOf(&DenoiseProject::twice),
             DenoiseStack{{71, 902, false, nullptr}, {71, 903, false, nullptr}}}},
    {"switching off where none is on",
     [](auto& d) {
       return SetClipsDenoise(d.sequenceId, {d.bypassed, d.plain}, false, {});
     },
     ChangesNothing{}},
    {"the profile the effect holds already",
     [](auto& d) {
       d.Modify(d.bypassed, [](Clip& clip) { clip.effects[0].enabled = true; });
       return SetClipsDenoise(d.sequenceId, {d.bypassed}, true, {kHeld});
     },
     ChangesNothing{}},
    {"an equal profile made apart is a new one",
     [](auto& d) {
       d.Modify(d.bypassed, [](Clip& clip) { clip.effects[0].enabled = true; });
       return SetClipsDenoise(d.sequenceId, {d.bypassed}, true, {kEqual});
     },
     Applies{DenoiseStackOf(&DenoiseProject::bypassed), DenoiseStack{{71, 901, true, kEqual.get()}}}},
    {"the last enabled Denoise takes the profile",
     [](auto& d) { return SetClipsDenoise(d.sequenceId, {d.twice}, true, {kHeld}); },
     Applies{DenoiseStackOf(&DenoiseProject::twice),
             DenoiseStack{{71, 902, true, nullptr}, {71, 903, true, kHeld.get()}}}},
    {"a video clip refuses the whole list",
     [](auto& d) {
       return SetClipsDenoise(d.sequenceId, {d.plain, d.clipId}, true, {});
     },
     Refuses{}},
    {"a clip on a locked track refuses the whole list",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return SetClipsDenoise(d.sequenceId, {d.plain}, true, {});
     },
     Refuses{}},
};

TEST(DenoiseTest, Edits) {
  CheckEdits(kDenoiseCases);
}

TEST(DenoiseTest, CommandsAndLabels) {
  EXPECT_EQ(SetClipsDenoise(1, {}, true, {}), nullptr);
  EXPECT_EQ(SetClipsDenoise(1, {2, 3, 4}, true, {kHeld, kEqual}), nullptr);
  EXPECT_EQ(SetClipsDenoise(1, {2}, true, {})->Label(), u"De-noise");
  EXPECT_EQ(SetClipsDenoise(1, {2}, false, {})->Label(), u"Bypass De-noise");
}

}  // namespace
}  // namespace rhv::project::commands
