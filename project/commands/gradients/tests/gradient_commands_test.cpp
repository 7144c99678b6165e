#include "project/commands/gradients/gradient_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

#include "catalog/gradients/ready_made_gradients.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using crl::color::GradientStopInterpolation;
using testing::Applies;
using testing::BareEffect;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

constexpr auto kLinear = GradientStopInterpolation::Linear;
constexpr auto kSmooth = GradientStopInterpolation::Smooth;
constexpr auto kHold = GradientStopInterpolation::Hold;

// A stop of plain values with the blend towards the next one chosen.
GradientColorStop ColorStop(std::uint64_t id, double offset, double r, double g, double b,
                            GradientStopInterpolation interpolation) {
  GradientColorStop stop = MakeGradientColorStop(id, offset, r, g, b);
  stop.interpolation = interpolation;
  return stop;
}

// Red held to 50, then blue blending linearly into green; one opacity stop at 80 percent.
Gradient ThreeColors() {
  Gradient gradient;
  gradient.space = GradientColorSpace::Srgb;
  gradient.colorStops = {ColorStop(1, 0, 1, 0, 0, kHold), ColorStop(2, 50, 0, 0, 1, kLinear),
                         ColorStop(3, 100, 0, 1, 0, kLinear)};
  gradient.opacityStops = {MakeGradientOpacityStop(4, 0, 80)};
  return gradient;
}

EffectParam GradientParam(std::u16string name) {
  EffectParam param;
  param.name = std::move(name);
  param.kind = EffectParamKind::Gradient;
  param.gradient = ThreeColors();
  return param;
}

// A backdrop on V2 over frames 10 to 60 whose own list holds "Amount" (a number) and "Colors";
// the video clip on V1 carries effect 500 with a gradient "Fill".
struct GradientProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t backdrop = 0;

  GradientProject() {
    v2 = AddTrack(TrackKind::Video);
    backdrop = Place(v2, ClipKind::Backdrop, 10, 50);
    Modify(backdrop, [](Clip& clip) {
      clip.sourceId = 0;
      EffectParam amount;
      amount.name = u"Amount";
      clip.backdrop.params = {amount, GradientParam(u"Colors")};
    });
    Modify(clipId, [](Clip& clip) {
      Effect effect = BareEffect(0, 500);
      effect.params = {GradientParam(u"Fill")};
      clip.effects = {effect};
    });
  }

  GradientTarget Colors() const { return {sequenceId, backdrop, 0, true, u"Colors"}; }
  GradientTarget Fill() const { return {sequenceId, clipId, 500, false, u"Fill"}; }
  const Gradient& ColorsGradient() const { return FindClip(backdrop)->backdrop.params[1].gradient; }
};

double Rounded(double value) {
  return std::round(value * 1e6) / 1e6;
}

using ColorRow =
    std::tuple<std::uint64_t, double, GradientStopInterpolation, double, double, double>;
using OpacityRow = std::tuple<std::uint64_t, double, GradientStopInterpolation, double>;

std::vector<ColorRow> ColorLane(const Gradient& gradient) {
  std::vector<ColorRow> rows;
  for (const GradientColorStop& s : gradient.colorStops) {
    rows.emplace_back(s.id, s.offset.constant, s.interpolation, Rounded(s.red.constant),
                      Rounded(s.green.constant), Rounded(s.blue.constant));
  }
  return rows;
}

std::vector<OpacityRow> OpacityLane(const Gradient& gradient) {
  std::vector<OpacityRow> rows;
  for (const GradientOpacityStop& s : gradient.opacityStops)
    rows.emplace_back(s.id, s.offset.constant, s.interpolation, Rounded(s.alpha.constant));
  return rows;
}

const std::vector<ColorRow> kThreeColors = {{1, 0.0, kHold, 1.0, 0.0, 0.0},
                                            {2, 50.0, kLinear, 0.0, 0.0, 1.0},
                                            {3, 100.0, kLinear, 0.0, 1.0, 0.0}};

std::vector<ColorRow> WithColor(ColorRow row) {
  std::vector<ColorRow> rows = kThreeColors;
  rows.push_back(row);
  return rows;
}

const auto kColors = [](const auto& d) { return ColorLane(d.ColorsGradient()); };
const auto kOpacities = [](const auto& d) { return OpacityLane(d.ColorsGradient()); };
const std::int64_t kAtClipStart = Frames(10);

