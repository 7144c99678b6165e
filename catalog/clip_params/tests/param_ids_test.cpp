#include "catalog/clip_params/param_ids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rhv::project {
namespace {

struct Row {
  std::int32_t id;
  std::u16string_view name;
  Curve* (*curve)(Clip&);
  bool audio;
};

const Row kRows[] = {
    {0, u"Position X", [](Clip& c) { return &c.motion.positionX; }, false},
    {1, u"Position Y", [](Clip& c) { return &c.motion.positionY; }, false},
    {2, u"Scale", [](Clip& c) { return &c.motion.scale; }, false},
    {3, u"Scale X", [](Clip& c) { return &c.motion.scaleWidth; }, false},
    {4, u"Rotation", [](Clip& c) { return &c.motion.rotation; }, false},
    {5, u"Pivot X", [](Clip& c) { return &c.motion.anchorX; }, false},
    {6, u"Pivot Y", [](Clip& c) { return &c.motion.anchorY; }, false},
    {7, u"Offset U", [](Clip& c) { return &c.motion.uv.offsetU; }, false},
    {8, u"Offset V", [](Clip& c) { return &c.motion.uv.offsetV; }, false},
    {9, u"Velocity U", [](Clip& c) { return &c.motion.uv.velocityU; }, false},
    {10, u"Velocity V", [](Clip& c) { return &c.motion.uv.velocityV; }, false},
    {11, u"Tile U", [](Clip& c) { return &c.motion.uv.tileU; }, false},
    {12, u"Tile V", [](Clip& c) { return &c.motion.uv.tileV; }, false},
    {13, u"UV Rotation", [](Clip& c) { return &c.motion.uv.rotation; }, false},
    {14, u"Opacity", [](Clip& c) { return &c.opacity.opacity; }, false},
    {15, u"Crop Left", [](Clip& c) { return &c.crop.left; }, false},
    {16, u"Crop Top", [](Clip& c) { return &c.crop.top; }, false},
    {17, u"Crop Right", [](Clip& c) { return &c.crop.right; }, false},
    {18, u"Crop Bottom", [](Clip& c) { return &c.crop.bottom; }, false},
    {19, u"Volume", [](Clip& c) { return &c.audio.gainDb; }, true},
    {20, u"Pan", [](Clip& c) { return &c.audio.pan; }, true},
};

TEST(ParamIdsTest, TableHasOneRowPerIdWithUniqueNames) {
  ASSERT_EQ(std::size(kRows), static_cast<std::size_t>(kParamIdCount));
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    EXPECT_EQ(kRows[i].id, static_cast<std::int32_t>(i));
    EXPECT_EQ(ParamIdName(static_cast<ParamId>(kRows[i].id)), kRows[i].name);
    EXPECT_TRUE(names.insert(kRows[i].name).second);
  }
}

TEST(ParamIdsTest, OtherValuesAreNamedParameter) {
  for (std::int32_t value : {21, -1, 1000}) {
    EXPECT_EQ(ParamIdName(static_cast<ParamId>(value)), u"Parameter");
  }
}

TEST(ParamIdsTest, EachIdFindsItsCurveOnTheMatchingKindOnly) {
  for (const Row& row : kRows) {
    const auto id = static_cast<ParamId>(row.id);
    Clip video;
    video.kind = ClipKind::Video;
    Clip audio;
    audio.kind = ClipKind::Audio;
    Clip& owner = row.audio ? audio : video;
    Clip& other = row.audio ? video : audio;
    EXPECT_EQ(FindParamCurve(owner, id), row.curve(owner)) << row.id;
    EXPECT_EQ(FindParamCurve(other, id), nullptr) << row.id;
    const Clip& constOwner = owner;
    EXPECT_EQ(FindParamCurve(constOwner, id), row.curve(owner)) << row.id;
    EXPECT_EQ(IsAudioParamId(id), row.audio);
  }
}

TEST(ParamIdsTest, WorkedCases) {
  Clip video;
  Clip audio;
  audio.kind = ClipKind::Audio;
  EXPECT_EQ(FindParamCurve(video, ParamId::Volume), nullptr);
  EXPECT_EQ(FindParamCurve(audio, ParamId::PositionX), nullptr);
  EXPECT_EQ(FindParamCurve(audio, ParamId::Pan), &audio.audio.pan);
  Clip title;
  title.kind = ClipKind::Title;
  EXPECT_EQ(FindParamCurve(title, ParamId::Opacity), &title.opacity.opacity);
}

TEST(ParamIdsTest, OutOfRangeIdsFindNothing) {
  Clip clip;
  for (std::int32_t value : {-1, 21, 2147483647}) {
    EXPECT_EQ(FindParamCurve(clip, static_cast<ParamId>(value)), nullptr);
  }
}

}  // namespace
}  // namespace rhv::project
