#include "project/commands/multi_clip/multi_clip_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/captions/caption_effect_params.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithQuickHistory;

using Ids = std::vector<std::uint64_t>;
using Keys = std::vector<std::pair<std::int64_t, double>>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr EffectType kBlur = ToEffectType(1);
constexpr EffectType kLook = ToEffectType(18);

Effect Blur(std::uint64_t id, double radius) {
  Effect blur = MakeEffect(kBlur, id);
  blur.FindParam(u"Radius")->value = Curve(radius);
  return blur;
}

Keys KeysOf(const Curve& curve) {
  Keys keys;
  for (const CurveKey& key : curve.keys)
    keys.emplace_back(key.time, key.value);
  return keys;
}

// V1: `a` 0-100 with blurs 901 (radius 10) and 902 (radius 20, keyed 0 → 20 and frame 50 → 40),
// `b` 200-300 with blurs 911 (10) and 912 (20). V2, locked: `locked` 0-100 with blur 921 (10).
// A1: `sound` 0-100. V3: `framed` 0-100, a 1280 × 720 picture with an untouched transform.
constexpr std::uint64_t kLastFixtureId = 921;

struct MultiClipProject : TimelineProject {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::uint64_t locked = 0;
  std::uint64_t sound = 0;
  std::uint64_t framed = 0;

  MultiClipProject() {
    a = clipId;
    b = Place(videoTrackId, ClipKind::Video, 200, 100);
    const std::uint64_t lockedTrack = AddTrack(TrackKind::Video);
    locked = Place(lockedTrack, ClipKind::Video, 0, 100);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    MediaItem picture;
    picture.path = u"/footage/still.png";
    picture.duration = Frames(1000);
    picture.videoStreams = 1;
    picture.width = 1280;
    picture.height = 720;
    const std::uint64_t pictureId = project.AddMedia(picture, 0).id;
    framed = Place(AddTrack(TrackKind::Video), ClipKind::Video, 0, 100, pictureId);
    Modify(framed, [](Clip& clip) { clip.motion.Reset(1920, 1080); });
    Modify(a, [](Clip& clip) {
      Effect keyed = Blur(902, 20);
      Curve& radius = keyed.FindParam(u"Radius")->value;
      radius.SetKeyValue(0, 20, Interpolation::Linear);
      radius.SetKeyValue(Frames(50), 40, Interpolation::Linear);
      clip.effects = {Blur(901, 10), keyed};
    });
    Modify(b, [](Clip& clip) { clip.effects = {Blur(911, 10), Blur(912, 20)}; });
    Modify(locked, [](Clip& clip) { clip.effects = {Blur(921, 10)}; });
    project.AdoptId(kLastFixtureId);
    SetTrack(lockedTrack, [](Track::Data& track) { track.locked = true; });
  }

  const Clip& Get(std::uint64_t id) const { return *FindClip(id); }
  const Curve& Radius(std::uint64_t clip, std::size_t effect) const {
    return Get(clip).effects[effect].FindParam(u"Radius")->value;
  }
  // The radius constants of a's, b's and the locked clip's blurs, in order.
  std::vector<double> Radii() const {
    std::vector<double> radii;
    for (const std::uint64_t id : {a, b, locked}) {
      for (const Effect& effect : Get(id).effects)
        radii.push_back(effect.FindParam(u"Radius")->value.constant);
    }
    return radii;
  }
  std::vector<std::uint64_t> EffectIds(std::uint64_t clip) const {
    std::vector<std::uint64_t> ids;
    for (const Effect& effect : Get(clip).effects)
      ids.push_back(effect.id);
    return ids;
  }
};

using Radii = std::vector<double>;
const auto kRadii = [](const auto& d) { return d.Radii(); };

