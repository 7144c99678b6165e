#include "project/commands/parameters/clip_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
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
using testing::WithQuickHistory;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// V1: `a`, the fixture's clip 0-100 at 100 % opacity, and `b` 100-200 whose opacity is keyed at
// its frames 0 (hold, 20 %) and 50 (80 %) and whose scale and position X are keyed. A1: `sound`.
// A 1920 x 1080 sequence; the interview file is 1280 x 720.
struct ParamProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t sound = 0;

  ParamProject() {
    project.MutableMedia(avMediaId)->width = 1280;
    project.MutableMedia(avMediaId)->height = 720;
    b = Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 500);
    Modify(b, [](Clip& clip) {
      clip.opacity.opacity.SetKeyValue(0, 20.0, Interpolation::Hold);
      clip.opacity.opacity.SetKeyValue(Frames(50), 80.0, Interpolation::Linear);
      clip.motion.scale.SetKeyValue(Frames(10), 150.0, Interpolation::Linear);
      clip.motion.positionX.SetKeyValue(Frames(10), 300.0, Interpolation::Linear);
    });
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
  }

  const Clip& Of(std::uint64_t id) const { return *FindClip(id); }
  std::vector<std::tuple<std::int64_t, double, Interpolation>> Keys(const Curve& curve) const {
    std::vector<std::tuple<std::int64_t, double, Interpolation>> keys;
    for (const CurveKey& key : curve.keys)
      keys.emplace_back(key.time, key.value, key.interpolation);
    return keys;
  }
};

using Keys = std::vector<std::tuple<std::int64_t, double, Interpolation>>;
constexpr auto kHold = Interpolation::Hold;
constexpr auto kLinear = Interpolation::Linear;

const EditCase<ParamProject> kSets[] = {
    {"an unkeyed opacity stays a constant whatever the time",
     [](auto& d) {
       return SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, 50.0, Frames(30));
     },
     Applies{[](const auto& d) {
               const Curve& c = d.Of(d.clipId).opacity.opacity;
               return std::pair{c.constant, c.keys.size()};
             },
             std::pair{50.0, std::size_t{0}}}},
    {"a keyed opacity gains a key at the clip's own time",
     [](auto& d) { return SetParameter(d.sequenceId, d.b, ParamId::Opacity, 60.0, Frames(120)); },
     Applies{[](const auto& d) { return d.Keys(d.Of(d.b).opacity.opacity); },
             Keys{{0, 20.0, kHold}, {Frames(20), 60.0, kLinear}, {Frames(50), 80.0, kLinear}}}},
    {"a key at the time keeps how it moves",
     [](auto& d) { return SetParameter(d.sequenceId, d.b, ParamId::Opacity, 30.0, Frames(100)); },
     Applies{[](const auto& d) { return d.Keys(d.Of(d.b).opacity.opacity); },
             Keys{{0, 30.0, kHold}, {Frames(50), 80.0, kLinear}}}},
    {"the value it has",
     [](auto& d) { return SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, 100.0, 0); },
     ChangesNothing{}},
    {"a geometry write first centres the pivot on the clip's picture",
     [](auto& d) {
       // A clip of the 1280 x 720 file, placed as the sequence frame centres it.
       d.Modify(d.clipId, [&d](Clip& clip) {
         clip.sourceId = d.avMediaId;
         clip.motion.Reset(1920, 1080);
       });
       return SetParameter(d.sequenceId, d.clipId, ParamId::Rotation, 15.0, 0);
     },
     Applies{[](const auto& d) {
               const Motion& m = d.Of(d.clipId).motion;
               return std::tuple{m.rotation.constant, m.anchorX.constant, m.anchorY.constant};
             },
             std::tuple{15.0, 640.0, 360.0}}},
    {"volume of a picture clip",
     [](auto& d) { return SetParameter(d.sequenceId, d.clipId, ParamId::Volume, -3.0, 0); },
     Refuses{}},
    {"opacity of a sound clip",
     [](auto& d) { return SetParameter(d.sequenceId, d.sound, ParamId::Opacity, 50.0, 0); },
     Refuses{}},
    {"a parameter number past the table",
     [](auto& d) { return SetParameter(d.sequenceId, d.clipId, static_cast<ParamId>(21), 1.0, 0); },
     Refuses{}},
    {"a value that is not a number",
     [](auto& d) { return SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, kNaN, 0); },
     Refuses{}},
    {"an infinite value",
     [](auto& d) { return SetParameter(d.sequenceId, d.sound, ParamId::Volume, -kInf, 0); },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, 50.0, 0);
     },
     Refuses{}},
    {"a scale reset to 100 drops its keys",
     [](auto& d) {
       return ResetParameter(d.sequenceId, {d.clipId, d.b}, ParamId::Scale);
     },
     Applies{
         [](const auto& d) {
           return std::pair{d.Of(d.b).motion.scale.constant, d.Of(d.b).motion.scale.keys.size()};
         },
         std::pair{100.0, std::size_t{0}}}},
    {"a position reset centres it and takes the path along",
     [](auto& d) { return ResetParameter(d.sequenceId, {d.b}, ParamId::PositionX); },
     Applies{[](const auto& d) {
               const Motion& m = d.Of(d.b).motion;
               return std::tuple{m.positionX.constant, m.positionX.keys.size(),
                                 m.positionSpatial.size()};
             },
             std::tuple{960.0, std::size_t{0}, std::size_t{0}}}},
    {"a reset where every clip has the default",
     [](auto& d) { return ResetParameter(d.sequenceId, {d.clipId}, ParamId::Scale); },
     ChangesNothing{}},
    {"a volume reset",
     [](auto& d) { return ResetParameter(d.sequenceId, {d.sound}, ParamId::Volume); }, Refuses{}},
    {"one UV value on a keyed curve leaves the others alone",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& clip) {
         clip.motion.uv.tileU.SetKeyValue(0, 1.0, Interpolation::Linear);
       });
       UvTransformEdit edit;
       edit.tileU = 3.0;
       return SetUvTransform(d.sequenceId, {d.clipId}, edit, Frames(10));
     },
     Applies{[](const auto& d) {
               const UvTransform& uv = d.Of(d.clipId).motion.uv;
               return std::tuple{d.Keys(uv.tileU), uv.tileV.constant, uv.enabled};
             },
             std::tuple{Keys{{0, 1.0, kLinear}, {Frames(10), 3.0, kLinear}}, 1.0, false}}},
    {"UV switches and numbers together",
     [](auto& d) {
       UvTransformEdit edit;
       edit.enabled = true;
       edit.wrap = EdgeMode::Mirror;
       edit.rotation = 45.0;
       return SetUvTransform(d.sequenceId, {d.clipId, d.sound}, edit, 0);
     },
     Applies{[](const auto& d) {
               const UvTransform& uv = d.Of(d.clipId).motion.uv;
               return std::tuple{uv.enabled, uv.wrap, uv.rotation.constant};
             },
             std::tuple{true, EdgeMode::Mirror, 45.0}}},
    {"UV values every clip has",
     [](auto& d) {
       UvTransformEdit edit;
       edit.tileV = 1.0;
       return SetUvTransform(d.sequenceId, {d.clipId}, edit, 0);
     },
     ChangesNothing{}},
    {"a UV value that is not a number",
     [](auto& d) {
       UvTransformEdit edit;
       edit.offsetU = kNaN;
       return SetUvTransform(d.sequenceId, {d.clipId}, edit, 0);
     },
     Refuses{}},
};