const EditCase<GradientProject> kCases[] = {
    {"a stop inside a held span holds the held colour",
     [](auto& d) { return AddGradientStop(d.Colors(), GradientLane::Color, 9, 25, kAtClipStart); },
     Applies{kColors, WithColor({9, 25.0, kHold, 1.0, 0.0, 0.0})}},
    {"a stop between linear stops blends them",
     [](auto& d) { return AddGradientStop(d.Colors(), GradientLane::Color, 9, 75, kAtClipStart); },
     Applies{kColors, WithColor({9, 75.0, kLinear, 0.0, 0.5, 0.5})}},
    {"a stop past the end lands on 100",
     [](auto& d) { return AddGradientStop(d.Colors(), GradientLane::Color, 9, 150, 0); },
     Applies{kColors, WithColor({9, 100.0, kLinear, 0.0, 1.0, 0.0})}},
    {"an opacity stop before the start lands on 0 with the opacity shown there",
     [](auto& d) { return AddGradientStop(d.Colors(), GradientLane::Opacity, 9, -5, 0); },
     Applies{kOpacities,
             std::vector<OpacityRow>{{4, 0.0, kLinear, 80.0}, {9, 0.0, kLinear, 80.0}}}},
    {"a stop of an effect's gradient",
     [](auto& d) { return AddGradientStop(d.Fill(), GradientLane::Color, 9, 75, 0); },
     Applies{[](const auto& d) {
               return ColorLane(d.FindClip(d.clipId)->effects[0].params[0].gradient);
             },
             WithColor({9, 75.0, kLinear, 0.0, 0.5, 0.5})}},
    {"a stop on a full lane",
     [](auto& d) {
       d.Modify(d.backdrop, [](Clip& clip) {
         auto& stops = clip.backdrop.params[1].gradient.colorStops;
         for (std::uint64_t id = 10; stops.size() < kMaxGradientStops; ++id)
           stops.push_back(ColorStop(id, 60, 0, 0, 0, kLinear));
       });
       return AddGradientStop(d.Colors(), GradientLane::Color, 9, 75, 0);
     },
     Refuses{}},
    {"a stop with an id the other lane uses",
     [](auto& d) { return AddGradientStop(d.Colors(), GradientLane::Color, 4, 75, 0); }, Refuses{}},
    {"a stop at no number",
     [](auto& d) {
       return AddGradientStop(d.Colors(), GradientLane::Color, 9,
                              std::numeric_limits<double>::quiet_NaN(), 0);
     },
     Refuses{}},
    {"a clip parameter that is a number",
     [](auto& d) {
       return AddGradientStop({d.sequenceId, d.backdrop, 0, true, u"Amount"}, GradientLane::Color,
                              9, 75, 0);
     },
     Refuses{}},
    {"a clip parameter of a clip that is no backdrop",
     [](auto& d) {
       return AddGradientStop({d.sequenceId, d.clipId, 0, true, u"Fill"}, GradientLane::Color, 9,
                              75, 0);
     },
     Refuses{}},
    {"an effect the clip lacks",
     [](auto& d) {
       return AddGradientStop({d.sequenceId, d.clipId, 501, false, u"Fill"}, GradientLane::Color, 9,
                              75, 0);
     },
     Refuses{}},
    {"a gradient on a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return AddGradientStop(d.Colors(), GradientLane::Color, 9, 75, 0);
     },
     Refuses{}},
    {"deleting one of three colour stops",
     [](auto& d) { return RemoveGradientStop(d.Colors(), GradientLane::Color, 2); },
     Applies{kColors, std::vector{kThreeColors[0], kThreeColors[2]}}},
    {"deleting the only opacity stop",
     [](auto& d) { return RemoveGradientStop(d.Colors(), GradientLane::Opacity, 4); }, Refuses{}},
    {"deleting one of two opacity stops",
     [](auto& d) {
       d.Modify(d.backdrop, [](Clip& clip) {
         clip.backdrop.params[1].gradient.opacityStops.push_back(
             MakeGradientOpacityStop(5, 100, 10));
       });
       return RemoveGradientStop(d.Colors(), GradientLane::Opacity, 4);
     },
     Applies{kOpacities, std::vector<OpacityRow>{{5, 100.0, kLinear, 10.0}}}},
    {"deleting a stop of the other lane",
     [](auto& d) { return RemoveGradientStop(d.Colors(), GradientLane::Color, 4); }, Refuses{}},
    {"a stop made smooth",
     [](auto& d) {
       return SetGradientStopInterpolation(d.Colors(), GradientLane::Color, 2, kSmooth);
     },
     Applies{[](const auto& d) { return d.ColorsGradient().colorStops[1].interpolation; },
             kSmooth}},
    {"a stop made what it is",
     [](auto& d) {
       return SetGradientStopInterpolation(d.Colors(), GradientLane::Color, 1, kHold);
     },
     ChangesNothing{}},
    {"an unknown stop made smooth",
     [](auto& d) {
       return SetGradientStopInterpolation(d.Colors(), GradientLane::Opacity, 2, kSmooth);
     },
     Refuses{}},
    {"a radial reversed gradient",
     [](auto& d) {
       return SetGradientProperties(d.Colors(), {1, {}, {}, true, {}});
     },
     Applies{[](const auto& d) {
               const Gradient& g = d.ColorsGradient();
               return std::tuple{g.shape, g.reverse, g.dither};
             },
             std::tuple{GradientShape::Radial, true, true}}},
    {"no property", [](auto& d) { return SetGradientProperties(d.Colors(), {}); },
     ChangesNothing{}},
    {"the properties it has",
     [](auto& d) {
       return SetGradientProperties(d.Colors(), {0, 0, 0, false, true});
     },
     ChangesNothing{}},
    {"a whole gradient",
     [](auto& d) {
       Gradient two = ThreeColors();
       two.colorStops.pop_back();
       two.angle = Curve(45.0);
       return SetGradient(d.Colors(), two);
     },
     Applies{[](const auto& d) {
               return std::pair{ColorLane(d.ColorsGradient()), d.ColorsGradient().angle.constant};
             },
             std::pair{std::vector{kThreeColors[0], kThreeColors[1]}, 45.0}}},
    {"the gradient it has", [](auto& d) { return SetGradient(d.Colors(), ThreeColors()); },
     ChangesNothing{}},
};

