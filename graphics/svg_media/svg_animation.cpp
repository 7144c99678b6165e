#include "graphics/svg_media/svg_animation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <utility>

#include "graphics/svg_media/svg_document_check.h"
#include "graphics/svg_media/svg_import.h"
#include "graphics/svg_media/svg_raster_worker.h"

namespace rhv::media {

namespace {

constexpr std::string_view kAnimatedAttributes[] = {
    "x",  "y",  "x1", "x2",    "y1",     "y2",      "cx",           "cy",             "r",
    "rx", "ry", "width", "height", "opacity", "fill-opacity", "stroke-opacity", "stroke-width",
    "stroke-dashoffset",
};

constexpr std::string_view kAllowedAnimationAttributes[] = {
    "attributeName", "attributeType", "from", "to",      "by",       "values",
    "begin",         "dur",           "end",  "repeatCount", "repeatDur", "fill",
    "calcMode",      "keyTimes",      "keySplines", "id",
};

constexpr std::string_view kRefusedAnimationElements[] = {"animateTransform", "animateMotion",
                                                          "animateColor", "discard"};

// 2^63, exact in double.
constexpr double kTickLimit = 9223372036854775808.0;

template <std::size_t N>
bool OneOf(const std::string_view (&list)[N], std::string_view name) {
  return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

std::string_view TrimAnimationText(std::string_view text) {
  const auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::int64_t RoundTicks(double ticks) {
  return static_cast<std::int64_t>(ticks >= 0.0 ? std::floor(ticks + 0.5) : std::ceil(ticks - 0.5));
}

// The shortest text that reads back to the same double, in plain or exponent form.
std::string ShortestNumberText(double value) {
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  (void)error;
  return std::string(buffer, end);
}

bool ParseRepeatCount(std::string_view text, double& factor) {
  text = TrimAnimationText(text);
  if (text == "indefinite") {
    factor = 1.0;
    return true;
  }
  if (text.starts_with('+')) text.remove_prefix(1);
  double value = 0.0;
  if (!ParseSvgNumber(text, value) || !TrimAnimationText(text).empty() || !(value > 0.0)) {
    return false;
  }
  factor = value;
  return true;
}

}  // namespace

struct SvgAnimation::State {
  std::string source;
  std::string error;
  pugi::xml_document document;
  std::vector<SvgAnimationTrack> tracks;
  std::int64_t end = 0;
  std::int32_t rasterWidth = 1;
  std::int32_t rasterHeight = 1;
};

SvgAnimation::SvgAnimation() : state_(std::make_unique<State>()) {}
SvgAnimation::~SvgAnimation() = default;
SvgAnimation::SvgAnimation(SvgAnimation&&) noexcept = default;
SvgAnimation& SvgAnimation::operator=(SvgAnimation&&) noexcept = default;

const std::string& SvgAnimation::Error() const { return state_->error; }
std::int64_t SvgAnimation::End() const { return state_->end; }

bool SvgAnimation::Fail(std::string sentence) {
  state_->error = std::move(sentence);
  state_->tracks.clear();
  state_->end = 0;
  return false;
}

bool SvgAnimation::OpenFile(std::u16string_view path, std::int32_t width, std::int32_t height) {
  return Open(ReadSvgFile(path), width, height);
}

bool SvgAnimation::Open(std::string text, std::int32_t width, std::int32_t height) {
  state_ = std::make_unique<State>();
  if (text.size() > kMaxSvgBytes) return Fail("This SVG is larger than 16 MB.");
  state_->source = text;
  SvgInspection inspection = InspectSvgDocument(text);
  if (inspection.picture == nullptr) return Fail(std::move(inspection.error));
  const auto intrinsic = [](float side) {
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(side)));
  };
  const std::int32_t ownWidth = intrinsic(inspection.picture->width);
  const std::int32_t ownHeight = intrinsic(inspection.picture->height);
  const auto& features = inspection.unsupportedFeatures;
  if (std::find(features.begin(), features.end(), "SVG animation (CSS)") != features.end() ||
      std::find(features.begin(), features.end(), "SVG scripts") != features.end()) {
    return Fail("SVG CSS and scripted animation evaluation is not implemented.");
  }
  std::vector<std::string> checkedFeatures;
  std::string checkError;
  if (!CheckSvgDocument(text, checkedFeatures, checkError)) return Fail(std::move(checkError));
  if (!state_->document.load_buffer(text.data(), text.size())) {
    return Fail("The SVG animation document could not be loaded.");
  }
  state_->rasterWidth = width >= 1 ? width : ownWidth;
  state_->rasterHeight = height >= 1 ? height : ownHeight;
  if (state_->rasterWidth > kMaxSvgRasterSide || state_->rasterHeight > kMaxSvgRasterSide) {
    return Fail("The SVG animation raster dimensions exceed the supported limit.");
  }
  std::vector<pugi::xml_node> stack = {state_->document.document_element()};
  while (!stack.empty()) {
    const pugi::xml_node element = stack.back();
    stack.pop_back();
    const std::string_view name = element.name();
    if (name == "animate" || name == "set") {
      if (!ParseAnimationElement(element)) return false;
    } else if (OneOf(kRefusedAnimationElements, name)) {
      return Fail("This SVG animation element is not implemented: " + std::string(name));
    }
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) children.push_back(child);
    }
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  if (state_->tracks.empty()) return Fail("The SVG contains no supported animation tracks.");
  return true;
}

