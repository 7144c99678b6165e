#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_json.h"

namespace rhv::media {

using crl::platform::Json;
using rhv::project::Curve;
using rhv::project::GraphicFontAsset;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicPaintKind;

namespace {

constexpr std::string_view kTextSuffixes[] = {"extrabold", "semibold", "demibold", "extralight",
                                              "ultralight", "regular", "medium",   "bold",
                                              "light",      "black",   "italic",   "oblique",
                                              "roman",      "book"};
constexpr std::string_view kTextPlainStyles[] = {"regular", "normal", "roman", "book"};

std::string TextStripSuffixes(std::string key) {
  for (bool removed = true; removed;) {
    removed = false;
    for (std::string_view suffix : kTextSuffixes) {
      if (key.size() > suffix.size() && key.ends_with(suffix)) {
        key.resize(key.size() - suffix.size());
        removed = true;
        break;
      }
    }
  }
  return key;
}

// Carriage returns and character 3 become line feeds; a carriage return before a line feed
// goes with it.
std::u16string TextLines(std::u16string_view text) {
  std::u16string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit == u'\r') {
      if (i + 1 < text.size() && text[i + 1] == u'\n') continue;
      lines.push_back(u'\n');
    } else if (unit == 3) {
      lines.push_back(u'\n');
    } else {
      lines.push_back(unit);
    }
  }
  return lines;
}

// The colour of a keyframed value carries alpha when its first keyframe's value has four
// numbers.
bool TextColorHasAlpha(const Json& property) {
  const Json& value = lottie_json::ValuePart(property);
  if (!IsLottieAnimated(property)) return lottie_json::IsArray(value) && value.Size() >= 4;
  for (const Json& keyframe : value.ArrayItems()) {
    const Json& start = keyframe.Member("s");
    if (lottie_json::IsArray(start)) return start.Size() >= 4;
  }
  return false;
}

}  // namespace

std::string NormalizeFontKey(std::string_view name) {
  std::string key;
  for (char c : name) {
    if (c >= 'A' && c <= 'Z') {
      key.push_back(static_cast<char>(c - 'A' + 'a'));
    } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      key.push_back(c);
    }
  }
  return key;
}

std::string NormalizeFontFamilyKey(std::u16string_view family) {
  std::string key;
  for (char16_t c : family) {
    if (c >= u'A' && c <= u'Z') {
      key.push_back(static_cast<char>(c - u'A' + 'a'));
    } else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
      key.push_back(static_cast<char>(c));
    }
  }
  return key;
}

void ConvertLottieColor(rhv::project::GraphicColor& color, const Json& property, double rate,
                        double inPoint, std::vector<std::string>* report) {
  ConvertLottieProperty(&color.red, property, 0, rate, inPoint, 1.0, 0.0, report);
  ConvertLottieProperty(&color.green, property, 1, rate, inPoint, 1.0, 0.0, report);
  ConvertLottieProperty(&color.blue, property, 2, rate, inPoint, 1.0, 0.0, report);
  if (TextColorHasAlpha(property)) {
    ConvertLottieProperty(&color.alpha, property, 3, rate, inPoint, 1.0, 0.0, report);
  } else {
    color.alpha = Curve(1.0);
  }
}

const GraphicFontAsset* MatchLottieFont(LottieConverter& converter, std::string_view fontName) {
  const std::string name(fontName);
  std::u16string family;
  std::string style;
  if (const auto found = converter.fontFamilies.find(name); found != converter.fontFamilies.end()) {
    family = found->second;
  }
  if (const auto found = converter.fontStyles.find(name); found != converter.fontStyles.end()) {
    style = found->second;
  }
  const std::string key = NormalizeFontKey(fontName);
  if (family.empty()) {
    for (const LottieFontEntry& entry : converter.fontList) {
      if (NormalizeFontKey(entry.name) == key) {
        family = entry.family;
        if (!entry.style.empty()) style = entry.style;
        break;
      }
    }
  }
  const std::string familyKey = NormalizeFontFamilyKey(family);
  const std::string stripped = TextStripSuffixes(key);
  const std::vector<GraphicFontAsset>& catalog = rhv::project::ImportGraphicFonts();
  const GraphicFontAsset* match = nullptr;
  for (const GraphicFontAsset& record : catalog) {
    const std::string idKey = NormalizeFontKey(record.id);
    const std::string nameKey = NormalizeFontFamilyKey(record.family);
    if ((!familyKey.empty() && familyKey == nameKey) || idKey == key || nameKey == key ||
        idKey == stripped || nameKey == stripped) {
      match = &record;
      break;
    }
  }
  if (!style.empty()) {
    const std::string styleKey = NormalizeFontKey(style);
    if (std::find(std::begin(kTextPlainStyles), std::end(kTextPlainStyles), styleKey) ==
        std::end(kTextPlainStyles)) {
      converter.Report("font weight and style");
    }
  }
  if (match == nullptr) {
    match = rhv::project::FindGraphicFont("inter");
    if (match == nullptr && !catalog.empty()) match = &catalog.front();
    if (match != nullptr) converter.Report("font substitutions");
  }
  if (match != nullptr && converter.definition->FindFontAsset(match->id) == nullptr) {
    converter.definition->fonts.push_back(*match);
  }
  return match;
}

const Json& FindLottieTextDocument(const Json& layer, std::vector<std::string>* report) {
  const Json& text = layer.Member("t");
  if (lottie_json::IsNonEmptyArray(text.Member("a"))) ReportLottieFeature(report, "text animators");
  const Json& path = text.Member("p");
  if (lottie_json::IsObject(path) && path.Size() > 0) ReportLottieFeature(report, "text paths");
  if (!lottie_json::IsObject(text) || !text.Contains("d")) return Json::NullValue();
  const Json& document = lottie_json::ValuePart(text.Member("d"));
  if (!lottie_json::IsArray(document)) return document;
  if (document.Size() == 0) return Json::NullValue();
  const Json& first = document.Item(0);
  if (lottie_json::IsObject(first) && first.Contains("s")) return first.Member("s");
  return first;
}

