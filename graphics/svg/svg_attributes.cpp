#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "graphics/svg/svg_colors.h"
#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

namespace {

constexpr std::size_t kMaxDeclarationPart = 511;
constexpr std::size_t kMaxClassesPerRule = 32;
constexpr std::size_t kMaxDashItemChars = 63;

bool IsSvgSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimSvgSpace(std::string_view text) {
  while (!text.empty() && IsSvgSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSvgSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string CappedId(std::string_view text, std::size_t limit = kSvgIdLength) {
  return std::string(text.substr(0, std::min(text.size(), limit)));
}

// The text after "url(" and an optional "#", up to ")" or the end.
std::string UrlReference(std::string_view value) {
  value.remove_prefix(4);
  if (value.starts_with('#')) value.remove_prefix(1);
  return CappedId(value.substr(0, value.find(')')));
}

float ClampedUnit(std::string_view text) { return std::clamp(LeadingSvgNumber(text), 0.0f, 1.0f); }

std::uint8_t LineCapCode(std::string_view value) {
  if (value == "round") return 1;
  if (value == "square") return 2;
  return 0;
}

std::uint8_t LineJoinCode(std::string_view value) {
  if (value == "round") return 1;
  if (value == "bevel") return 2;
  return 0;
}

std::uint8_t PaintOrderCode(std::string_view value) {
  struct Order {
    std::string_view text;
    std::uint8_t code;
  };
  constexpr Order kOrders[] = {
      {"fill markers stroke", 36}, {"markers fill stroke", 33}, {"markers stroke fill", 9},
      {"stroke fill markers", 18}, {"stroke markers fill", 6},
  };
  for (const Order& order : kOrders) {
    if (order.text == value) return order.code;
  }
  return 24;
}

void ApplyPaint(std::string_view value, std::uint8_t& kind, std::uint32_t& color,
                std::string& gradientId) {
  if (value == "none") {
    kind = 0;
  } else if (value.starts_with("url(")) {
    kind = 2;
    gradientId = UrlReference(value);
  } else {
    kind = 1;
    color = ParseSvgColor(value);
  }
}

}  // namespace

bool SvgParser::ApplyPresentationAttribute(std::string_view name, std::string_view value,
                                           bool fromCssRule) {
  SvgAttributeState& state = Top();
  if (name == "style") {
    ApplyStyleDeclarations(value, fromCssRule);
  } else if (name == "display") {
    if (value == "none") state.visible = 0;
  } else if (name == "fill") {
    ApplyPaint(value, state.fillKind, state.fillColor, state.fillGradientId);
  } else if (name == "stroke") {
    ApplyPaint(value, state.strokeKind, state.strokeColor, state.strokeGradientId);
  } else if (name == "opacity") {
    state.opacity = ClampedUnit(value);
  } else if (name == "fill-opacity") {
    state.fillOpacity = ClampedUnit(value);
  } else if (name == "stroke-opacity") {
    state.strokeOpacity = ClampedUnit(value);
  } else if (name == "stop-opacity") {
    state.stopOpacity = ClampedUnit(value);
  } else if (name == "stroke-width") {
    state.strokeWidth = LengthDiagonal(value);
  } else if (name == "stroke-dashoffset") {
    state.strokeDashOffset = LengthDiagonal(value);
  } else if (name == "font-size") {
    state.fontSize = LengthDiagonal(value);
  } else if (name == "stroke-dasharray") {
    ReadDashList(value);
  } else if (name == "stroke-linecap") {
    state.lineCap = LineCapCode(value);
  } else if (name == "stroke-linejoin") {
    state.lineJoin = LineJoinCode(value);
  } else if (name == "stroke-miterlimit") {
    state.miterLimit = std::max(LeadingSvgNumber(value), 0.0f);
  } else if (name == "fill-rule") {
    state.fillRule = value == "evenodd" ? 1 : 0;
  } else if (name == "transform") {
    PremultiplySvgTransform(state.transform, ParseSvgTransformList(value));
  } else if (name == "stop-color") {
    state.stopColor = ParseSvgColor(value);
  } else if (name == "offset") {
    state.stopOffset = ToPixels(LeadingSvgLength(value), 0.0f, 1.0f);
  } else if (name == "paint-order") {
    state.paintOrder = PaintOrderCode(value);
  } else if (name == "id") {
    state.id = CappedId(value);
  } else if (name == "class") {
    // Rule text never applies further rules, so rules cannot reach themselves again.
    if (!fromCssRule) ApplyClassRules(value);
  } else {
    return false;
  }
  return true;
}

void SvgParser::ApplyStyleDeclarations(std::string_view text, bool fromCssRule) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find(';'), text.size());
    const std::string_view piece = TrimSvgSpace(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    const std::size_t colon = piece.find(':');
    std::string_view name = TrimSvgSpace(piece.substr(0, std::min(colon, piece.size())));
    std::string_view value;
    if (colon != std::string_view::npos) {
      value = piece.substr(colon);
      while (!value.empty() && (value.front() == ':' || IsSvgSpace(value.front()))) {
        value.remove_prefix(1);
      }
    }
    name = name.substr(0, std::min(name.size(), kMaxDeclarationPart));
    value = value.substr(0, std::min(value.size(), kMaxDeclarationPart));
    ApplyPresentationAttribute(name, value, fromCssRule);
  }
}

