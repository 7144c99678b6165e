#include "catalog/gradients/gradient_presets.h"

#include <array>
#include <limits>
#include <string_view>
#include <utility>

#include "catalog/gradients/gradient_json.h"
#include "catalog/gradients/ready_made_gradients.h"
#include "platform/json/json_file.h"

namespace rhv::project {
namespace {

using crl::color::GradientStopInterpolation;
using crl::platform::Json;
using crl::platform::JsonFileStatus;

enum class PresetForm : std::uint8_t { Fade, Duotone, Edge };

struct PresetRow {
  std::u16string_view name;
  PresetForm form;
  std::array<double, 3> start;  // colour stop 1
  std::array<double, 3> end;    // colour stop 2; a fade's end repeats its start
};

constexpr std::array<PresetRow, 12> kPresetRows{{
    {u"Black Fade", PresetForm::Fade, {0, 0, 0}, {0, 0, 0}},
    {u"White Fade", PresetForm::Fade, {1, 1, 1}, {1, 1, 1}},
    {u"Warm Wash", PresetForm::Fade, {1, 0.62, 0.28}, {1, 0.62, 0.28}},
    {u"Cool Wash", PresetForm::Fade, {0.32, 0.55, 0.95}, {0.32, 0.55, 0.95}},
    {u"Sky Graduated", PresetForm::Fade, {0.12, 0.34, 0.72}, {0.12, 0.34, 0.72}},
    {u"Duotone Blue Gold", PresetForm::Duotone, {0.05, 0.11, 0.32}, {0.98, 0.8, 0.35}},
    {u"Duotone Teal Orange", PresetForm::Duotone, {0.04, 0.24, 0.28}, {0.98, 0.55, 0.22}},
    {u"Duotone Sepia", PresetForm::Duotone, {0.16, 0.1, 0.06}, {0.96, 0.88, 0.72}},
    {u"Rose Edge", PresetForm::Edge, {0.98, 0.42, 0.62}, {0.8, 0.72, 0.98}},
    {u"Cool Edge", PresetForm::Edge, {0.25, 0.85, 0.96}, {0.55, 0.62, 1}},
    {u"Ember Edge", PresetForm::Edge, {1, 0.72, 0.28}, {0.92, 0.22, 0.18}},
    {u"Mono Edge", PresetForm::Edge, {0.97, 0.97, 0.98}, {0.72, 0.74, 0.8}},
}};

Gradient PresetGradient(const PresetRow& row) {
  const auto& [r1, g1, b1] = row.start;
  const auto& [r2, g2, b2] = row.end;
  switch (row.form) {
    case PresetForm::Fade:
      return MakeFadeGradient(r1, g1, b1);
    case PresetForm::Duotone:
      return MakeDuotoneGradient(r1, g1, b1, r2, g2, b2);
    case PresetForm::Edge:
      return MakeEdgeGradient(r1, g1, b1, r2, g2, b2);
  }
  return Gradient{};
}

std::vector<GradientPreset> BuildBuiltinPresets() {
  std::vector<GradientPreset> presets;
  presets.reserve(kPresetRows.size());
  for (const PresetRow& row : kPresetRows)
    presets.push_back({std::u16string(row.name), PresetGradient(row), true});
  // The one preset that is more than its row: a sky darkening towards the top of the frame.
  for (GradientPreset& preset : presets) {
    if (preset.name != u"Sky Graduated") continue;
    Gradient& sky = preset.gradient;
    sky.angle = Curve(90.0);
    sky.scale = Curve(140.0);
    sky.colorStops[0].interpolation = GradientStopInterpolation::Smooth;
    sky.opacityStops[0].alpha = Curve(85.0);
    sky.opacityStops[0].interpolation = GradientStopInterpolation::Smooth;
  }
  return presets;
}

void AddSkipped(std::int32_t& skipped) {
  if (skipped < std::numeric_limits<std::int32_t>::max()) ++skipped;
}

}  // namespace

Gradient MakeDuotoneGradient(double red1, double green1, double blue1, double red2, double green2,
                             double blue2) {
  Gradient gradient = MakeSolidGradient(red1, green1, blue1);
  GradientColorStop& end = gradient.colorStops[1];
  end.red = Curve(red2);
  end.green = Curve(green2);
  end.blue = Curve(blue2);
  return gradient;
}

Gradient MakeEdgeGradient(double red1, double green1, double blue1, double red2, double green2,
                          double blue2) {
  Gradient gradient = MakeDuotoneGradient(red1, green1, blue1, red2, green2, blue2);
  gradient.opacityStops[1].alpha = Curve(35.0);
  return gradient;
}

const std::vector<GradientPreset>& BuiltinGradientPresets() {
  static const std::vector<GradientPreset> presets = BuildBuiltinPresets();
  return presets;
}

std::int32_t AppendGradientPresets(const Json& document, std::vector<GradientPreset>& presets) {
  std::int32_t skipped = 0;
  const Json& list = document.Member("presets");
  if (list.Kind() != crl::platform::JsonKind::kArray) return skipped;
  for (const Json& item : list.ArrayItems()) {
    GradientPreset preset;
    preset.name = item.Member("name").WideStringOr(std::u16string());
    if (preset.name.empty() || !ReadGradient(item.Member("gradient"), &preset.gradient)) {
      AddSkipped(skipped);
      continue;
    }
    presets.push_back(std::move(preset));
  }
  return skipped;
}

GradientPresetLoad GradientPresetStore::Reload() {
  // Emptied before anything can fail, so a failed reload never leaves the last file's presets.
  presets.clear();
  GradientPresetLoad outcome;
  if (path.empty()) return outcome;
  Json document;
  const crl::platform::JsonFileLoad load = crl::platform::ReadJsonFile(
      path, &document, [](const Json& doc) { return doc.Member("version").IntOr(0) == 1; });
  switch (load.status) {
    case JsonFileStatus::NotFound:
      return outcome;
    case JsonFileStatus::Loaded:
      outcome.status = 1;
      break;
    case JsonFileStatus::Restored:
      outcome.status = 2;
      break;
    case JsonFileStatus::Canceled:
    case JsonFileStatus::Unreadable:
    default:
      outcome.status = 3;
      return outcome;
  }
  outcome.skipped = AppendGradientPresets(document, presets);
  return outcome;
}

}  // namespace rhv::project
