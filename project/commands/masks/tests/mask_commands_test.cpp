#include "project/commands/masks/mask_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::BareEffect;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithQuickHistory;

using Ids = std::vector<std::uint64_t>;

// A path mask of the id with one contour of three points, ids following the mask's.
Mask PathMask(std::uint64_t id) {
  Mask mask;
  mask.id = id;
  MaskContour contour;
  contour.id = id + 1;
  contour.shape = MaskShape::Path;
  for (std::uint64_t i = 0; i < 3; ++i) {
    MaskPoint point;
    point.id = id + 2 + i;
    contour.points.push_back(point);
  }
  mask.contours = {contour};
  return mask;
}

// V1: `clip` with masks 500 (its alpha mask, bound inverted to blur 520) and 510 (bound to
// nothing), and effects blur 520, Transform 521, Cutout 522 and Brightness Contrast 523. A1:
// `sound`. V2, locked: `locked`.
struct MaskProject : TimelineProject {
  std::uint64_t clip = 0;
  std::uint64_t sound = 0;
  std::uint64_t locked = 0;

  MaskProject() {
    clip = clipId;
    Modify(clip, [](Clip& c) {
      c.masks = {PathMask(500), PathMask(510)};
      c.alphaMaskId = 500;
      Effect blur = BareEffect(1, 520);
      blur.maskId = 500;
      blur.maskInverted = true;
      c.effects = {blur, BareEffect(0, 521), BareEffect(70, 522), BareEffect(2, 523)};
    });
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    const std::uint64_t lockedTrack = AddTrack(TrackKind::Video);
    locked = Place(lockedTrack, ClipKind::Video, 0, 100);
    SetTrack(lockedTrack, [](Track::Data& track) { track.locked = true; });
    project.AdoptId(600);
    project.SetModified(false);
  }

  const Clip& Get(std::uint64_t id) const { return *FindClip(id); }
  Ids MaskIds(std::uint64_t id) const {
    Ids ids;
    for (const Mask& mask : Get(id).masks)
      ids.push_back(mask.id);
    return ids;
  }
  // The ids of the last mask of the clip, its contours and points, in order.
  Ids LastMaskIds() const {
    const Mask& mask = Get(clip).masks.back();
    Ids ids{mask.id};
    for (const MaskContour& contour : mask.contours) {
      ids.push_back(contour.id);
      for (const MaskPoint& point : contour.points)
        ids.push_back(point.id);
    }
    return ids;
  }
  // Alpha mask, then each effect's mask and inversion.
  std::vector<std::pair<std::uint64_t, bool>> Bindings() const {
    std::vector<std::pair<std::uint64_t, bool>> bindings{{Get(clip).alphaMaskId, false}};
    for (const Effect& effect : Get(clip).effects)
      bindings.emplace_back(effect.maskId, effect.maskInverted);
    return bindings;
  }
};

using Bindings = std::vector<std::pair<std::uint64_t, bool>>;
const Bindings kBound{{500, false}, {500, true}, {0, false}, {0, false}, {0, false}};
const auto kBindings = [](const auto& d) { return d.Bindings(); };