void SvgParser::ApplyClassRules(std::string_view classes) {
  std::size_t at = 0;
  while (at < classes.size()) {
    while (at < classes.size() && IsSvgSpace(classes[at])) ++at;
    const std::size_t start = at;
    while (at < classes.size() && !IsSvgSpace(classes[at])) ++at;
    if (at == start) break;
    const std::string_view className = classes.substr(start, at - start);
    // Newest rule first, so the rule written first in the document is applied last and wins.
    for (auto rule = rules_.rbegin(); rule != rules_.rend(); ++rule) {
      if (rule->className == className) ApplyStyleDeclarations(rule->declarations, true);
    }
  }
}

void SvgParser::ReadCssRules(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::vector<std::string_view> names;
    while (at < text.size() && text[at] != '{') {
      if (IsSvgSpace(text[at]) || text[at] == ',') {
        ++at;
        continue;
      }
      const std::size_t start = at;
      while (at < text.size() && !IsSvgSpace(text[at]) && text[at] != ',' && text[at] != '{') {
        ++at;
      }
      const std::string_view selector = text.substr(start, at - start);
      if (selector.starts_with('.') && names.size() < kMaxClassesPerRule) {
        names.push_back(selector.substr(1));
      }
    }
    if (at >= text.size()) return;
    ++at;
    const std::size_t close = std::min(text.find('}', at), text.size());
    const std::string_view declarations = text.substr(at, close - at);
    for (const std::string_view name : names) {
      rules_.push_back({std::string(name), std::string(declarations)});
    }
    at = close + 1;
  }
}

void SvgParser::ReadDashList(std::string_view value) {
  SvgAttributeState& state = Top();
  state.strokeDashCount = 0;
  if (value.starts_with('n')) return;
  std::size_t at = 0;
  std::size_t count = 0;
  while (at < value.size()) {
    while (at < value.size() && (IsSvgSpace(value[at]) || value[at] == ',')) ++at;
    const std::size_t start = at;
    while (at < value.size() && !IsSvgSpace(value[at]) && value[at] != ',') ++at;
    if (at == start) break;
    if (count >= kSvgMaxDashes) continue;
    const std::string_view item =
        value.substr(start, std::min(at - start, kMaxDashItemChars));
    state.strokeDashArray[count++] = std::fabs(LengthDiagonal(item));
  }
  float sum = 0.0f;
  for (std::size_t i = 0; i < count; ++i) sum += state.strokeDashArray[i];
  state.strokeDashCount = sum <= 1e-6f ? 0 : static_cast<std::int32_t>(count);
}

}  // namespace rhv::media
