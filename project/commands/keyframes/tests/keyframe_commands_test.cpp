#include "project/commands/keyframes/keyframe_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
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
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

using Keys = std::vector<std::pair<std::int64_t, double>>;
using Ticks = std::vector<std::int64_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Keys KeysOf(const Curve& curve) {
  Keys keys;
  for (const CurveKey& key : curve.keys)
    keys.emplace_back(key.time, key.value);
  return keys;
}

// V1: `clip` at frames 200-300 with position X keyed at its frames 0 (100) and 50 (300), a path
// key on each, and opacity keyed once at its frame 10 (40, hold). V2: `framed`, a 1280 × 720
// picture at 0-100 with an untouched transform. V3, locked: `locked` 0-100.
struct KeyframeProject : TimelineProject {
  std::uint64_t clip = 0;
  std::uint64_t framed = 0;
  std::uint64_t locked = 0;

  KeyframeProject() {
    clip = Place(videoTrackId, ClipKind::Video, 200, 100);
    Modify(clip, [](Clip& c) {
      c.motion.positionX.SetKeyValue(0, 100, Interpolation::Linear);
      c.motion.positionX.SetKeyValue(Frames(50), 300, Interpolation::Linear);
      c.motion.EnsureSpatialKey(0);
      c.motion.EnsureSpatialKey(Frames(50)).outTangentX = 12;
      c.opacity.opacity.SetKeyValue(Frames(10), 40, Interpolation::Hold);
    });
    MediaItem picture;
    picture.path = u"/footage/still.png";
    picture.duration = Frames(1000);
    picture.videoStreams = 1;
    picture.width = 1280;
    picture.height = 720;
    const std::uint64_t pictureId = project.AddMedia(picture, 0).id;
    framed = Place(AddTrack(TrackKind::Video), ClipKind::Video, 0, 100, pictureId);
    Modify(framed, [](Clip& c) { c.motion.Reset(1920, 1080); });
    const std::uint64_t lockedTrack = AddTrack(TrackKind::Video);
    locked = Place(lockedTrack, ClipKind::Video, 0, 100);
    SetTrack(lockedTrack, [](Track::Data& track) { track.locked = true; });
  }

  const Clip& Get(std::uint64_t id) const { return *FindClip(id); }
};

// What the cases read of a clip's animation.
struct Animation {
  Keys positionX;
  double positionXConstant = 0.0;
  Ticks path;
  Keys scale;
  double scaleConstant = 0.0;
  double pivotX = 0.0;
  double pivotY = 0.0;
  Keys opacity;
  double opacityConstant = 0.0;

  friend bool operator==(const Animation&, const Animation&) = default;
};

std::ostream& operator<<(std::ostream& out, const Animation& a) {
  out << "{x " << a.positionXConstant << " keys";
  for (const auto& [t, v] : a.positionX)
    out << " " << t << ":" << v;
  out << "; path";
  for (const std::int64_t t : a.path)
    out << " " << t;
  out << "; scale " << a.scaleConstant << " +" << a.scale.size() << "; pivot " << a.pivotX << ","
      << a.pivotY << "; opacity " << a.opacityConstant << " +" << a.opacity.size() << "}";
  return out;
}

Animation AnimationOf(const Clip& clip) {
  Animation a;
  const Motion& m = clip.motion;
  a.positionX = KeysOf(m.positionX);
  a.positionXConstant = m.positionX.constant;
  for (const SpatialPositionKey& key : m.positionSpatial)
    a.path.push_back(key.time);
  a.scale = KeysOf(m.scale);
  a.scaleConstant = m.scale.constant;
  a.pivotX = m.anchorX.constant;
  a.pivotY = m.anchorY.constant;
  a.opacity = KeysOf(clip.opacity.opacity);
  a.opacityConstant = clip.opacity.opacity.constant;
  return a;
}

const auto kClip = [](const auto& d) { return AnimationOf(d.Get(d.clip)); };
const auto kFramed = [](const auto& d) { return AnimationOf(d.Get(d.framed)); };

// The fixture's `clip` with some of its animation changed.
template <typename Change>
Animation ClipWith(Change change) {
  Animation a{
      {{0, 100}, {Frames(50), 300}}, 0, {0, Frames(50)}, {}, 100, 0, 0, {{Frames(10), 40}}, 100};
  change(a);
  return a;
}

