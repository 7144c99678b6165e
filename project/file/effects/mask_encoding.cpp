#include "project/file/effects/mask_encoding.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/text/text_conversion.h"
#include "project/file/project_ids.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"
#include "project/records/mask_names.h"
#include "project/records/score_text.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::size_t kMaskOptionCurves = 5;
constexpr std::size_t kContourOptionCurves = 2;

Json PointObject(const MaskPoint& point) {
  Json object = Json::MakeObject();
  object.Set("id", point.id);
  object.Set("x", WriteCurve(point.x));
  object.Set("y", WriteCurve(point.y));
  object.Set("inX", WriteCurve(point.inX));
  object.Set("inY", WriteCurve(point.inY));
  object.Set("outX", WriteCurve(point.outX));
  object.Set("outY", WriteCurve(point.outY));
  return object;
}

// How much of a mask's bulk data a written mask carries.
enum class MaskDataForm {
  kFull,           // the project file
  kWithoutFrames,  // every member, but no tracked samples
  kSummary,        // no tracked samples and empty score images
};

Json TrackingObject(const MaskTracking& tracking, MaskDataForm form) {
  const bool fullData = form == MaskDataForm::kFull;
  Json object = Json::MakeObject();
  object.Set("start", tracking.start);
  object.Set("end", tracking.end);
  object.Set("identityHigh", tracking.identityHigh);
  object.Set("identityLow", tracking.identityLow);
  std::uint64_t frames = 0;
  std::uint64_t review = 0;
  Json list = Json::MakeArray();
  if (tracking.frames != nullptr) {
    frames = tracking.frames->size();
    for (const MaskTrackFrame& frame : *tracking.frames) {
      if (frame.confidence <= 0.0f) ++review;
      if (!fullData) continue;
      Json item = Json::MakeObject();
      item.Set("time", frame.time);
      item.Set("x", static_cast<double>(frame.x));
      item.Set("y", static_cast<double>(frame.y));
      item.Set("confidence", static_cast<double>(frame.confidence));
      if (!frame.scores.empty()) item.Set("scores", EncodeScoreText(frame.scores));
      list.Append(std::move(item));
    }
  }
  object.Set("frameCount", frames);
  object.Set("reviewFrames", review);
  if (form != MaskDataForm::kSummary) object.Set("frames", std::move(list));
  return object;
}

Json ContourObject(const MaskContour& contour, MaskDataForm form) {
  Json object = Json::MakeObject();
  object.Set("id", contour.id);
  object.Set("shape", std::string(MaskShapeName(contour.shape)));
  object.Set("combine", std::string(MaskCombineName(contour.combine)));
  object.Set("enabled", contour.enabled);
  object.Set("x", WriteCurve(contour.x));
  object.Set("y", WriteCurve(contour.y));
  object.Set("width", WriteCurve(contour.width));
  object.Set("height", WriteCurve(contour.height));
  object.Set("rotation", WriteCurve(contour.rotation));
  object.Set("brushSize", WriteCurve(contour.brushSize));
  object.Set("opacity", WriteCurve(contour.opacity));
  object.Set("blur", WriteCurve(contour.blur));
  object.Set("optionCurves", WriteCurveMap(contour.optionCurves));
  Json points = Json::MakeArray();
  for (const MaskPoint& point : contour.points)
    points.Append(PointObject(point));
  object.Set("points", std::move(points));
  if (contour.shape == MaskShape::Object) {
    object.Set("scores",
               form != MaskDataForm::kSummary ? EncodeScoreText(contour.scores) : std::string());
    object.Set("scoreWidth", static_cast<std::int64_t>(contour.scoreWidth));
    object.Set("scoreHeight", static_cast<std::int64_t>(contour.scoreHeight));
    object.Set("model", contour.model);
  }
  object.Set("analyzedSourceTime", contour.analyzedSourceTime);
  if (contour.tracking.has_value()) object.Set("tracking", TrackingObject(*contour.tracking, form));
  return object;
}

// Reads one mask against its fixed limits and the document's budget.
class MaskReader {
 public:
  MaskReader(MaskDataBudget& budget, std::string* message) : budget_(budget), message_(message) {}

  bool Read(const Json& value, Mask& mask);