const EditCase<MultiClipProject> kEffectCases[] = {
    {"naming b's second blur edits the second blur of every listed clip",
     [](auto& d) { return SetEffectParameter(d.sequenceId, Ids{d.a, d.b}, 912, u"Radius", 30, 0); },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 1)), d.Radii()};
             },
             std::pair{Keys{{0, 30.0}, {Frames(50), 40.0}}, Radii{10, 20, 10, 30, 10}}}},
    {"a keyed curve takes a key at the clip's own tick, an unkeyed one its constant",
     [](auto& d) {
       return SetEffectParameter(d.sequenceId, Ids{d.a, d.b}, 902, u"Radius", 30, Frames(220));
     },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 1)), d.Radius(d.b, 1).constant};
             },
             std::pair{Keys{{0, 20.0}, {Frames(50), 40.0}, {Frames(220), 30.0}}, 30.0}}},
    {"a value above the range stores the maximum",
     [](auto& d) { return SetEffectParameter(d.sequenceId, Ids{d.b}, 911, u"Radius", 900, 0); },
     Applies{kRadii, Radii{10, 20, 500, 20, 10}}},
    {"a value that is not a number",
     [](auto& d) { return SetEffectParameter(d.sequenceId, Ids{d.b}, 911, u"Radius", kNaN, 0); },
     Refuses{}},
    {"an effect no listed clip holds",
     [](auto& d) { return SetEffectParameter(d.sequenceId, Ids{d.a, d.b}, 921, u"Radius", 5, 0); },
     Refuses{}},
    {"only a clip on a locked track",
     [](auto& d) { return SetEffectParameter(d.sequenceId, Ids{d.locked}, 921, u"Radius", 5, 0); },
     Refuses{}},
    {"a locked clip beside one that changes is left alone",
     [](auto& d) {
       return SetEffectParameter(d.sequenceId, Ids{d.locked, d.b}, 921, u"Radius", 5, 0);
     },
     Applies{kRadii, Radii{10, 20, 5, 20, 10}}},
    {"a name the effect lacks changes nothing",
     [](auto& d) { return SetEffectParameter(d.sequenceId, Ids{d.b}, 911, u"Radios", 5, 0); },
     ChangesNothing{}},
    {"remove takes the effect in the slot from each clip",
     [](auto& d) { return RemoveEffect(d.sequenceId, Ids{d.a, d.b}, 902); },
     Applies{[](const auto& d) { return std::pair{d.EffectIds(d.a), d.EffectIds(d.b)}; },
             std::pair{Ids{901}, Ids{911}}}},
    {"bypass the first blurs",
     [](auto& d) { return SetEffectEnabled(d.sequenceId, Ids{d.a, d.b}, 901, false); },
     Applies{[](const auto& d) {
               return std::tuple{d.Get(d.a).effects[0].enabled, d.Get(d.b).effects[0].enabled,
                                 d.Get(d.b).effects[1].enabled};
             },
             std::tuple{false, false, true}}},
    {"enable what is enabled",
     [](auto& d) { return SetEffectEnabled(d.sequenceId, Ids{d.a, d.b}, 901, true); },
     ChangesNothing{}},
    {"reset puts every blur in the slot back to its defaults",
     [](auto& d) { return ResetEffect(d.sequenceId, Ids{d.a, d.b}, 901); },
     Applies{kRadii, Radii{0, 20, 0, 20, 10}}},
    {"reset of an effect at its defaults",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) { clip.effects.push_back(MakeEffect(kBlur, 913)); });
       return ResetEffect(d.sequenceId, Ids{d.b}, 913);
     },
     ChangesNothing{}},
    {"reset of a backdrop",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) { clip.effects.push_back(testing::BareEffect(46, 913)); });
       return ResetEffect(d.sequenceId, Ids{d.b}, 913);
     },
     Refuses{}},
    {"reset of a particle system",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) { clip.effects.push_back(testing::BareEffect(39, 913)); });
       return ResetEffect(d.sequenceId, Ids{d.b}, 913);
     },
     Refuses{}},
    {"reset of a type whose defaults are unknown would wipe its parameters",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) {
         Effect unknown = Blur(913, 5);
         unknown.type = ToEffectType(171);
         clip.effects.push_back(unknown);
       });
       return ResetEffect(d.sequenceId, Ids{d.b}, 913);
     },
     Refuses{}},
    {"reset of captions keeps the track they read",
     [](auto& d) {
       RegisterCaptionEffectDefaults();
       d.Modify(d.b, [&d](Clip& clip) {
         Effect captions = MakeEffect(kCaptionsEffectType, 913);
         captions.FindParam(u"Source Track")->reference = d.videoTrackId;
         for (EffectParam& param : captions.params) {
           if (param.kind == EffectParamKind::Number && param.maximum != param.defaultValue) {
             param.value = Curve(param.maximum);
             break;
           }
         }
         clip.effects.push_back(captions);
       });
       return ResetEffect(d.sequenceId, Ids{d.b}, 913);
     },
     Applies{[](const auto& d) {
               const Effect& captions = d.Get(d.b).effects[2];
               const Effect defaults = MakeEffect(kCaptionsEffectType, 0);
               bool atDefaults = captions.params.size() == defaults.params.size();
               for (std::size_t i = 0; atDefaults && i < captions.params.size(); ++i) {
                 atDefaults = captions.params[i].name == u"Source Track" ||
                              captions.params[i].value == defaults.params[i].value;
               }
               return std::pair{atDefaults,
                                captions.FindParam(u"Source Track")->reference == d.videoTrackId};
             },
             std::pair{true, true}}},
    {"reset one parameter",
     [](auto& d) { return ResetEffectParameter(d.sequenceId, Ids{d.a, d.b}, 902, u"Radius"); },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 1)), d.Radii()};
             },
             std::pair{Keys{}, Radii{10, 0, 10, 0, 10}}}},
    {"animation switched on keys each unkeyed curve at its clip's tick",
     [](auto& d) {
       return SetEffectParameterAnimated(d.sequenceId, Ids{d.a, d.b}, 911, u"Radius", true,
                                         Frames(210));
     },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 0)), KeysOf(d.Radius(d.b, 0))};
             },
             std::pair{Keys{{Frames(210), 10.0}}, Keys{{Frames(10), 10.0}}}}},
    {"animation switched off keeps the value at the time",
     [](auto& d) {
       return SetEffectParameterAnimated(d.sequenceId, Ids{d.a}, 902, u"Radius", false,
                                         Frames(25));
     },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 1)), d.Radius(d.a, 1).constant};
             },
             std::pair{Keys{}, 30.0}}},
    {"animation switched on where it is on",
     [](auto& d) {
       return SetEffectParameterAnimated(d.sequenceId, Ids{d.a}, 902, u"Radius", true, 0);
     },
     ChangesNothing{}},
    {"one curve for every clip",
     [](auto& d) {
       Curve curve;
       curve.SetKeyValue(Frames(5), 7, Interpolation::Hold);
       return SetEffectParameterCurve(d.sequenceId, Ids{d.a, d.b}, 902, u"Radius", curve, u"");
     },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 1)), KeysOf(d.Radius(d.b, 1))};
             },
             std::pair{Keys{{Frames(5), 7.0}}, Keys{{Frames(5), 7.0}}}}},
    {"a curve with a value that is not a number",
     [](auto& d) {
       return SetEffectParameterCurve(d.sequenceId, Ids{d.b}, 912, u"Radius", Curve(kNaN), u"");
     },
     Refuses{}},
    {"a key added to a keyed curve holds its value; unkeyed curves stay unkeyed",
     [](auto& d) {
       return SetEffectParameterKeyframeAt(d.sequenceId, Ids{d.a, d.b}, 902, u"Radius",
                                           Frames(25), true);
     },
     Applies{[](const auto& d) {
               return std::pair{KeysOf(d.Radius(d.a, 1)), KeysOf(d.Radius(d.b, 1))};
             },
             std::pair{Keys{{0, 20.0}, {Frames(25), 30.0}, {Frames(50), 40.0}}, Keys{}}}},
    {"a key deleted",
     [](auto& d) {
       return SetEffectParameterKeyframeAt(d.sequenceId, Ids{d.a}, 902, u"Radius", Frames(50),
                                           false);
     },
     Applies{[](const auto& d) { return KeysOf(d.Radius(d.a, 1)); }, Keys{{0, 20.0}}}},
    {"a key deleted where none is",
     [](auto& d) {
       return SetEffectParameterKeyframeAt(d.sequenceId, Ids{d.a}, 902, u"Radius", Frames(49),
                                           false);
     },
     ChangesNothing{}},
};