const EditCase<KeyframeProject> kKeyCases[] = {
    {"a key removed one tick off where it stands",
     [](auto& d) {
       return RemoveKeyframe(d.sequenceId, d.clip, ParamId::Opacity, Frames(210) + 1);
     },
     Refuses{}},
    {"the only opacity key removed leaves its value as the constant",
     [](auto& d) { return RemoveKeyframe(d.sequenceId, d.clip, ParamId::Opacity, Frames(210)); },
     Applies{kClip, ClipWith([](Animation& a) {
               a.opacity = {};
               a.opacityConstant = 40;
             })}},
    {"a position key removed takes its path key along",
     [](auto& d) { return RemoveKeyframe(d.sequenceId, d.clip, ParamId::PositionX, Frames(250)); },
     Applies{kClip, ClipWith([](Animation& a) {
               a.positionX = {{0, 100}};
               a.path = {0};
             })}},
    {"a key of a clip on a locked track",
     [](auto& d) { return RemoveKeyframe(d.sequenceId, d.locked, ParamId::Opacity, 0); },
     Refuses{}},
    {"a parameter a picture clip lacks",
     [](auto& d) { return RemoveKeyframe(d.sequenceId, d.clip, ParamId::Volume, Frames(210)); },
     Refuses{}},
    {"a key's present interpolation",
     [](auto& d) {
       return SetKeyframeInterpolation(d.sequenceId, d.clip, ParamId::Opacity, Frames(210),
                                       Interpolation::Hold);
     },
     ChangesNothing{}},
    {"a key made bezier keeps its value and handles",
     [](auto& d) {
       return SetKeyframeInterpolation(d.sequenceId, d.clip, ParamId::PositionX, Frames(200),
                                       Interpolation::Bezier);
     },
     Applies{[](const auto& d) {
               const CurveKey& key = d.Get(d.clip).motion.positionX.keys[0];
               CurveKey expected;
               expected.value = 100;
               expected.interpolation = Interpolation::Bezier;
               return std::pair{key.interpolation, expected == key};
             },
             std::pair{Interpolation::Bezier, true}}},
    {"an interpolation where no key stands",
     [](auto& d) {
       return SetKeyframeInterpolation(d.sequenceId, d.clip, ParamId::Scale, Frames(200),
                                       Interpolation::Hold);
     },
     Refuses{}},
    {"animating an untouched picture's scale keys its constant and centres its pivot first",
     [](auto& d) {
       return SetParameterAnimated(d.sequenceId, d.framed, ParamId::Scale, true, Frames(10));
     },
     Applies{kFramed, Animation{{}, 960, {}, {{Frames(10), 100}}, 100, 640, 360, {}, 100}}},
    {"animation on where it is on",
     [](auto& d) {
       return SetParameterAnimated(d.sequenceId, d.clip, ParamId::PositionX, true, 0);
     },
     ChangesNothing{}},
    {"position animation off keeps the value at the time and drops the path",
     [](auto& d) {
       return SetParameterAnimated(d.sequenceId, d.clip, ParamId::PositionX, false, Frames(225));
     },
     Applies{kClip, ClipWith([](Animation& a) {
               a.positionX = {};
               a.positionXConstant = 200;
               a.path = {};
             })}},
    {"a curve replaced whole",
     [](auto& d) {
       Curve scale;
       scale.SetKeyValue(Frames(5), 50, Interpolation::Linear);
       return SetParameterCurve(d.sequenceId, d.clip, ParamId::Scale, scale, u"");
     },
     Applies{kClip, ClipWith([](Animation& a) {
               a.scale = {{Frames(5), 50}};
               a.scaleConstant = 0;
             })}},
    {"the curve the parameter has",
     [](auto& d) {
       return SetParameterCurve(d.sequenceId, d.clip, ParamId::PositionX,
                                d.Get(d.clip).motion.positionX, u"");
     },
     ChangesNothing{}},
    {"a curve with a value that is not a number",
     [](auto& d) {
       return SetParameterCurve(d.sequenceId, d.clip, ParamId::Scale, Curve(kNaN), u"");
     },
     Refuses{}},
    {"a moved position key takes its path key along; the pivot of an animated clip stays",
     [](auto& d) {
       Curve x;
       x.SetKeyValue(0, 100, Interpolation::Linear);
       x.SetKeyValue(Frames(60), 300, Interpolation::Linear);
       return SetParameterCurves(d.sequenceId, d.clip,
                                 {{ParamId::PositionX, x}, {ParamId::Scale, Curve(50)}}, u"Drag");
     },
     Applies{[](const auto& d) {
               return std::pair{AnimationOf(d.Get(d.clip)),
                                d.Get(d.clip).motion.positionSpatial[1].outTangentX};
             },
             std::pair{ClipWith([](Animation& a) {
                         a.positionX = {{0, 100}, {Frames(60), 300}};
                         a.path = {0, Frames(60)};
                         a.scaleConstant = 50;
                       }),
                       12.0}}},
    {"curves all as they are",
     [](auto& d) {
       return SetParameterCurves(d.sequenceId, d.clip,
                                 {{ParamId::Scale, Curve(100)}, {ParamId::Rotation, Curve(0)}},
                                 u"Drag");
     },
     ChangesNothing{}},
    {"one curve a picture clip lacks refuses all",
     [](auto& d) {
       return SetParameterCurves(d.sequenceId, d.clip,
                                 {{ParamId::Opacity, Curve(50)}, {ParamId::Pan, Curve(1)}},
                                 u"Drag");
     },
     Refuses{}},
    {"the path the clip has",
     [](auto& d) {
       const Motion& m = d.Get(d.clip).motion;
       return SetPositionPath(
           d.sequenceId, d.clip, m.positionX, m.positionY,
           std::vector<SpatialPositionKey>(m.positionSpatial.begin(), m.positionSpatial.end()),
           u"Move Path");
     },
     ChangesNothing{}},
    {"a new path given whole",
     [](auto& d) {
       Curve x;
       x.SetKeyValue(0, 10, Interpolation::Linear);
       x.SetKeyValue(Frames(80), 20, Interpolation::Linear);
       SpatialPositionKey bent;
       bent.interpolation = SpatialInterpolation::Bezier;
       SpatialPositionKey end;
       end.time = Frames(80);
       return SetPositionPath(d.sequenceId, d.clip, x, Curve(5), {bent, end}, u"Move Path");
     },
     Applies{kClip, ClipWith([](Animation& a) {
               a.positionX = {{0, 10}, {Frames(80), 20}};
               a.path = {0, Frames(80)};
             })}},
    {"a path with keys out of order",
     [](auto& d) {
       SpatialPositionKey late;
       late.time = Frames(9);
       return SetPositionPath(d.sequenceId, d.clip, Curve(1), Curve(2),
                              {late, SpatialPositionKey{}}, u"Move Path");
     },
     Refuses{}},
    {"a path with a tangent that is not a number",
     [](auto& d) {
       SpatialPositionKey key;
       key.inTangentY = kNaN;
       return SetPositionPath(d.sequenceId, d.clip, Curve(1), Curve(2), {key}, u"Move Path");
     },
     Refuses{}},
};