 private:
  bool Fail(const char* text) { return FailWith(message_, text); }
  bool CountedCurve(const Json& object, const char* key, Curve& curve);
  bool CountedCurves(const Json& object,
                     std::initializer_list<std::pair<const char*, Curve*>> curves);
  bool OptionCurves(const Json& object, std::size_t limit, std::map<std::u16string, Curve>& out);
  bool ScoreImage(const Json& element, MaskContour& contour);
  bool Contour(const Json& element, MaskContour& contour);
  bool Points(const Json& element, MaskContour& contour);
  bool Tracking(const Json& value, MaskContour& contour);
  // Reads score bytes given as a score text or as an array of numbers 0..255: false for any other
  // form, a wrong size, or an element out of range (then `badElement` tells which).
  static bool ScoreBytes(const Json& value, std::size_t expected, bool allowEmptyArray,
                         std::vector<std::uint8_t>& out, bool& badElement);

  MaskDataBudget& budget_;
  std::string* message_;
  std::size_t keys_ = 0;
  std::size_t points_ = 0;
  std::size_t trackedFrames_ = 0;
  std::size_t trackedScoreBytes_ = 0;
};

bool MaskReader::CountedCurve(const Json& object, const char* key, Curve& curve) {
  if (!object.Contains(key)) return true;
  const Json& member = object.Member(key);
  const Json& keys = member.Member("keys");
  keys_ += keys.Kind() == JsonKind::kArray ? keys.Size() : 0;
  if (keys_ > kMaxMaskKeys) return Fail("A mask exceeds the 65536-key animation limit.");
  return ReadCurve(member, &curve, message_);
}

bool MaskReader::CountedCurves(const Json& object,
                               std::initializer_list<std::pair<const char*, Curve*>> curves) {
  for (const auto& [key, curve] : curves) {
    if (!CountedCurve(object, key, *curve)) return false;
  }
  return true;
}

bool MaskReader::OptionCurves(const Json& object, std::size_t limit,
                              std::map<std::u16string, Curve>& out) {
  if (!object.Contains("optionCurves")) return true;
  const Json& curves = object.Member("optionCurves");
  if (curves.Kind() != JsonKind::kObject || curves.Size() > limit)
    return Fail("Invalid mask option curves.");
  for (const auto& [name, value] : curves.ObjectItems()) {
    Curve curve;
    if (!CountedCurve(curves, name.c_str(), curve)) return false;
    out[crl::platform::WidenText(name)] = std::move(curve);
  }
  return true;
}

bool MaskReader::ScoreBytes(const Json& value, std::size_t expected, bool allowEmptyArray,
                            std::vector<std::uint8_t>& out, bool& badElement) {
  badElement = false;
  if (value.Kind() == JsonKind::kString) {
    return DecodeScoreText(value.StringOr(std::string()), expected, out);
  }
  if (value.Kind() != JsonKind::kArray) return false;
  if (allowEmptyArray && value.Size() == 0) {
    out.clear();
    return true;
  }
  if (value.Size() != expected) return false;
  std::vector<std::uint8_t> bytes;
  bytes.reserve(expected);
  for (const Json& item : value.ArrayItems()) {
    const std::int64_t score = item.IntOr(-1);
    if (score < 0 || score > 255) {
      badElement = true;
      return false;
    }
    bytes.push_back(static_cast<std::uint8_t>(score));
  }
  out = std::move(bytes);
  return true;
}

bool MaskReader::ScoreImage(const Json& element, MaskContour& contour) {
  if (!element.Contains("scores")) return true;
  const std::int64_t width = element.Member("scoreWidth").IntOr(0);
  const std::int64_t height = element.Member("scoreHeight").IntOr(0);
  if (width < 1 || width > kMaxScoreImageSide || height < 1 || height > kMaxScoreImageSide)
    return Fail("The object mask score image is invalid.");
  contour.scoreWidth = static_cast<std::int32_t>(width);
  contour.scoreHeight = static_cast<std::int32_t>(height);
  contour.model = element.Member("model").StringOr(std::string());
  contour.analyzedSourceTime = element.Member("analyzedSourceTime").IntOr(0);
  const auto expected = static_cast<std::size_t>(width * height);
  if (!budget_.Take(expected)) return FailWith(message_, budget_.ExceededMessage());
  bool badElement = false;
  if (!ScoreBytes(element.Member("scores"), expected, false, contour.scores, badElement)) {
    return Fail(badElement ? "An object mask score is invalid."
                           : "The object mask score image is invalid.");
  }
  return true;
}