const EditCase<MaskProject> kCases[] = {
    {"an added mask takes fresh ids for itself, its contours and points",
     [](auto& d) { return AddMask(d.sequenceId, d.clip, PathMask(500), false); },
     Applies{[](const auto& d) {
               return std::pair{d.LastMaskIds(), d.Get(d.clip).alphaMaskId};
             },
             std::pair{Ids{601, 602, 603, 604, 605}, std::uint64_t{500}}}},
    {"bound as alpha, the new id is bound, not the one it came with",
     [](auto& d) { return AddMask(d.sequenceId, d.clip, PathMask(510), true); },
     Applies{[](const auto& d) { return d.Get(d.clip).alphaMaskId; }, std::uint64_t{601}}},
    {"the thirty-second mask",
     [](auto& d) {
       d.Modify(d.clip, [](Clip& c) {
         for (std::uint64_t id = 1000; c.masks.size() < 31; id += 10)
           c.masks.push_back(PathMask(id));
       });
       d.project.AdoptId(2000);
       return AddMask(d.sequenceId, d.clip, PathMask(1), false);
     },
     Applies{[](const auto& d) { return d.Get(d.clip).masks.size(); }, std::size_t{32}}},
    {"a thirty-third mask",
     [](auto& d) {
       d.Modify(d.clip, [](Clip& c) {
         for (std::uint64_t id = 1000; c.masks.size() < 32; id += 10)
           c.masks.push_back(PathMask(id));
       });
       return AddMask(d.sequenceId, d.clip, PathMask(1), false);
     },
     Refuses{}},
    {"a mask on a sound clip",
     [](auto& d) { return AddMask(d.sequenceId, d.sound, PathMask(1), false); }, Refuses{}},
    {"a mask on a locked track",
     [](auto& d) { return AddMask(d.sequenceId, d.locked, PathMask(1), false); }, Refuses{}},
    {"a mask that fails its check",
     [](auto& d) {
       Mask open = PathMask(1);
       open.contours[0].points.pop_back();
       return AddMask(d.sequenceId, d.clip, open, false);
     },
     Refuses{}},
    {"bind a mask to a picture effect, inverted",
     [](auto& d) { return BindMask(d.sequenceId, d.clip, 510, 523, true); },
     Applies{kBindings,
             Bindings{{500, false}, {500, true}, {0, false}, {0, false}, {510, true}}}},
    {"unbinding an effect never leaves it inverted",
     [](auto& d) { return BindMask(d.sequenceId, d.clip, 0, 520, true); },
     Applies{kBindings, Bindings{{500, false}, {0, false}, {0, false}, {0, false}, {0, false}}}},
    {"the binding it has", [](auto& d) { return BindMask(d.sequenceId, d.clip, 500, 520, true); },
     ChangesNothing{}},
    {"bind to the Transform", [](auto& d) { return BindMask(d.sequenceId, d.clip, 510, 521, false); },
     Refuses{}},
    {"bind to the Cutout", [](auto& d) { return BindMask(d.sequenceId, d.clip, 510, 522, false); },
     Refuses{}},
    {"bind to a Step Rate, which picks frames rather than pixels",
     [](auto& d) {
       d.Modify(d.clip, [](Clip& c) { c.effects.insert(c.effects.begin(), BareEffect(10, 524)); });
       return BindMask(d.sequenceId, d.clip, 510, 524, false);
     },
     Refuses{}},
    {"bind to a Border, which draws outside the picture's pixels",
     [](auto& d) {
       d.Modify(d.clip, [](Clip& c) { c.effects.push_back(BareEffect(41, 524)); });
       return BindMask(d.sequenceId, d.clip, 510, 524, false);
     },
     Refuses{}},
    {"bind a mask the clip lacks", [](auto& d) { return BindMask(d.sequenceId, d.clip, 9, 523, false); },
     Refuses{}},
    {"an inverted alpha mask", [](auto& d) { return BindMask(d.sequenceId, d.clip, 510, 0, true); },
     Refuses{}},
    {"mask 0 clears the alpha mask",
     [](auto& d) { return BindMask(d.sequenceId, d.clip, 0, 0, false); },
     Applies{kBindings, Bindings{{0, false}, {500, true}, {0, false}, {0, false}, {0, false}}}},
    {"the alpha mask it has", [](auto& d) { return BindMask(d.sequenceId, d.clip, 500, 0, false); },
     ChangesNothing{}},
    {"removing the alpha mask clears every binding to it",
     [](auto& d) { return RemoveMask(d.sequenceId, d.clip, 500); },
     Applies{[](const auto& d) { return std::pair{d.MaskIds(d.clip), d.Bindings()}; },
             std::pair{Ids{510}, Bindings{{0, false}, {0, false}, {0, false}, {0, false},
                                          {0, false}}}}},
    {"removing a mask the clip lacks", [](auto& d) { return RemoveMask(d.sequenceId, d.clip, 9); },
     Refuses{}},
    {"an added contour gets fresh ids; the ones the mask had keep theirs",
     [](auto& d) {
       Mask updated = PathMask(510);
       MaskContour added = updated.contours[0];
       added.id = 9000;
       for (MaskPoint& point : added.points)
         point.id += 9000;
       updated.contours.push_back(added);
       updated.contours[0].points[0].x = Curve(0.25);
       return UpdateMask(d.sequenceId, d.clip, updated);
     },
     Applies{[](const auto& d) { return d.LastMaskIds(); },
             Ids{510, 511, 512, 513, 514, 601, 602, 603, 604}}},
    {"the mask as it is",
     [](auto& d) { return UpdateMask(d.sequenceId, d.clip, PathMask(510)); }, ChangesNothing{}},
    {"a mask the clip lacks",
     [](auto& d) { return UpdateMask(d.sequenceId, d.clip, PathMask(700)); }, Refuses{}},
    {"a contour value's curve",
     [](auto& d) {
       Curve width;
       width.SetKeyValue(0, 0.2, Interpolation::Linear);
       return SetMaskCurve(d.sequenceId, d.clip, 510, u"Contour 511/Width", width);
     },
     Applies{[](const auto& d) { return d.Get(d.clip).masks[1].contours[0].width.keys.size(); },
             std::size_t{1}}},
    {"a switch made animatable with hold keys",
     [](auto& d) {
       Curve off;
       off.SetKeyValue(0, 1, Interpolation::Hold);
       off.SetKeyValue(25, 0, Interpolation::Hold);
       return SetMaskCurve(d.sequenceId, d.clip, 510, u"Invert", off);
     },
     Applies{[](const auto& d) { return d.Get(d.clip).masks[1].optionCurves.size(); },
             std::size_t{1}}},
    {"a switch animated with linear keys fails the mask's check",
     [](auto& d) {
       Curve off;
       off.SetKeyValue(0, 1, Interpolation::Linear);
       return SetMaskCurve(d.sequenceId, d.clip, 510, u"Invert", off);
     },
     Refuses{}},
    {"a switch set to the value it has",
     [](auto& d) { return SetMaskCurve(d.sequenceId, d.clip, 510, u"Invert", Curve(0)); },
     ChangesNothing{}},
    {"a name that is no mask value",
     [](auto& d) { return SetMaskCurve(d.sequenceId, d.clip, 510, u"Contour 512/Width", Curve(1)); },
     Refuses{}},
};