TEST(KeyframeCommandsTest, Cases) {
  CheckEdits(kKeyCases);
}

TEST(KeyframeCommandsTest, LabelsAndEmptyCommands) {
  const struct {
    const char* name;
    std::unique_ptr<crl::Command<Project>> command;
    const char16_t* label;  // null: no command
  } cases[] = {
      {"remove", RemoveKeyframe(1, 2, ParamId::Scale, 0), u"Delete Keyframe"},
      {"interpolation", SetKeyframeInterpolation(1, 2, ParamId::Scale, 0, Interpolation::Hold),
       u"Set Interpolation"},
      {"animate", SetParameterAnimated(1, 2, ParamId::Scale, true, 0), u"Enable Animation"},
      {"stop", SetParameterAnimated(1, 2, ParamId::Scale, false, 0), u"Disable Animation"},
      {"curve unlabelled", SetParameterCurve(1, 2, ParamId::Rotation, Curve(), u""),
       u"Adjust Rotation"},
      {"curve labelled", SetParameterCurve(1, 2, ParamId::Rotation, Curve(), u"Spin"), u"Spin"},
      {"curves", SetParameterCurves(1, 2, {{ParamId::Scale, Curve()}}, u"Drag"), u"Drag"},
      {"curves naming scale twice",
       SetParameterCurves(1, 2, {{ParamId::Scale, Curve()}, {ParamId::Scale, Curve(1)}}, u"Drag"),
       nullptr},
      {"curves unlabelled", SetParameterCurves(1, 2, {{ParamId::Scale, Curve()}}, u""), nullptr},
      {"no curves", SetParameterCurves(1, 2, {}, u"Drag"), nullptr},
      {"path", SetPositionPath(1, 2, Curve(), Curve(), {}, u"Move"), u"Move"},
      {"path unlabelled", SetPositionPath(1, 2, Curve(), Curve(), {}, u""), nullptr},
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

}  // namespace
}  // namespace rhv::project::commands