TEST(ClipParametersTest, Commands) {
  CheckEdits(kSets);
}

TEST(ClipParametersTest, WritesOfOneValueMerge) {
  WithQuickHistory<ParamProject> d;
  d.PushApplied(SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, 90.0, 0));
  d.PushApplied(SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, 80.0, 0));
  EXPECT_EQ(d.HistoryCount(), 1u);
  EXPECT_EQ(d.history.Commands().back()->Label(), u"Set Opacity");
  d.PushApplied(SetParameter(d.sequenceId, d.clipId, ParamId::Opacity, 70.0, Frames(5)));
  d.PushApplied(SetParameter(d.sequenceId, d.clipId, ParamId::CropLeft, 10.0, Frames(5)));
  EXPECT_EQ(d.HistoryCount(), 3u) << "another time or another parameter is another step";
}

TEST(ClipParametersTest, CommandsAndLabels) {
  EXPECT_EQ(ResetParameter(1, {}, ParamId::Scale), nullptr);
  EXPECT_EQ(SetUvTransform(1, {2}, UvTransformEdit{}, 0), nullptr);
  UvTransformEdit edit;
  edit.wrap = EdgeMode::Edge;
  EXPECT_EQ(SetUvTransform(1, {}, edit, 0), nullptr);
  EXPECT_EQ(SetUvTransform(1, {2}, edit, 0)->Label(), u"Set UV Transform");
  EXPECT_EQ(SetParameter(1, 2, ParamId::Opacity, 1.0, 0)->Label(), u"Set Opacity");
  EXPECT_EQ(ResetParameter(1, {2}, ParamId::PositionX)->Label(), u"Reset Position X");
}

}  // namespace
}  // namespace rhv::project::commands