TEST(MultiClipCommandsTest, Effects) {
  CheckEdits(kEffectCases);
}

// The motion as the clip-parameter cases read it.
struct MotionState {
  Keys positionX;
  double positionXConstant = 0.0;
  std::size_t spatialKeys = 0;
  Keys scale;
  double scaleConstant = 0.0;
  double pivotX = 0.0;
  double pivotY = 0.0;

  friend bool operator==(const MotionState&, const MotionState&) = default;
};

std::ostream& operator<<(std::ostream& out, const MotionState& s) {
  return out << "{x " << s.positionXConstant << " +" << s.positionX.size() << " keys, "
             << s.spatialKeys << " spatial, scale " << s.scaleConstant << " +" << s.scale.size()
             << " keys, pivot " << s.pivotX << "," << s.pivotY << "}";
}

MotionState StateOf(const Clip& clip) {
  const Motion& m = clip.motion;
  return {KeysOf(m.positionX), m.positionX.constant, m.positionSpatial.size(), KeysOf(m.scale),
          m.scale.constant,    m.anchorX.constant,   m.anchorY.constant};
}

// `a` with position X keyed at frames 0 (100) and 50 (300) and a spatial key on each.
void KeyPosition(MultiClipProject& d) {
  d.Modify(d.a, [](Clip& clip) {
    clip.motion.positionX.SetKeyValue(0, 100, Interpolation::Linear);
    clip.motion.positionX.SetKeyValue(Frames(50), 300, Interpolation::Linear);
    clip.motion.EnsureSpatialKey(0);
    clip.motion.EnsureSpatialKey(Frames(50));
  });
}

