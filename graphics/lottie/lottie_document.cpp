#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_json.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {

using crl::platform::Json;
using crl::platform::JsonKind;
using rhv::project::GraphicDefinition;

namespace {

constexpr double kLottieTicksPerSecond = 254016000000.0;
// The largest tick magnitude a Lottie time may reach, kept below 2^63 with room for rounding.
constexpr double kLottieTickLimit = 9.223372036854772e18;
constexpr std::int64_t kLottieFractionLimit = 2147483647;
constexpr std::int32_t kLottieSlotDepthLimit = 128;
constexpr std::uint64_t kLottieSlotValueCost = 40;

constexpr std::string_view kSlotBudgetSentence = "Lottie slot expansion exceeds the document budget.";

// Shape item types that are reported by name, and those that are converted.
struct DocumentShapeName {
  std::string_view type;
  std::string_view feature;
};
constexpr DocumentShapeName kDocumentReportedShapes[] = {
    {"rp", "repeaters"},     {"tm", "trim paths"}, {"mm", "merge paths"},
    {"sr", "polystars"},     {"rd", "round corners"}, {"zz", "zigzag"},
    {"tw", "twist"},         {"pb", "pucker and bloat"}, {"op", "offset paths"},
};
constexpr std::string_view kDocumentConvertedShapes[] = {"gr", "tr", "rc", "el", "sh",
                                                          "fl", "st", "gf", "gs"};

void DocumentObjectFeatures(const Json& object, std::vector<std::string>* report) {
  using namespace lottie_json;
  if (IsNonEmptyString(object.Member("x")) || IsNonEmptyString(object.Member("ex"))) {
    ReportLottieFeature(report, "expressions");
  }
  if (IsNonEmptyArray(object.Member("ef"))) ReportLottieFeature(report, "layer effects");
  if (Flag(object.Member("hasMask")) || IsNonEmptyArray(object.Member("masksProperties"))) {
    ReportLottieFeature(report, "masks");
  }
  if (object.Member("tt").IntOr(0) != 0 || object.Member("td").IntOr(0) != 0) {
    ReportLottieFeature(report, "track mattes");
  }
  if (object.Contains("tm") && IsNumber(object.Member("ty")) &&
      object.Member("ty").IntOr(4) != 4) {
    ReportLottieFeature(report, "time remapping");
  }
  if (object.Member("ddd").IntOr(0) != 0) ReportLottieFeature(report, "3D layers");
  if (object.Member("ao").IntOr(0) != 0) ReportLottieFeature(report, "auto-orient");
  const Json& type = object.Member("ty");
  if (!IsString(type)) return;
  const std::string text = type.StringOr({});
  for (const DocumentShapeName& shape : kDocumentReportedShapes) {
    if (text == shape.type) {
      ReportLottieFeature(report, shape.feature);
      return;
    }
  }
  if (std::find(std::begin(kDocumentConvertedShapes), std::end(kDocumentConvertedShapes), text) ==
      std::end(kDocumentConvertedShapes)) {
    ReportLottieFeature(report, "unknown shape item: " + text.substr(0, 80));
  }
}

bool DocumentIsAnimatedProperty(const Json& object) {
  if (object.Contains("a")) return object.Member("a").IntOr(0) != 0;
  const Json& keys = object.Member("k");
  return lottie_json::IsNonEmptyArray(keys) && lottie_json::IsObject(keys.Item(0)) &&
         keys.Item(0).Contains("t");
}

bool DocumentTimeWithinTicks(double value, double inPoint, double rate) {
  const double ticks = (value - inPoint) / rate * kLottieTicksPerSecond;
  return std::isfinite(ticks) && ticks > -kLottieTickLimit && ticks < kLottieTickLimit;
}

}  // namespace

void ReportLottieFeature(std::vector<std::string>* report, std::string_view name) {
  if (report == nullptr) return;
  if (std::find(report->begin(), report->end(), name) != report->end()) return;
  report->emplace_back(name);
}

