#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/json/json.h"
#include "platform/time/rational.h"
#include "project/animation/curve.h"
#include "project/records/graphic_definition.h"

namespace rhv::media {

// An imported Lottie. It succeeded when `error` is empty and the definition has a preset id; the
// report lists what is not drawn, also when the import failed later.
struct LottieImportResult {
  rhv::project::GraphicDefinition definition;
  crl::Rational frameRate;
  std::vector<std::string> unsupportedFeatures;
  std::string error;
};

inline bool LottieImportSucceeded(const LottieImportResult& result) {
  return result.error.empty() && !result.definition.presetId.empty();
}

// Limits of one import.
inline constexpr std::uint64_t kLottieSlotBudget = 67108864;
inline constexpr std::uint64_t kLottiePathBudget = 67108864;
inline constexpr std::size_t kMaxLottieNodes = 20000;
inline constexpr std::size_t kMaxLottieLayers = 20000;
inline constexpr std::size_t kMaxLottiePrecompositionDepth = 32;

// Adds a name to the report once; nothing when there is no report.
void ReportLottieFeature(std::vector<std::string>* report, std::string_view name);

// The paint state handed down a shape list and into its groups.
struct LottieShapeStyle {
  rhv::project::GraphicPaint fill;
  rhv::project::GraphicStroke stroke;
  bool nonzero = true;
};

// No fill, a disabled stroke, miter limit 4, non-zero winding.
LottieShapeStyle InitialLottieShapeStyle();

// One entry of the composition's font list, in file order.
struct LottieFontEntry {
  std::string name;
  std::u16string family;
  std::string style;
};

// The context every converter of one import works in. A precomposition gets a copy with its
// own time base, id prefix, parent and chain; the definition, report, assets, error and path
// budget stay shared with the enclosing context.
class LottieConverter {
 public:
  using Json = crl::platform::Json;
  // Layer index to the id of its group node, for one layers array.
  using IndexMap = std::unordered_map<std::int32_t, std::string>;

  rhv::project::GraphicDefinition* definition = nullptr;
  std::vector<std::string>* unsupportedFeatures = nullptr;
  double frameRate = 0.0;
  double inPoint = 0.0;
  double canvasWidth = 0.0;
  double canvasHeight = 0.0;
  std::unordered_map<std::string, std::u16string> fontFamilies;
  std::unordered_map<std::string, std::string> fontStyles;
  std::vector<LottieFontEntry> fontList;
  std::int32_t nextId = 1;
  std::string idPrefix;
  std::string parentNodeId;
  const std::unordered_map<std::string, const Json*>* assets = nullptr;
  std::vector<std::string> precompositionChain;
  std::string* error = nullptr;
  std::uint64_t* pathBudget = nullptr;

  bool Failed() const { return error != nullptr && !error->empty(); }
  // Sets the error (the first one stays) and answers false.
  bool Fail(std::string_view message);
  void Report(std::string_view name) const { ReportLottieFeature(unsupportedFeatures, name); }

  bool ValidateAnimatedTimes(const Json& value);
  bool ConvertLayers(const Json& layers);
  void ConvertLayer(const Json& layer, const IndexMap& indices, std::size_t position);
  void AppendNode(rhv::project::GraphicNode node);
  void ConvertShapes(const Json& items, const std::string& parentId, LottieShapeStyle style);
  void ConvertShapeGroup(const Json& item, const std::string& parentId, LottieShapeStyle style);
  void ConvertTextLayer(const Json& layer, const std::string& groupId);
  std::string MakeNodeId(std::string_view base);

 private:
  void ConvertSolid(const Json& layer, const rhv::project::GraphicNode& group);
  void ConvertPrecomposition(const Json& layer, const rhv::project::GraphicNode& group);
};

// Document level.
bool BuildLottieGraphic(const crl::platform::Json& root, std::u16string_view name,
                        std::string_view contentHash, LottieImportResult& result);
bool ExpandLottieSlots(const crl::platform::Json& value, const crl::platform::Json& slots,
                       crl::platform::Json& output, std::uint64_t& budget, std::int32_t depth,
                       std::string* error);
void CollectLottieUnsupportedFeatures(const crl::platform::Json& value,
                                      std::vector<std::string>* report);
// Ticks of a frame count at a rate, half away from zero; 0 for a zero or non-finite rate or a
// non-finite count; saturated at the ends of the tick range.
std::int64_t FramesToTicks(double frames, double rate);
std::u16string LottieNameOr(const crl::platform::Json& object, std::u16string_view fallback);
// The rate as the first continued-fraction convergent within 1e-12 of it, or nothing.
std::optional<crl::Rational> LottieFrameRateFraction(double rate);

// Animated properties.
bool IsLottieAnimated(const crl::platform::Json& property);
void ApplyLottieEasing(rhv::project::CurveKey& key, const crl::platform::Json& keyframe,
                       const crl::platform::Json* previous, std::size_t component);
void ConvertLottieProperty(rhv::project::Curve* curve, const crl::platform::Json& property,
                           std::size_t component, double rate, double origin, double scale,
                           double offset, std::vector<std::string>* report);
void ConvertLottiePoint(rhv::project::Curve* x, rhv::project::Curve* y,
                        const crl::platform::Json& property, double rate, double origin,
                        double scaleX, double scaleY, std::vector<std::string>* report);
void ConvertLottieTransform(rhv::project::GraphicTransform& transform,
                            rhv::project::Curve* opacity, const crl::platform::Json& transformJson,
                            double rate, double origin, std::vector<std::string>* report);

// Layers and parameters.
void AddLottieGraphicParameters(rhv::project::GraphicDefinition& definition);
std::string MakeLottieParameterId(std::string_view prefix, std::int64_t number);

// Shapes, paths and paints.
bool ConvertLottieGradient(rhv::project::GraphicPaint& paint, const crl::platform::Json& item,
                           double rate, double inPoint, double width, double height,
                           std::vector<std::string>* report);
void ApplyLottieStrokeStyle(rhv::project::GraphicStroke& stroke, const crl::platform::Json& item,
                            double rate, double inPoint, std::vector<std::string>* report);
void ConvertLottiePath(rhv::project::GraphicNode& node, const crl::platform::Json& item,
                       double rate, double inPoint, std::vector<std::string>* report,
                       std::string* error, std::uint64_t* budget);
bool ReserveLottiePathStorage(std::uint64_t* budget, bool backwards,
                              const crl::platform::Json& shape, std::uint64_t keyframes,
                              std::string* error);

// Text and fonts.
const crl::platform::Json& FindLottieTextDocument(const crl::platform::Json& layer,
                                                  std::vector<std::string>* report);
void BuildLottieTextNode(LottieConverter& converter, const crl::platform::Json& layer,
                         const std::string& parentId, const crl::platform::Json& document,
                         std::optional<std::int64_t> visibleFrom,
                         std::optional<std::int64_t> visibleUntil);
const rhv::project::GraphicFontAsset* MatchLottieFont(LottieConverter& converter,
                                                      std::string_view fontName);
void ConvertLottieColor(rhv::project::GraphicColor& color, const crl::platform::Json& property,
                        double rate, double inPoint, std::vector<std::string>* report);
std::string NormalizeFontKey(std::string_view name);
std::string NormalizeFontFamilyKey(std::u16string_view family);

}  // namespace rhv::media