const auto kStates = [](const auto& d) {
  return std::vector{StateOf(d.Get(d.a)), StateOf(d.Get(d.b)), StateOf(d.Get(d.framed))};
};
using States = std::vector<MotionState>;
const MotionState kPlain{{}, 0, 0, {}, 100, 0, 0};
const MotionState kFramed{{}, 960, 0, {}, 100, 960, 540};

const EditCase<MultiClipProject> kParameterCases[] = {
    {"an unkeyed position takes the value as its constant",
     [](auto& d) {
       return SetParameter(d.sequenceId, Ids{d.a, d.b}, ParamId::PositionX, 50, 0);
     },
     Applies{kStates, States{{{}, 50, 0, {}, 100, 0, 0}, {{}, 50, 0, {}, 100, 0, 0}, kFramed}}},
    {"a keyed position gets a key at the clip's tick and keeps its path",
     [](auto& d) {
       KeyPosition(d);
       return SetParameter(d.sequenceId, Ids{d.a}, ParamId::PositionX, 50, Frames(20));
     },
     Applies{[](const auto& d) { return StateOf(d.Get(d.a)); },
             MotionState{{{0, 100}, {Frames(20), 50}, {Frames(50), 300}}, 0, 2, {}, 100, 0, 0}}},
    {"a transform edit first centres an untouched clip's pivot on its picture",
     [](auto& d) { return SetParameter(d.sequenceId, Ids{d.framed}, ParamId::Scale, 50, 0); },
     Applies{kStates, States{kPlain, kPlain, {{}, 960, 0, {}, 50, 640, 360}}}},
    {"a transform edit that changes nothing does not keep the centred pivot",
     [](auto& d) { return SetParameter(d.sequenceId, Ids{d.framed}, ParamId::Scale, 100, 0); },
     ChangesNothing{}},
    {"a value that is not a number",
     [](auto& d) { return SetParameter(d.sequenceId, Ids{d.a}, ParamId::Scale, kNaN, 0); },
     Refuses{}},
    {"an infinite value",
     [](auto& d) {
       return SetParameter(d.sequenceId, Ids{d.a}, ParamId::Rotation,
                           std::numeric_limits<double>::infinity(), 0);
     },
     Refuses{}},
    {"volume of picture clips",
     [](auto& d) {
       return SetParameter(d.sequenceId, Ids{d.a, d.b}, ParamId::Volume, -6, 0);
     },
     ChangesNothing{}},
    {"volume of a sound clip and a locked clip",
     [](auto& d) {
       return SetParameter(d.sequenceId, Ids{d.locked, d.sound}, ParamId::Volume, -6, 0);
     },
     Applies{[](const auto& d) { return d.Get(d.sound).audio.gainDb.constant; }, -6.0}},
    {"only a locked clip",
     [](auto& d) { return SetParameter(d.sequenceId, Ids{d.locked}, ParamId::Scale, 50, 0); },
     Refuses{}},
    {"animation on keys each clip at its own tick",
     [](auto& d) {
       return SetParameterAnimated(d.sequenceId, Ids{d.a, d.b}, ParamId::Scale, true, Frames(210));
     },
     Applies{kStates, States{{{}, 0, 0, {{Frames(210), 100}}, 100, 0, 0},
                             {{}, 0, 0, {{Frames(10), 100}}, 100, 0, 0},
                             kFramed}}},
    {"animation off on a keyed position drops the path with the keys",
     [](auto& d) {
       KeyPosition(d);
       return SetParameterAnimated(d.sequenceId, Ids{d.a}, ParamId::PositionX, false, Frames(25));
     },
     Applies{[](const auto& d) { return StateOf(d.Get(d.a)); },
             MotionState{{}, 200, 0, {}, 100, 0, 0}}},
    {"animation off where none is",
     [](auto& d) {
       return SetParameterAnimated(d.sequenceId, Ids{d.a, d.framed}, ParamId::Scale, false, 0);
     },
     ChangesNothing{}},
    {"a key added on a keyed position, none on an unkeyed one",
     [](auto& d) {
       KeyPosition(d);
       return SetParameterKeyframeAt(d.sequenceId, Ids{d.a, d.b}, ParamId::PositionX, Frames(25),
                                     true);
     },
     Applies{[](const auto& d) {
               return std::pair{StateOf(d.Get(d.a)), StateOf(d.Get(d.b))};
             },
             std::pair{
                 MotionState{{{0, 100}, {Frames(25), 200}, {Frames(50), 300}}, 0, 2, {}, 100, 0, 0},
                 kPlain}}},
    {"a position key deleted takes its path key along",
     [](auto& d) {
       KeyPosition(d);
       return SetParameterKeyframeAt(d.sequenceId, Ids{d.a}, ParamId::PositionX, Frames(50), false);
     },
     Applies{[](const auto& d) { return StateOf(d.Get(d.a)); },
             MotionState{{{0, 100}}, 0, 1, {}, 100, 0, 0}}},
    {"the first clip takes the curves whole, the others their value at the time",
     [](auto& d) {
       Curve scale;
       scale.SetKeyValue(0, 100, Interpolation::Linear);
       scale.SetKeyValue(Frames(100), 200, Interpolation::Linear);
       return SetParameterCurves(d.sequenceId, Ids{d.a, d.b, d.framed}, {{ParamId::Scale, scale}},
                                 Frames(50), u"");
     },
     Applies{kStates, States{{{}, 0, 0, {{0, 100}, {Frames(100), 200}}, 0, 0, 0},
                             {{}, 0, 0, {}, 150, 0, 0},
                             {{}, 960, 0, {}, 150, 640, 360}}}},
    {"a first clip the sequence does not hold",
     [](auto& d) {
       return SetParameterCurves(d.sequenceId, Ids{9999, d.a}, {{ParamId::Scale, Curve(50)}}, 0,
                                 u"");
     },
     Refuses{}},
    {"a curve with keys out of order",
     [](auto& d) {
       Curve scale;
       CurveKey late;
       late.time = Frames(5);
       scale.keys = CowArray<CurveKey>(std::vector{late, CurveKey{}});
       return SetParameterCurves(d.sequenceId, Ids{d.a}, {{ParamId::Scale, scale}}, 0, u"");
     },
     Refuses{}},
};