bool SvgAnimation::ParseAnimationElement(const pugi::xml_node& element) {
  SvgAnimationTrack track;
  const bool isSet = std::string_view(element.name()) == "set";
  track.target = element.parent();
  const auto text = [&](const char* name) -> std::string_view {
    return element.attribute(name).value();
  };
  const auto has = [&](const char* name) { return static_cast<bool>(element.attribute(name)); };

  track.attributeName = text("attributeName");
  if (!OneOf(kAnimatedAttributes, track.attributeName)) {
    return Fail("SVG animation of this attribute is not implemented: " + track.attributeName);
  }
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    const std::string_view name = attribute.name();
    if (name == "xmlns" || name.starts_with("xmlns:")) continue;
    if (!OneOf(kAllowedAnimationAttributes, name)) {
      return Fail("SVG animation attribute is not implemented: " + std::string(name));
    }
  }
  if (has("attributeType") && text("attributeType") != "XML" && text("attributeType") != "auto") {
    return Fail("SVG CSS animation targets are not implemented.");
  }
  for (const SvgAnimationTrack& earlier : state_->tracks) {
    if (earlier.target == track.target && earlier.attributeName == track.attributeName) {
      return Fail("Composed SVG animations of the same attribute are not implemented.");
    }
  }
  const pugi::xml_attribute base = track.target.attribute(track.attributeName.c_str());
  track.hasBaseValue = static_cast<bool>(base);
  track.baseValue = base.value();

  if (has("begin") && !ParseSvgClockValue(text("begin"), track.begin)) {
    return Fail("This SVG animation begin time is not implemented.");
  }
  if (!ParseSvgClockValue(text("dur"), track.simpleDuration) || track.simpleDuration <= 0) {
    return Fail("This SVG animation requires a finite positive duration.");
  }
  double factor = 1.0;
  if (has("repeatCount") && !ParseRepeatCount(text("repeatCount"), factor)) {
    return Fail("This SVG animation repeat count is not implemented.");
  }
  const double active = static_cast<double>(track.simpleDuration) * factor;
  if (!(active < kTickLimit)) return Fail("The SVG animation duration exceeds the timeline limit.");
  track.activeDuration = RoundTicks(active);
  if (has("repeatDur") && TrimAnimationText(text("repeatDur")) != "indefinite") {
    std::int64_t repeatDuration = 0;
    if (!ParseSvgClockValue(text("repeatDur"), repeatDuration) || repeatDuration < 1) {
      return Fail("Invalid SVG repeat duration.");
    }
    track.activeDuration = has("repeatCount") ? std::min(track.activeDuration, repeatDuration)
                                              : repeatDuration;
  }
  if (has("end")) {
    std::int64_t end = 0;
    std::int64_t span = 0;
    if (!ParseSvgClockValue(text("end"), end) || end < track.begin ||
        __builtin_sub_overflow(end, track.begin, &span)) {
      return Fail("This SVG animation end time is not implemented.");
    }
    track.activeDuration = std::min(track.activeDuration, span);
  }
  std::int64_t trackEnd = 0;
  if (__builtin_add_overflow(track.begin, track.activeDuration, &trackEnd)) {
    return Fail("The SVG animation end exceeds the timeline limit.");
  }
  const std::string_view fill = TrimAnimationText(text("fill"));
  if (!fill.empty() && fill != "freeze" && fill != "remove") {
    return Fail("Invalid SVG animation fill mode.");
  }
  track.freeze = fill == "freeze";

  std::string_view mode = "discrete";
  if (!isSet) {
    mode = TrimAnimationText(text("calcMode"));
    if (mode.empty()) mode = "linear";
    if (mode != "linear" && mode != "discrete" && mode != "paced" && mode != "spline") {
      return Fail("This SVG calculation mode is not implemented.");
    }
  }
  track.discrete = mode == "discrete";

  SmilValues values;
  if (isSet) {
    if (!ParseSvgValue(values, text("to"))) return Fail("Invalid SVG set value.");
  } else if (has("values")) {
    if (!ParseSvgValueList(text("values"), values)) {
      return Fail("Invalid or mixed-unit SVG animation values.");
    }
  } else if (has("from")) {
    if (!ParseSvgValue(values, text("from"))) return Fail("Invalid SVG animation from value.");
    if (has("to")) {
      if (!ParseSvgValue(values, text("to"))) return Fail("Invalid SVG animation to value.");
    } else if (has("by")) {
      if (!ParseSvgValue(values, text("by"))) return Fail("Invalid SVG animation by value.");
      values.values[1] += values.values[0];
      if (!std::isfinite(values.values[1])) {
        return Fail("SVG animation value exceeds the numeric limit.");
      }
    } else {
      return Fail("The SVG animation has no target value.");
    }
  } else {
    return Fail("SVG underlying-value animation is not implemented.");
  }
  track.values = std::move(values.values);
  track.unit = std::move(values.unit);

  const std::size_t n = track.values.size();
  if (mode == "paced") {
    track.keyTimes.assign(1, 0.0);
    for (std::size_t i = 1; i < n; ++i) {
      track.keyTimes.push_back(track.keyTimes.back() +
                               std::fabs(track.values[i] - track.values[i - 1]));
    }
    const double total = track.keyTimes.back();
    if (!std::isfinite(total)) return Fail("SVG paced animation distance exceeds the numeric limit.");
    if (total > 0.0) {
      for (double& time : track.keyTimes) time /= total;
    }
  } else if (isSet || !has("keyTimes")) {
    const double divisor =
        static_cast<double>(std::max<std::size_t>(1, track.discrete ? n : n - 1));
    for (std::size_t j = 0; j < n; ++j) track.keyTimes.push_back(static_cast<double>(j) / divisor);
  } else if (!ParseSvgKeyTimes(text("keyTimes"), track.keyTimes) || track.keyTimes.size() != n ||
             track.keyTimes.front() != 0.0 ||
             (!track.discrete && n >= 2 && track.keyTimes.back() != 1.0)) {
    return Fail("Invalid SVG animation key times.");
  }
  if (mode == "spline" && n >= 2) {
    std::string_view splines = text("keySplines");
    std::size_t count = 0;
    bool valid = has("keySplines");
    while (valid) {
      const std::size_t cut = splines.find(';');
      valid = ++count <= kMaxSmilListEntries &&
              ParseSvgKeySpline(track.keySplines, TrimAnimationText(splines.substr(0, cut)));
      if (cut == std::string_view::npos) break;
      splines.remove_prefix(cut + 1);
    }
    if (!valid || track.keySplines.size() != n - 1) {
      return Fail("Invalid SVG animation key splines.");
    }
  }
  state_->end = std::max(state_->end, trackEnd);
  state_->tracks.push_back(std::move(track));
  return true;
}