bool MaskReader::Points(const Json& element, MaskContour& contour) {
  const Json& points = element.Member("points");
  if (points.Kind() == JsonKind::kNull) return true;
  if (points.Kind() != JsonKind::kArray) return Fail("Mask points must be an array.");
  points_ += points.Size();
  if (points_ > kMaxMaskPoints) return Fail("A mask exceeds the 4096-point limit.");
  contour.points.reserve(points.Size());
  for (const Json& item : points.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject) return Fail("The mask point id is invalid.");
    MaskPoint point;
    if (!ReadProjectId(item.Member("id"), "mask point", &point.id, message_)) return false;
    if (point.id == 0) return Fail("The mask point id is invalid.");
    if (!CountedCurves(item, {{"x", &point.x},
                              {"y", &point.y},
                              {"inX", &point.inX},
                              {"inY", &point.inY},
                              {"outX", &point.outX},
                              {"outY", &point.outY}}))
      return false;
    contour.points.push_back(std::move(point));
  }
  return true;
}

bool MaskReader::Tracking(const Json& value, MaskContour& contour) {
  const Json& frames = value.Member("frames");
  if (value.Kind() != JsonKind::kObject || frames.Kind() != JsonKind::kArray)
    return Fail("Tracked mask data is invalid.");
  MaskTracking tracking;
  tracking.start = value.Member("start").IntOr(0);
  tracking.end = value.Member("end").IntOr(0);
  tracking.identityHigh = value.Member("identityHigh").IntOr(0);
  tracking.identityLow = value.Member("identityLow").IntOr(0);
  auto list = std::make_shared<std::vector<MaskTrackFrame>>();
  list->reserve(std::min(frames.Size(), kMaxTrackedFrames));
  for (const Json& item : frames.ArrayItems()) {
    ++trackedFrames_;
    if (trackedFrames_ > kMaxTrackedFrames || item.Kind() != JsonKind::kObject)
      return Fail("Tracked masks exceed the sample limit.");
    MaskTrackFrame frame;
    frame.time = item.Member("time").IntOr(0);
    frame.x = static_cast<float>(item.Member("x").DoubleOr(0.0));
    frame.y = static_cast<float>(item.Member("y").DoubleOr(0.0));
    frame.confidence = static_cast<float>(item.Member("confidence").DoubleOr(0.0));
    const Json& scores = item.Member("scores");
    if (scores.Kind() != JsonKind::kNull) {
      const std::size_t expected = contour.scores.size();
      if (!budget_.Take(expected)) return FailWith(message_, budget_.ExceededMessage());
      bool badElement = false;
      if (!ScoreBytes(scores, expected, true, frame.scores, badElement))
        return Fail("Tracked mask score is invalid.");
      trackedScoreBytes_ += frame.scores.size();
      if (trackedScoreBytes_ > kMaxTrackedScoreBytes)
        return Fail("Tracked masks exceed the score budget.");
    }
    list->push_back(std::move(frame));
  }
  tracking.fingerprint = HashMaskTrackFrames(*list);
  tracking.frames = std::move(list);
  contour.tracking = std::move(tracking);
  return true;
}

bool MaskReader::Contour(const Json& element, MaskContour& contour) {
  if (!OptionCurves(element, kContourOptionCurves, contour.optionCurves) ||
      !ScoreImage(element, contour))
    return false;
  if (element.Kind() != JsonKind::kObject)
    return Fail("The mask contour id, shape, or combine mode is invalid.");
  if (!ReadProjectId(element.Member("id"), "mask contour", &contour.id, message_)) return false;
  if (contour.id == 0 ||
      !ParseMaskShape(element.Member("shape").StringOr(std::string()), contour.shape) ||
      !ParseMaskCombine(element.Member("combine").StringOr("add"), contour.combine))
    return Fail("The mask contour id, shape, or combine mode is invalid.");
  contour.enabled = element.Member("enabled").BoolOr(true);
  if (!CountedCurves(element, {{"x", &contour.x},
                               {"y", &contour.y},
                               {"width", &contour.width},
                               {"height", &contour.height},
                               {"rotation", &contour.rotation},
                               {"brushSize", &contour.brushSize},
                               {"opacity", &contour.opacity},
                               {"blur", &contour.blur}}) ||
      !Points(element, contour))
    return false;
  contour.analyzedSourceTime = element.Member("analyzedSourceTime").IntOr(0);
  const Json& tracking = element.Member("tracking");
  return tracking.Kind() == JsonKind::kNull || Tracking(tracking, contour);
}