TEST(MultiClipCommandsTest, ClipParameters) {
  CheckEdits(kParameterCases);
}

// The Look effects of a clip: how many, where the first is, its id, and its "Exposure" and
// "Saturation".
struct LookState {
  std::size_t looks = 0;
  std::size_t index = 0;
  bool freshId = false;
  double exposure = 0.0;
  double saturation = 0.0;

  friend bool operator==(const LookState&, const LookState&) = default;
};

std::ostream& operator<<(std::ostream& out, const LookState& s) {
  return out << "{" << s.looks << " looks at " << s.index << (s.freshId ? " fresh" : "")
             << ", exposure " << s.exposure << ", saturation " << s.saturation << "}";
}

LookState LookOf(const Project& project, const Clip& clip) {
  LookState state;
  for (std::size_t i = 0; i < clip.effects.size(); ++i) {
    const Effect& effect = clip.effects[i];
    if (effect.type != kLook) continue;
    if (state.looks++ == 0) {
      state.index = i;
      state.freshId = effect.id > kLastFixtureId && effect.id <= project->lastIssuedId;
      state.exposure = effect.FindParam(u"Exposure")->value.constant;
      state.saturation = effect.FindParam(u"Saturation")->value.constant;
    }
  }
  return state;
}

const auto kLooks = [](const auto& d) {
  return std::vector{LookOf(d.project, d.Get(d.a)), LookOf(d.project, d.Get(d.b)),
                     LookOf(d.project, d.Get(d.sound))};
};
using Looks = std::vector<LookState>;