void BuildLottieTextNode(LottieConverter& converter, const Json& layer, const std::string& parentId,
                         const Json& document, std::optional<std::int64_t> visibleFrom,
                         std::optional<std::int64_t> visibleUntil) {
  if (!lottie_json::IsObject(document)) {
    converter.Report("text layers");
    return;
  }
  const GraphicFontAsset* font = MatchLottieFont(converter, document.Member("f").StringOr({}));
  if (font == nullptr) {
    converter.Report("text layers");
    return;
  }
  GraphicNode node;
  node.id = converter.MakeNodeId("text");
  node.parentId = parentId;
  node.kind = GraphicNodeKind::Text;
  node.name = LottieNameOr(layer, u"Text");
  node.visibleFrom = visibleFrom;
  node.visibleUntil = visibleUntil;
  if (converter.frameRate < 0.0) {
    std::swap(node.visibleFrom, node.visibleUntil);
    for (std::optional<std::int64_t>* value : {&node.visibleFrom, &node.visibleUntil}) {
      if (*value && **value < std::numeric_limits<std::int64_t>::max()) ++**value;
    }
  }
  node.text = TextLines(document.Member("t").WideStringOr({}));
  node.fontAssetId = font->id;
  const double size = std::max(1.0, document.Member("s").DoubleOr(96.0));
  node.size = Curve(size);
  node.tracking = Curve(document.Member("tr").DoubleOr(0.0) * size / 1000.0);
  const double lineHeight = document.Member("lh").DoubleOr(size);
  node.lineHeight = Curve(lineHeight > 0.0 ? std::max(lineHeight / size, 0.1) : 1.0);
  const Json& box = document.Member("sz");
  if (lottie_json::IsArray(box) && box.Size() >= 2) {
    node.boxWidth = Curve(std::max(box.Item(0).DoubleOr(0.0), 0.0));
    node.boxHeight = Curve(std::max(box.Item(1).DoubleOr(0.0), 0.0));
  }
  const Json& place = document.Member("ps");
  if (lottie_json::IsArray(place) && place.Size() >= 2) {
    node.transform.positionX =
        Curve(place.Item(0).DoubleOr(0.0) + node.boxWidth.ValueAt(0) / 2.0);
    node.transform.positionY =
        Curve(place.Item(1).DoubleOr(0.0) + node.boxHeight.ValueAt(0) / 2.0);
  }
  node.align = rhv::project::TextAlign::Center;
  node.verticalAlign = rhv::project::VerticalAlign::Middle;
  node.bold = false;
  node.italic = false;
  if (lottie_json::IsArray(document.Member("fc"))) {
    node.fill.kind = GraphicPaintKind::Solid;
    ConvertLottieColor(node.fill.color, document.Member("fc"), converter.frameRate,
                       converter.inPoint, converter.unsupportedFeatures);
  } else {
    node.fill.kind = GraphicPaintKind::None;
  }
  const double strokeWidth = document.Member("sw").DoubleOr(0.0);
  if (strokeWidth > 0.0 && document.Contains("sc")) {
    node.stroke.enabled = true;
    node.stroke.paint.kind = GraphicPaintKind::Solid;
    node.stroke.width = Curve(strokeWidth);
    ConvertLottieColor(node.stroke.paint.color, document.Member("sc"), converter.frameRate,
                       converter.inPoint, converter.unsupportedFeatures);
  }
  if (document.Contains("j") && document.Member("j").IntOr(2) != 2) {
    converter.Report("text justification");
  }
  const double lineShift = document.Member("ls").DoubleOr(0.0);
  node.transform.positionY = Curve(node.transform.positionY.ValueAt(0) - lineShift);
  converter.AppendNode(std::move(node));
}

void LottieConverter::ConvertTextLayer(const Json& layer, const std::string& groupId) {
  const Json& document = FindLottieTextDocument(layer, unsupportedFeatures);
  const Json& text = layer.Member("t");
  const Json& d = lottie_json::IsObject(text) && text.Contains("d") ? text.Member("d")
                                                                     : Json::NullValue();
  const Json& keys = lottie_json::ValuePart(d);
  if (lottie_json::IsArray(keys) && keys.Size() > 1) {
    double previous = -std::numeric_limits<double>::infinity();
    for (const Json& key : keys.ArrayItems()) {
      const Json& time = key.Member("t");
      if (!lottie_json::IsObject(key) || !lottie_json::IsObject(key.Member("s")) ||
          !lottie_json::IsFiniteNumber(time) || time.DoubleOr(0.0) < previous) {
        Fail("Lottie text document keys must have ordered numeric times and document objects.");
        return;
      }
      previous = time.DoubleOr(0.0);
    }
    const std::size_t n = keys.Size();
    for (std::size_t j = 0; j < n && !Failed(); ++j) {
      std::optional<std::int64_t> from;
      std::optional<std::int64_t> until;
      if (j > 0) from = FramesToTicks(keys.Item(j).Member("t").DoubleOr(0.0) - inPoint, frameRate);
      if (j + 1 < n) {
        until = FramesToTicks(keys.Item(j + 1).Member("t").DoubleOr(0.0) - inPoint, frameRate);
      }
      BuildLottieTextNode(*this, layer, groupId, keys.Item(j).Member("s"), from, until);
    }
    return;
  }
  BuildLottieTextNode(*this, layer, groupId, document, std::nullopt, std::nullopt);
}

}  // namespace rhv::media