double EaseSvgKeySpline(const SmilKeySpline& spline, double w) {
  const auto bezier = [](double s, double a, double b) {
    const double r = 1.0 - s;
    return 3.0 * r * r * s * a + 3.0 * r * s * s * b + s * s * s;
  };
  double low = 0.0, high = 1.0;
  for (int i = 0; i < 48; ++i) {
    const double middle = (low + high) / 2.0;
    if (bezier(middle, spline[0], spline[2]) < w) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return bezier((low + high) / 2.0, spline[1], spline[3]);
}

double SvgTrackValueAt(const SvgAnimationTrack& track, double p) {
  std::size_t k = 0;
  for (std::size_t i = 0; i < track.keyTimes.size(); ++i) {
    if (track.keyTimes[i] <= p) k = i;
  }
  const double a = track.values[k];
  if (track.discrete || k + 1 >= track.values.size()) return a;
  const double b = track.values[k + 1];
  const double span = track.keyTimes[k + 1] - track.keyTimes[k];
  double w = span > 0.0 ? std::clamp((p - track.keyTimes[k]) / span, 0.0, 1.0) : 1.0;
  if (!track.keySplines.empty() && w > 0.0 && w < 1.0) w = EaseSvgKeySpline(track.keySplines[k], w);
  if ((a < 0.0) != (b < 0.0) || a == 0.0 || b == 0.0) return a * (1.0 - w) + b * w;
  if (w == 1.0) return b;
  const double value = std::fma(w, b - a, a);
  return a < b ? std::min(value, b) : std::max(value, b);
}

RasterFrame SvgAnimation::SerializeAt(std::int64_t ticks) {
  RasterFrame frame;
  if (!state_->error.empty()) {
    frame.error = state_->error;
    return frame;
  }
  if (state_->tracks.empty()) {
    frame.error = "The SVG animation is not open.";
    return frame;
  }
  frame = RasterizeSvgText(DocumentAt(ticks), state_->rasterWidth, state_->rasterHeight);
  std::erase(frame.unsupportedFeatures, std::string("SVG animation (SMIL)"));
  return frame;
}

std::string SvgAnimation::DocumentAt(std::int64_t ticks) {
  if (!state_->error.empty() || state_->tracks.empty()) return {};
  for (SvgAnimationTrack& track : state_->tracks) {
    const char* name = track.attributeName.c_str();
    if (track.hasBaseValue) {
      pugi::xml_attribute attribute = track.target.attribute(name);
      if (!attribute) attribute = track.target.append_attribute(name);
      attribute.set_value(track.baseValue.c_str());
    } else {
      track.target.remove_attribute(name);
    }
    if (ticks < track.begin || track.activeDuration < 1) continue;
    double p = 0.0;
    std::int64_t elapsed = 0;
    // A time so far past the begin that the difference overflows lies past every end.
    const bool overflowed = __builtin_sub_overflow(ticks, track.begin, &elapsed);
    if (!overflowed && elapsed < track.activeDuration) {
      p = static_cast<double>(elapsed % track.simpleDuration) /
          static_cast<double>(track.simpleDuration);
    } else if (!track.freeze) {
      continue;
    } else {
      const std::int64_t remainder = track.activeDuration % track.simpleDuration;
      p = remainder != 0
              ? static_cast<double>(remainder) / static_cast<double>(track.simpleDuration)
              : 1.0;
    }
    const std::string value = ShortestNumberText(SvgTrackValueAt(track, p)) + track.unit;
    pugi::xml_attribute attribute = track.target.attribute(name);
    if (!attribute) attribute = track.target.append_attribute(name);
    attribute.set_value(value.c_str());
  }
  std::ostringstream out;
  state_->document.save(out, "", pugi::format_raw | pugi::format_no_declaration,
                        pugi::encoding_utf8);
  return std::move(out).str();
}

}  // namespace rhv::media