const EditCase<MultiClipProject> kGradeCases[] = {
    {"a clip without a Look gets one after its other effects; sound clips none",
     [](auto& d) {
       return SetColorGradeParameters(d.sequenceId, Ids{d.a, d.sound},
                                      {{u"Exposure", 9}, {u"No Such Value", 3}}, 0, u"wheel",
                                      u"Adjust Exposure");
     },
     Applies{kLooks, Looks{{1, 2, true, 5, 100}, {}, {}}}},
    {"an existing Look is changed in place at the clip's tick",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) {
         Effect look = MakeEffect(kLook, 914);
         look.FindParam(u"Saturation")->value.SetKeyValue(0, 100, Interpolation::Linear);
         clip.effects.insert(clip.effects.begin(), look);
       });
       return SetColorGradeParameters(d.sequenceId, Ids{d.b}, {{u"Exposure", 1}}, Frames(200),
                                      u"wheel", u"Adjust Exposure");
     },
     Applies{kLooks, Looks{{}, {1, 0, false, 1, 100}, {}}}},
    {"a value that is not a number",
     [](auto& d) {
       return SetColorGradeParameters(d.sequenceId, Ids{d.a}, {{u"Exposure", kNaN}}, 0, u"wheel",
                                      u"Adjust Exposure");
     },
     Refuses{}},
    {"only a sound clip",
     [](auto& d) {
       return SetColorGradeParameters(d.sequenceId, Ids{d.sound}, {{u"Exposure", 1}}, 0, u"wheel",
                                      u"Adjust Exposure");
     },
     ChangesNothing{}},
    {"each clip its own grade",
     [](auto& d) {
       return SetColorGradeParametersEach(
           d.sequenceId, {{d.a, {{u"Exposure", 1}}}, {d.b, {{u"Saturation", 50}}}, {d.locked, {}}},
           0, u"Match Color");
     },
     Applies{kLooks, Looks{{1, 2, true, 1, 100}, {1, 2, true, 0, 50}, {}}}},
    {"each grade on a clip that is gone",
     [](auto& d) {
       return SetColorGradeParametersEach(d.sequenceId, {{9999, {{u"Exposure", 1}}}}, 0,
                                          u"Match Color");
     },
     Refuses{}},
};

TEST(MultiClipCommandsTest, ColorGrades) {
  CheckEdits(kGradeCases);
}