bool MaskReader::Read(const Json& value, Mask& mask) {
  const Json& contours = value.Member("contours");
  if (value.Kind() != JsonKind::kObject || value.Member("version").IntOr(0) != 1 ||
      contours.Kind() != JsonKind::kArray || contours.Size() > kMaxMaskContours)
    return Fail("The mask version or contour list is invalid.");
  if (!ReadProjectId(value.Member("id"), "mask", &mask.id, message_)) return false;
  if (mask.id == 0) return Fail("A mask id must be positive.");
  mask.name = value.Member("name").WideStringOr(std::u16string());
  mask.enabled = value.Member("enabled").BoolOr(true);
  mask.antialias = value.Member("antialias").BoolOr(true);
  mask.invert = value.Member("invert").BoolOr(false);
  const auto falloff = static_cast<std::uint64_t>(value.Member("falloff").IntOr(0));
  const auto direction = static_cast<std::uint64_t>(value.Member("direction").IntOr(0));
  if (falloff > 3 || direction > 2)
    return Fail("The mask falloff or feather direction is invalid.");
  mask.falloff = static_cast<std::int32_t>(falloff);
  mask.direction = static_cast<std::int32_t>(direction);
  if (!OptionCurves(value, kMaskOptionCurves, mask.optionCurves) ||
      !CountedCurves(value, {{"threshold", &mask.threshold},
                             {"feather", &mask.feather},
                             {"expand", &mask.expand},
                             {"opacity", &mask.opacity}}))
    return false;
  mask.contours.reserve(contours.Size());
  for (const Json& element : contours.ArrayItems()) {
    MaskContour contour;
    if (!Contour(element, contour)) return false;
    mask.contours.push_back(std::move(contour));
  }
  return mask.Validate(message_);
}

}  // namespace

std::string MaskDataBudget::ExceededMessage() const {
  return "The masks of this project hold more than the " + std::to_string(limit_ >> 20) +
         " MiB of mask data a project can hold.";
}

bool MaskDataBudget::Take(std::uint64_t bytes) {
  if (bytes > remaining_) return false;
  remaining_ -= bytes;
  return true;
}

namespace {

Json MaskObject(const Mask& mask, MaskDataForm form) {
  Json object = Json::MakeObject();
  object.Set("version", 1);
  object.Set("id", mask.id);
  object.Set("name", Json(mask.name));
  object.Set("enabled", mask.enabled);
  object.Set("antialias", mask.antialias);
  object.Set("invert", mask.invert);
  object.Set("falloff", static_cast<std::int64_t>(mask.falloff));
  object.Set("direction", static_cast<std::int64_t>(mask.direction));
  object.Set("feather", WriteCurve(mask.feather));
  object.Set("expand", WriteCurve(mask.expand));
  object.Set("opacity", WriteCurve(mask.opacity));
  object.Set("threshold", WriteCurve(mask.threshold));
  object.Set("optionCurves", WriteCurveMap(mask.optionCurves));
  Json contours = Json::MakeArray();
  for (const MaskContour& contour : mask.contours)
    contours.Append(ContourObject(contour, form));
  object.Set("contours", std::move(contours));
  return object;
}

}  // namespace

Json WriteMask(const Mask& mask, bool fullData) {
  return MaskObject(mask, fullData ? MaskDataForm::kFull : MaskDataForm::kSummary);
}

Json MaskJsonWithTrackingFrames(const Mask& mask) {
  return MaskObject(mask, MaskDataForm::kFull);
}

Json MaskJsonWithoutTrackingFrames(const Mask& mask) {
  return MaskObject(mask, MaskDataForm::kWithoutFrames);
}

bool ReadMask(const Json& value, Mask* out, std::string* message, MaskDataBudget* budget) {
  if (out == nullptr) return FailWith(message, "The mask version or contour list is invalid.");
  MaskDataBudget own;
  Mask mask;
  if (!MaskReader(budget != nullptr ? *budget : own, message).Read(value, mask)) return false;
  *out = std::move(mask);
  return true;
}

}  // namespace rhv::project