TEST(GradientCommandsTest, Cases) {
  CheckEdits(kCases);
}

TEST(GradientCommandsTest, FactoriesRefuseWhatCanNeverApply) {
  const GradientTarget nowhere{1, 2, 0, false, u"Fill"};
  const GradientTarget fill{1, 2, 3, false, u"Fill"};
  EXPECT_EQ(AddGradientStop(nowhere, GradientLane::Color, 9, 50, 0), nullptr);
  EXPECT_EQ(SetGradientProperties(nowhere, {}), nullptr);
  EXPECT_EQ(AddGradientStop(fill, GradientLane::Color, 0, 50, 0), nullptr);
  EXPECT_EQ(RemoveGradientStop(fill, GradientLane::Color, 0), nullptr);
  EXPECT_EQ(SetGradientStopInterpolation(fill, GradientLane::Color, 0, kHold), nullptr);

  Gradient full;
  for (std::uint64_t id = 1; id <= kMaxGradientStops; ++id)
    full.colorStops.push_back(ColorStop(id, 0, 0, 0, 0, kLinear));
  EXPECT_NE(SetGradient(fill, full), nullptr) << "16 stops fit";
  Gradient over = full;
  over.colorStops.push_back(ColorStop(99, 0, 0, 0, 0, kLinear));
  EXPECT_EQ(SetGradient(fill, over), nullptr) << "17 stops do not";
  Gradient shared = ThreeColors();
  shared.opacityStops[0].id = 2;
  EXPECT_EQ(SetGradient(fill, shared), nullptr) << "an id is unique over both lanes";
  Gradient zero = ThreeColors();
  zero.colorStops[0].id = 0;
  EXPECT_EQ(SetGradient(fill, zero), nullptr);

  EXPECT_EQ(AddGradientStop(fill, GradientLane::Color, 9, 50, 0)->Label(), u"Add Gradient Stop");
  EXPECT_EQ(RemoveGradientStop(fill, GradientLane::Color, 9)->Label(), u"Delete Gradient Stop");
  EXPECT_EQ(SetGradient(fill, ThreeColors())->Label(), u"Apply Gradient");
  EXPECT_EQ(SetGradientProperties(fill, {})->Label(), u"Set Gradient");
  EXPECT_EQ(SetGradientStopInterpolation(fill, GradientLane::Color, 9, kHold)->Label(),
            u"Set Stop Interpolation");
}

}  // namespace
}  // namespace rhv::project::commands