TEST(MaskCommandsTest, Cases) {
  CheckEdits(kCases);
}

TEST(MaskCommandsTest, LabelsAndEmptyCommands) {
  EXPECT_EQ(AddMask(1, 2, PathMask(3), false)->Label(), u"Add Mask");
  EXPECT_EQ(BindMask(1, 2, 3, 0, false)->Label(), u"Bind Mask");
  EXPECT_EQ(RemoveMask(1, 2, 3)->Label(), u"Remove Mask");
  EXPECT_EQ(UpdateMask(1, 2, PathMask(3))->Label(), u"Edit Mask");
  EXPECT_EQ(SetMaskCurve(1, 2, 3, u"Feather", Curve())->Label(), u"Edit Mask Feather");
  Mask invalid = PathMask(3);
  invalid.contours.clear();
  EXPECT_EQ(UpdateMask(1, 2, invalid), nullptr);
}

TEST(MaskCommandsTest, CurveDragsOfOneValueFoldIntoOneStep) {
  WithQuickHistory<MaskProject> d;
  d.PushApplied(SetMaskCurve(d.sequenceId, d.clip, 510, u"Feather", Curve(1)));
  d.PushApplied(SetMaskCurve(d.sequenceId, d.clip, 510, u"Feather", Curve(2)));
  EXPECT_EQ(d.HistoryCount(), 1u);
  d.PushApplied(SetMaskCurve(d.sequenceId, d.clip, 510, u"Expand", Curve(3)));
  d.PushApplied(SetMaskCurve(d.sequenceId, d.clip, 500, u"Expand", Curve(3)));
  // Sequence mask edits never fold, not even into one of their own kind.
  d.PushApplied(BindMask(d.sequenceId, d.clip, 510, 523, false));
  d.PushApplied(BindMask(d.sequenceId, d.clip, 500, 523, false));
  EXPECT_EQ(d.HistoryCount(), 5u);
  for (int i = 0; i < 4; ++i)
    ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Get(d.clip).masks[1].feather.constant, 2.0);
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Get(d.clip).masks[1].feather.constant, 0.0);
}

TEST(MaskCommandsTest, MemoryCostCountsTheMasksOfBothSnapshots) {
  MaskProject d;
  const std::uint64_t masks =
      d.Get(d.clip).masks[0].MemoryCost() + d.Get(d.clip).masks[1].MemoryCost();
  const Mask added = PathMask(1);
  auto command = AddMask(d.sequenceId, d.clip, added, false);
  const auto* edit = dynamic_cast<const MaskEdit<command_detail::SequenceEdit>*>(command.get());
  ASSERT_NE(edit, nullptr);
  ASSERT_TRUE(command->Apply(d.project));
  const std::uint64_t peak = edit->PeakMaskBytes();
  // Before: the two masks; after: those and a copy of the added one.
  EXPECT_GE(peak, 2 * masks + added.MemoryCost());
  EXPECT_GE(command->MemoryCost(), peak + added.MemoryCost());
  ASSERT_TRUE(command->Revert(d.project));
  ASSERT_TRUE(command->Apply(d.project));
  EXPECT_EQ(edit->PeakMaskBytes(), peak);
}

}  // namespace
}  // namespace rhv::project::commands