TEST(MultiClipCommandsTest, LabelsAndEmptyCommands) {
  const Ids one{1};
  const Ids two{1, 2};
  const struct {
    const char* name;
    std::unique_ptr<crl::Command<Project>> command;
    const char16_t* label;  // null: no command
  } cases[] = {
      {"remove one", RemoveEffect(1, one, 5), u"Remove Effect"},
      {"remove two", RemoveEffect(1, two, 5), u"Remove Effects"},
      {"remove effect 0", RemoveEffect(1, two, 0), nullptr},
      {"remove from no clips", RemoveEffect(1, Ids{}, 5), nullptr},
      {"bypass one", SetEffectEnabled(1, one, 5, false), u"Bypass Effect"},
      {"enable two", SetEffectEnabled(1, two, 5, true), u"Enable Effects"},
      {"reset", ResetEffect(1, two, 5), u"Reset Effect"},
      {"reset parameter", ResetEffectParameter(1, two, 5, u"Radius"), u"Reset Effect Parameter"},
      {"set plain", SetEffectParameter(1, two, 5, u"Radius", 1, 0), u"Set Radius"},
      {"set gradient value", SetEffectParameter(1, two, 5, u"Gradient/Color Stop 2/Red", 1, 0),
       u"Set Gradient Red"},
      {"animate", SetEffectParameterAnimated(1, two, 5, u"Radius", true, 0), u"Enable Animation"},
      {"curve unlabelled", SetEffectParameterCurve(1, two, 5, u"Radius", Curve(), u""),
       u"Adjust Radius Keyframes"},
      {"curve labelled", SetEffectParameterCurve(1, two, 5, u"Radius", Curve(), u"Ease"), u"Ease"},
      {"delete key", SetEffectParameterKeyframeAt(1, two, 5, u"Radius", 0, false),
       u"Delete Keyframe"},
      {"set parameter", SetParameter(1, two, ParamId::Rotation, 1, 0), u"Set Rotation"},
      {"set parameter of none", SetParameter(1, Ids{}, ParamId::Rotation, 1, 0), nullptr},
      {"stop animation", SetParameterAnimated(1, two, ParamId::Scale, false, 0),
       u"Disable Animation"},
      {"add key", SetParameterKeyframeAt(1, two, ParamId::Scale, 0, true), u"Add Keyframe"},
      {"curves unlabelled", SetParameterCurves(1, two, {{ParamId::Scale, Curve()}}, 0, u""),
       u"Adjust Motion"},
      {"no curves", SetParameterCurves(1, two, {}, 0, u""), nullptr},
      {"grade", SetColorGradeParameters(1, two, {{u"Exposure", 1}}, 0, u"k", u"Grade"), u"Grade"},
      {"grade without values", SetColorGradeParameters(1, two, {}, 0, u"k", u"Grade"), nullptr},
      {"grade without a key", SetColorGradeParameters(1, two, {{u"Exposure", 1}}, 0, u"", u"G"),
       nullptr},
      {"each grade", SetColorGradeParametersEach(1, {{1, {}}}, 0, u"Match"), u"Match"},
      {"each grade unlabelled", SetColorGradeParametersEach(1, {{1, {}}}, 0, u""), nullptr},
      {"no grades", SetColorGradeParametersEach(1, {}, 0, u"Match"), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.label == nullptr) {
      EXPECT_EQ(c.command, nullptr);
    } else {
      ASSERT_NE(c.command, nullptr);
      EXPECT_EQ(c.command->Label(), c.label);
    }
  }
}

TEST(MultiClipCommandsTest, DragsOfOneTargetFoldIntoOneStep) {
  WithQuickHistory<MultiClipProject> d;
  const Ids both{d.a, d.b};
  d.PushApplied(SetParameter(d.sequenceId, both, ParamId::Rotation, 10, 0));
  d.PushApplied(SetParameter(d.sequenceId, both, ParamId::Rotation, 20, 0));
  d.PushApplied(SetEffectParameter(d.sequenceId, both, 901, u"Radius", 30, 0));
  d.PushApplied(SetEffectParameter(d.sequenceId, both, 901, u"Radius", 40, 0));
  d.PushApplied(SetColorGradeParameters(d.sequenceId, both, {{u"Exposure", 1}}, 0, u"w", u"G"));
  d.PushApplied(SetColorGradeParameters(d.sequenceId, both, {{u"Exposure", 2}}, 0, u"w", u"G"));
  EXPECT_EQ(d.HistoryCount(), 3u);
  EXPECT_EQ(d.Get(d.b).motion.rotation.constant, 20.0);

  // Another time, another clip list or another parameter starts a step of its own.
  d.PushApplied(SetParameter(d.sequenceId, both, ParamId::Rotation, 30, Frames(1)));
  d.PushApplied(SetParameter(d.sequenceId, Ids{d.b, d.a}, ParamId::Rotation, 40, Frames(1)));
  d.PushApplied(SetParameter(d.sequenceId, Ids{d.b, d.a}, ParamId::Scale, 40, Frames(1)));
  EXPECT_EQ(d.HistoryCount(), 6u);

  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Radii(), (Radii{40, 20, 40, 20, 10}));
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Radii(), (Radii{10, 20, 10, 20, 10}));
  EXPECT_EQ(d.Get(d.b).motion.rotation.constant, 20.0);
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Get(d.b).motion.rotation.constant, 0.0);
}

}  // namespace
}  // namespace rhv::project::commands