LottieShapeStyle InitialLottieShapeStyle() {
  LottieShapeStyle style;
  style.fill.kind = rhv::project::GraphicPaintKind::None;
  style.stroke.enabled = false;
  style.stroke.paint.kind = rhv::project::GraphicPaintKind::None;
  style.stroke.width = rhv::project::Curve(0.0);
  style.stroke.miterLimit = rhv::project::Curve(4.0);
  style.nonzero = true;
  return style;
}

bool LottieConverter::Fail(std::string_view message) {
  if (error != nullptr && error->empty()) *error = std::string(message);
  return false;
}

std::string LottieConverter::MakeNodeId(std::string_view base) {
  std::string id = idPrefix;
  id += base;
  id += std::to_string(nextId);
  ++nextId;
  return id;
}

std::int64_t FramesToTicks(double frames, double rate) {
  if (rate == 0.0 || !std::isfinite(rate) || !std::isfinite(frames)) return 0;
  const double ticks = frames / rate * kLottieTicksPerSecond;
  if (std::isnan(ticks)) return 0;
  const double rounded = std::trunc(ticks >= 0.0 ? ticks + 0.5 : ticks - 0.5);
  // Only reachable through callers that did not check the range first; saturating keeps the
  // conversion defined.
  if (rounded >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
  if (rounded <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(rounded);
}

std::u16string LottieNameOr(const Json& object, std::u16string_view fallback) {
  const Json& name = object.Member("nm");
  if (lottie_json::IsNonEmptyString(name)) return name.WideStringOr(std::u16string(fallback));
  return std::u16string(fallback);
}

void CollectLottieUnsupportedFeatures(const Json& value, std::vector<std::string>* report) {
  if (value.Kind() == JsonKind::kObject) {
    DocumentObjectFeatures(value, report);
    for (const auto& [key, member] : value.ObjectItems()) {
      CollectLottieUnsupportedFeatures(member, report);
    }
  } else if (value.Kind() == JsonKind::kArray) {
    for (const Json& item : value.ArrayItems()) CollectLottieUnsupportedFeatures(item, report);
  }
}

bool ExpandLottieSlots(const Json& value, const Json& slots, Json& output, std::uint64_t& budget,
                       std::int32_t depth, std::string* error) {
  auto fail = [&](std::string_view sentence) {
    if (error != nullptr) *error = std::string(sentence);
    return false;
  };
  if (depth > kLottieSlotDepthLimit || budget < kLottieSlotValueCost) {
    return fail(kSlotBudgetSentence);
  }
  budget -= kLottieSlotValueCost;
  switch (value.Kind()) {
    case JsonKind::kArray: {
      Json::Array items;
      items.reserve(value.Size());
      for (const Json& item : value.ArrayItems()) {
        Json copy;
        if (!ExpandLottieSlots(item, slots, copy, budget, depth + 1, error)) return false;
        items.push_back(std::move(copy));
      }
      output = Json(std::move(items));
      return true;
    }
    case JsonKind::kString: {
      const std::size_t length = value.StringOr({}).size();
      if (budget < length) return fail(kSlotBudgetSentence);
      budget -= length;
      output = value;
      return true;
    }
    case JsonKind::kObject:
      break;
    default:
      output = value;
      return true;
  }
  const Json* slotProperties = nullptr;
  const Json& sid = value.Member("sid");
  if (lottie_json::IsString(sid) && slots.Contains(sid.StringOr({}))) {
    const Json& property = slots.Member(sid.StringOr({})).Member("p");
    if (!lottie_json::IsObject(property)) {
      return fail("A referenced Lottie slot has no property object.");
    }
    slotProperties = &property;
  }
  Json::Object members;
  auto copyMember = [&](const std::string& key, const Json& member) {
    if (depth > kLottieSlotDepthLimit || budget < key.size()) return fail(kSlotBudgetSentence);
    budget -= key.size();
    Json copy;
    if (!ExpandLottieSlots(member, slots, copy, budget, depth + 1, error)) return false;
    members.insert_or_assign(key, std::move(copy));
    return true;
  };
  for (const auto& [key, member] : value.ObjectItems()) {
    if (depth == 0 && key == "slots") continue;
    if (slotProperties != nullptr && slotProperties->Contains(key)) continue;
    if (!copyMember(key, member)) return false;
  }
  if (slotProperties != nullptr) {
    for (const auto& [key, member] : slotProperties->ObjectItems()) {
      if (!copyMember(key, member)) return false;
    }
  }
  output = Json(std::move(members));
  return true;
}

bool LottieConverter::ValidateAnimatedTimes(const Json& value) {
  using namespace lottie_json;
  if (value.Kind() == JsonKind::kArray) {
    for (const Json& item : value.ArrayItems()) {
      if (!ValidateAnimatedTimes(item)) return false;
    }
    return true;
  }
  if (value.Kind() != JsonKind::kObject) return true;
  if (value.Contains("k") && DocumentIsAnimatedProperty(value)) {
    const Json& keys = value.Member("k");
    if (!IsNonEmptyArray(keys)) return Fail("A Lottie animated property has no keyframes.");
    double previous = -std::numeric_limits<double>::infinity();
    for (const Json& keyframe : keys.ArrayItems()) {
      const Json& time = keyframe.Member("t");
      if (!IsObject(keyframe) || !IsFiniteNumber(time) || time.DoubleOr(0.0) < previous) {
        return Fail("A Lottie animated property's keyframes must have ordered numeric times.");
      }
      previous = time.DoubleOr(0.0);
    }
  }
  for (const auto& [key, member] : value.ObjectItems()) {
    if ((key == "t" || key == "ip" || key == "op") && IsNumber(member) &&
        !DocumentTimeWithinTicks(member.DoubleOr(0.0), inPoint, frameRate)) {
      return Fail("Lottie layer timing exceeds the supported tick range.");
    }
  }
  for (const auto& [key, member] : value.ObjectItems()) {
    if (!ValidateAnimatedTimes(member)) return false;
  }
  return true;
}

std::optional<crl::Rational> LottieFrameRateFraction(double rate) {
  if (!(rate > 0.0) || !std::isfinite(rate)) return std::nullopt;
  std::int64_t p1 = 1, p2 = 0, q1 = 0, q2 = 1;
  double x = rate;
  for (int term = 0; term < 64; ++term) {
    const double a = std::floor(x);
    if (!std::isfinite(a) || a > static_cast<double>(kLottieFractionLimit)) return std::nullopt;
    const auto whole = static_cast<std::int64_t>(a);
    const std::int64_t p = whole * p1 + p2;
    const std::int64_t q = whole * q1 + q2;
    if (p > kLottieFractionLimit || q > kLottieFractionLimit) return std::nullopt;
    if (p > 0 && q > 0 &&
        std::fabs(static_cast<double>(p) / static_cast<double>(q) - rate) <= rate * 1e-12) {
      return crl::Rational{p, q};
    }
    const double remainder = x - a;
    if (remainder <= 0.0) return std::nullopt;
    x = 1.0 / remainder;
    p2 = p1;
    p1 = p;
    q2 = q1;
    q1 = q;
  }
  return std::nullopt;
}

bool BuildLottieGraphic(const Json& root, std::u16string_view name, std::string_view contentHash,
                        LottieImportResult& result) {
  using namespace lottie_json;
  auto fail = [&](std::string_view sentence) {
    result.error = std::string(sentence);
    return false;
  };
  for (std::string_view key : {"w", "h", "fr", "ip", "op"}) {
    if (key == "ip" && !root.Contains("ip")) continue;
    if (!IsNumber(root.Member(key))) {
      return fail("The Lottie composition's " + std::string(key) + " value must be numeric.");
    }
  }
  if (!IsArray(root.Member("layers"))) {
    return fail("The Lottie composition's layers member must be an array.");
  }
  CollectLottieUnsupportedFeatures(root, &result.unsupportedFeatures);

  const double fr = root.Member("fr").DoubleOr(0.0);
  const double ip = root.Member("ip").DoubleOr(0.0);
  const double op = root.Member("op").DoubleOr(0.0);
  const double w = root.Member("w").DoubleOr(0.0);
  const double h = root.Member("h").DoubleOr(0.0);
  auto validSide = [](double side) {
    return side >= 1.0 && side <= 16384.0 && std::floor(side) == side;
  };
  const double durationTicks = (op - ip) / fr * kLottieTicksPerSecond;
  if (!std::isfinite(fr) || !std::isfinite(ip) || !std::isfinite(op) || !std::isfinite(w) ||
      !std::isfinite(h) || !(fr > 0.0) || !validSide(w) || !validSide(h) || !(op > ip) ||
      !std::isfinite(durationTicks) || !(durationTicks < kLottieTickLimit)) {
    return fail("This Lottie's canvas, frame rate, or duration is invalid or exceeds supported "
                "limits.");
  }
  const std::optional<crl::Rational> fraction = LottieFrameRateFraction(fr);
  if (!fraction) return fail("The Lottie frame rate cannot be represented within supported precision.");

  GraphicDefinition definition;
  definition.id = 0;
  definition.presetId = "lottie." + std::string(contentHash.substr(0, 16));
  definition.presetVersion = 1;
  definition.sourceHash = std::string(contentHash);
  if (!name.empty()) {
    definition.name = std::u16string(name);
  } else {
    definition.name = LottieNameOr(root, u"Lottie");
  }
  definition.category = u"Lottie";
  definition.canvasWidth = static_cast<std::int32_t>(w);
  definition.canvasHeight = static_cast<std::int32_t>(h);
  definition.fit = rhv::project::GraphicFit::Fit;
  definition.fitAnchor = rhv::project::GraphicFitAnchor::Center;
  definition.defaultDuration = std::max<std::int64_t>(1, FramesToTicks(op - ip, fr));

  std::string error;
  std::uint64_t pathBudget = kLottiePathBudget;
  std::unordered_map<std::string, const Json*> assets;
  LottieConverter converter;
  converter.definition = &definition;
  converter.unsupportedFeatures = &result.unsupportedFeatures;
  converter.frameRate = fr;
  converter.inPoint = ip;
  converter.canvasWidth = w;
  converter.canvasHeight = h;
  converter.assets = &assets;
  converter.error = &error;
  converter.pathBudget = &pathBudget;

  const Json& assetList = root.Member("assets");
  if (IsArray(assetList)) {
    for (const Json& asset : assetList.ArrayItems()) {
      const Json& id = asset.Member("id");
      if (!IsNonEmptyString(id) || !assets.emplace(id.StringOr({}), &asset).second) {
        return fail("The Lottie contains missing or duplicate asset ids.");
      }
    }
  }
  for (const Json& font : root.Member("fonts").Member("list").ArrayItems()) {
    if (!IsObject(font) || !IsNonEmptyString(font.Member("fName"))) continue;
    LottieFontEntry entry{font.Member("fName").StringOr({}),
                          font.Member("fFamily").WideStringOr({}),
                          font.Member("fStyle").StringOr({})};
    converter.fontFamilies[entry.name] = entry.family;
    converter.fontStyles[entry.name] = entry.style;
    converter.fontList.push_back(std::move(entry));
  }
  if (!converter.ConvertLayers(root.Member("layers")) || converter.Failed()) {
    return fail(error);
  }
  AddLottieGraphicParameters(definition);
  definition.id = 1;
  std::string message;
  const bool valid = definition.Validate(&message);
  definition.id = 0;
  if (!valid) {
    return fail(message.empty() ? "The Lottie could not be represented as a Graphic." : message);
  }
  result.definition = std::move(definition);
  result.frameRate = *fraction;
  return true;
}

}  // namespace rhv::media
