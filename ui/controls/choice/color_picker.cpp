#include "ui/controls/choice/color_picker.h"

#include <algorithm>
#include <cmath>

#include "platform/colors/label_color.h"
#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kPickerEscape = 27, kPickerPageUp = 33, kPickerPageDown = 34,
                  kPickerLeft = 37, kPickerUp = 38, kPickerRight = 39, kPickerDown = 40,
                  kPickerI = 73;
constexpr int32_t kSquareSide = 128;

constexpr char kEyedropperGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M4 20l2-.5L15.5 10 14 8.5 4.5 18z\"/><path d=\"M13 7l4 4\"/>"
    "<path d=\"M15.5 5.5a2.1 2.1 0 0 1 3 3L17 10l-3-3z\"/></svg>";

float WrapHue(float h) {
  h = std::fmod(h, 360.0f);
  return h < 0 ? h + 360.0f : h;
}

uint32_t PackPremultiplied(const Color& c) {
  const float a = std::clamp(c.a, 0.0f, 1.0f);
  return PackColor({c.r * a, c.g * a, c.b * a, a});
}

}  // namespace

Color HsvToColor(float hue, float saturation, float value, float alpha) {
  const float h = WrapHue(hue);
  const float s = std::clamp(saturation, 0.0f, 1.0f), v = std::clamp(value, 0.0f, 1.0f);
  const float c = s * v;
  const float x = c * (1 - std::fabs(std::fmod(h / 60, 2.0f) - 1));
  const float m = v - c;
  float r, g, b;
  if (h < 60) r = c, g = x, b = 0;
  else if (h < 120) r = x, g = c, b = 0;
  else if (h < 180) r = 0, g = c, b = x;
  else if (h < 240) r = 0, g = x, b = c;
  else if (h < 300) r = x, g = 0, b = c;
  else r = c, g = 0, b = x;
  return {r + m, g + m, b + m, alpha};
}

ColorPicker::ColorPicker() {
  SetAccessibleName(u"Color");
  focusable = true;
  hexBox = std::make_shared<TextBox>();
  hexBox->SetPlaceholder(u"#RRGGBB");
  hexBox->SetAccessibleName(u"Hex color");
  hexBox->clearButton = false;
  hexBox->onSubmit = [this] { HexSubmitted(); };
  AddChild(hexBox);
  eyedropperButton = std::make_shared<IconButton>(u"", 28);
  eyedropperButton->SetAutomationId(u"ColorPickerEyedropper");
  eyedropperButton->SetAccessibleName(u"Eyedropper");
  eyedropperButton->SetTooltip(u"Sample Color");
  eyedropperButton->SetIconSvg(kEyedropperGlyph);
  eyedropperButton->toggle = true;
  eyedropperButton->onClick = [this] {
    // The button flips its own check mark; the picker's mode decides it.
    if (eyedropperActive) EndEyedropper();
    else BeginEyedropper();
  };
  AddChild(eyedropperButton);
  huePixels.resize(180);
  for (int i = 0; i < 180; ++i) {
    huePixels[static_cast<size_t>(i)] =
        PackColor(HsvToColor(WrapHue(static_cast<float>(i) / 179 * 360), 1, 1, 1));
  }
  SyncFromColor();
}

void ColorPicker::RefreshHexText() {
  if (!hexBox->HasFocus()) hexBox->SetText(FormatHexColor(color));
}

void ColorPicker::SyncFromColor() {
  const float r = color.r, g = color.g, b = color.b;
  const float mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  const float s = mx > 0 ? d / mx : 0;
  float h = 0;
  if (d > 0.000001f) {
    if (mx == r) h = 60 * std::fmod((g - b) / d, 6.0f);
    else if (mx == g) h = 60 * ((b - r) / d + 2);
    else h = 60 * ((r - g) / d + 4);
    if (h < 0) h += 360;
  }
  if (s > 0.001f && mx > 0.001f) hsv.h = h;
  hsv.s = s;
  hsv.v = mx;
  hsv.a = color.a;
  RefreshHexText();
  RebuildSquareCache();
}

void ColorPicker::RebuildSquareCache() {
  const auto key = static_cast<int32_t>(hsv.h * 4 + 0.5f);
  if (key == squareKey && !squarePixels.empty()) return;
  squareKey = key;
  squarePixels.resize(kSquareSide * kSquareSide);
  const float hue = WrapHue(hsv.h);
  for (int i = 0; i < kSquareSide; ++i) {
    for (int j = 0; j < kSquareSide; ++j) {
      squarePixels[static_cast<size_t>(i * kSquareSide + j)] = PackColor(
          HsvToColor(hue, static_cast<float>(j) / 127, 1 - static_cast<float>(i) / 127, 1));
    }
  }
  ++squareVersion;
}

void ColorPicker::RebuildAlphaCache() {
  const int64_t key = PackColor({color.r, color.g, color.b, 1});
  if (key == alphaKey && !alphaPixels.empty()) return;
  alphaKey = key;
  alphaPixels.resize(64);
  for (int i = 0; i < 64; ++i) {
    alphaPixels[static_cast<size_t>(i)] =
        PackPremultiplied({color.r, color.g, color.b, static_cast<float>(i) / 63});
  }
  ++alphaVersion;
}

void ColorPicker::SetColor(const Color& value, bool notify) {
  color = value;
  if (!allowsAlpha) color.a = 1;
  SyncFromColor();
  Invalidate(kDirtyPaint);
  if (notify && onColorChanged) {
    auto callback = onColorChanged;
    callback(color);
  }
}

void ColorPicker::SetAlphaEnabled(bool on) {
  if (on == allowsAlpha) return;
  allowsAlpha = on;
  if (!on) color.a = 1;
  SyncFromColor();
  Invalidate(kDirtyAll);
}

void ColorPicker::NotifyColor(bool commit) {
  const auto self = weak_from_this().lock();
  if (onColorChanged) {
    auto callback = onColorChanged;
    callback(color);
  }
  if (commit && onColorCommitted) {
    auto callback = onColorCommitted;
    callback(color);
  }
}

void ColorPicker::ColorFromHsv() {
  color = HsvToColor(hsv.h, hsv.s, hsv.v, allowsAlpha ? hsv.a : 1.0f);
  RefreshHexText();
  Invalidate(kDirtyPaint);
}

void ColorPicker::TakeColor(Color value) {
  if (!allowsAlpha) value.a = 1;
  color = value;
  SyncFromColor();
  Invalidate(kDirtyPaint);
  NotifyColor(true);
}

void ColorPicker::HexSubmitted() {
  Color parsed;
  if (!ParseHexColor(hexBox->Text(), parsed)) {
    hexBox->SetText(FormatHexColor(color));
    return;
  }
  // The box is focused while its text is submitted: show the canonical form of what it took.
  TakeColor(parsed);
  hexBox->SetText(FormatHexColor(color));
}

Rect ColorPicker::SquareRect() const {
  const float k = UiScale();
  const Rect c = ContentRect();
  const float alphaBand = allowsAlpha ? 8 * k + 14 * k : 0;
  const float h = CurrentStyle().controlHeight;
  return {c.x, c.y, std::max(c.width - 16 * k - 8 * k, 40.0f),
          std::max(c.height - alphaBand - h - 8 * k - 18 * k - 8 * k, 60.0f)};
}

Rect ColorPicker::HueStripRect() const {
  const float k = UiScale();
  const Rect sq = SquareRect();
  return {sq.x + sq.width + 8 * k, sq.y, 16 * k, sq.height};
}

Rect ColorPicker::AlphaStripRect() const {
  if (!allowsAlpha) return {};
  const float k = UiScale();
  const Rect sq = SquareRect();
  return {ContentRect().x, sq.y + sq.height + 8 * k, ContentRect().width, 14 * k};
}

Rect ColorPicker::LabelRowRect() const {
  const float k = UiScale();
  const Rect c = ContentRect();
  return {c.x, c.y + c.height - 18 * k, c.width, 18 * k};
}

int32_t ColorPicker::AreaAt(Point p) const {
  if (RectContains(SquareRect(), p)) return kAreaSquare;
  if (RectContains(HueStripRect(), p)) return kAreaHue;
  if (allowsAlpha && RectContains(AlphaStripRect(), p)) return kAreaAlpha;
  if (RectContains(LabelRowRect(), p)) return kAreaLabels;
  return kAreaNone;
}

void ColorPicker::ApplyAreaAt(int32_t area, Point p, bool commit) {
  if (area == kAreaLabels) {
    const Rect row = LabelRowRect();
    const auto cell = static_cast<int>(std::floor((p.x - row.x) / (row.width / 9)));
    Color label = LabelColorValue(std::clamp(cell + 1, 1, 9));
    label.a = allowsAlpha ? color.a : 1;
    color = label;
    SyncFromColor();
    Invalidate(kDirtyPaint);
    NotifyColor(true);
    return;
  }
  const auto fraction = [](float offset, float length) {
    return length > 0 ? std::clamp(offset / length, 0.0f, 1.0f) : 0.0f;
  };
  if (area == kAreaSquare) {
    const Rect sq = SquareRect();
    hsv.s = fraction(p.x - sq.x, sq.width);
    hsv.v = 1 - fraction(p.y - sq.y, sq.height);
  } else if (area == kAreaHue) {
    const Rect strip = HueStripRect();
    hsv.h = 360 * fraction(p.y - strip.y, strip.height);
    RebuildSquareCache();
  } else if (area == kAreaAlpha) {
    const Rect strip = AlphaStripRect();
    hsv.a = fraction(p.x - strip.x, strip.width);
  } else {
    return;
  }
  ColorFromHsv();
  NotifyColor(commit);
}

bool ColorPicker::PickAt(Point p) {
  if (RectContains(eyedropperButton->bounds, p)) return false;
  const int32_t area = AreaAt(p);
  if (area != kAreaNone) {
    ApplyAreaAt(area, p, true);
    return true;
  }
  if (!sampleColorAt) return false;
  auto sampler = sampleColorAt;
  const std::optional<Color> sampled = sampler(p);
  if (!sampled) return false;
  TakeColor(*sampled);
  return true;
}

void ColorPicker::BeginEyedropper() {
  if (!IsEnabledInTree() || eyedropperActive) return;
  eyedropperActive = true;
  eyedropperButton->SetChecked(true);
  Focus();
  Invalidate(kDirtyPaint);
}

void ColorPicker::EndEyedropper() {
  if (!eyedropperActive) return;
  eyedropperActive = false;
  if (eyedropperButton->checked) {
    eyedropperButton->checked = false;
    eyedropperButton->Invalidate(kDirtyPaint);
  }
  Invalidate(kDirtyPaint);
}

bool ColorPicker::SampleAt(Point p) {
  if (!eyedropperActive) return false;
  const bool picked = PickAt(p);
  EndEyedropper();
  return picked;
}

Element* ColorPicker::HitTest(Point point) {
  if (eyedropperActive && visible && RectContains(bounds, point)) return this;
  return Element::HitTest(point);
}

bool ColorPicker::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !IsEnabledInTree()) return false;
  Focus();
  if (eyedropperActive) {
    PickAt(e.position);
    EndEyedropper();
    return true;
  }
  if (RectContains(eyedropperButton->bounds, e.position)) return false;
  const int32_t area = AreaAt(e.position);
  if (area == kAreaNone) return false;
  if (area == kAreaLabels) {
    ApplyAreaAt(kAreaLabels, e.position, true);
    return true;
  }
  dragStartColor = color;
  dragArea = area;
  ApplyAreaAt(area, e.position, false);
  return true;
}

bool ColorPicker::OnPointerMove(PointerEvent& e) {
  if (dragArea == 0) return false;
  ApplyAreaAt(dragArea, e.position, false);
  return true;
}

bool ColorPicker::OnPointerUp(PointerEvent& e) {
  if (dragArea == 0) return false;
  const int32_t area = dragArea;
  ApplyAreaAt(area, e.position, true);
  dragArea = 0;
  return true;
}

bool ColorPicker::EndDragOrEyedropper() {
  if (eyedropperActive) {
    EndEyedropper();
    return true;
  }
  if (dragArea == 0) return false;
  dragArea = 0;
  color = dragStartColor;
  if (!allowsAlpha) color.a = 1;
  SyncFromColor();
  Invalidate(kDirtyPaint);
  if (onColorChanged) {
    auto callback = onColorChanged;
    callback(color);
  }
  return true;
}

bool ColorPicker::OnPointerCaptureLost() { return EndDragOrEyedropper(); }

bool ColorPicker::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree()) return false;
  if (e.key == kPickerEscape) return EndDragOrEyedropper();
  if (e.key == kPickerI && e.modifiers == 0 && !hexBox->HasFocus()) {
    if (eyedropperActive) EndEyedropper();
    else BeginEyedropper();
    return true;
  }
  const bool shift = (e.modifiers & kModShift) != 0, ctrl = (e.modifiers & kModCtrl) != 0;
  const float d = shift ? 0.1f : 0.01f;
  const float c = shift ? 15.0f : 2.0f;
  switch (e.key) {
    case kPickerPageUp:
    case kPickerPageDown:
      if (!allowsAlpha) return false;
      hsv.a += e.key == kPickerPageUp ? 0.05f : -0.05f;
      break;
    case kPickerLeft: (ctrl ? hsv.h : hsv.s) -= ctrl ? c : d; break;
    case kPickerRight: (ctrl ? hsv.h : hsv.s) += ctrl ? c : d; break;
    case kPickerUp: (ctrl ? hsv.h : hsv.v) += ctrl ? c : d; break;
    case kPickerDown: (ctrl ? hsv.h : hsv.v) -= ctrl ? c : d; break;
    default: return false;
  }
  hsv.h = WrapHue(hsv.h);
  hsv.s = std::clamp(hsv.s, 0.0f, 1.0f);
  hsv.v = std::clamp(hsv.v, 0.0f, 1.0f);
  hsv.a = std::clamp(hsv.a, 0.0f, 1.0f);
  RebuildSquareCache();
  ColorFromHsv();
  NotifyColor(true);
  return true;
}

int32_t ColorPicker::GetCursor(Point point, KeyMod) {
  if (!IsEnabledInTree()) return 1;
  if (eyedropperActive) return 26;
  if (RectContains(eyedropperButton->bounds, point)) return 2;
  const int32_t area = AreaAt(point);
  if (area == kAreaLabels) return 2;
  if (area != kAreaNone) return 25;
  return 1;
}

Size ColorPicker::OnMeasure(const SizeConstraints& c) {
  const float k = UiScale();
  const float alphaBand = allowsAlpha ? 8 * k + 14 * k : 0;
  return {std::min(c.maxWidth, 240 * k),
          std::min(c.maxHeight,
                   alphaBand + 140 * k + CurrentStyle().controlHeight + 18 * k + 3 * 8 * k)};
}

void ColorPicker::OnArrange(const Rect& r) {
  ArrangeChildren(r);
  const float k = UiScale();
  const float h = CurrentStyle().controlHeight;
  const Rect c = ContentRect();
  const float y = c.y + c.height - 18 * k - 8 * k - h;
  const float width = std::max(r.width - h - 8 * k, 40.0f);
  const Rect box{r.x, y, width, h};
  hexBox->Measure({box.width, box.width, box.height, box.height});
  hexBox->Arrange(box);
  const Rect button{r.x + width + 8 * k, y, h, h};
  eyedropperButton->Measure({h, h, h, h});
  eyedropperButton->Arrange(button);
}

void ColorPicker::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const float k = UiScale();
  const Rect sq = SquareRect();
  PixelBuffer square;
  square.pixels = squarePixels.data();
  square.width = square.height = kSquareSide;
  square.version = squareVersion;
  square.ownerKey = reinterpret_cast<uint64_t>(&squarePixels);
  renderer.DrawPixelBuffer(square, sq);
  renderer.DrawRect(sq, s.border, s.borderWidth);
  const Rect hue = HueStripRect();
  PixelBuffer strip;
  strip.pixels = huePixels.data();
  strip.width = 1;
  strip.height = 180;
  strip.version = 1;
  strip.ownerKey = reinterpret_cast<uint64_t>(&huePixels);
  renderer.DrawPixelBuffer(strip, hue);
  renderer.DrawRect(hue, s.border, s.borderWidth);
  const Point marker{sq.x + hsv.s * sq.width, sq.y + (1 - hsv.v) * sq.height};
  Color outline = hsv.v > 0.6f ? Color{0, 0, 0, 0.9f} : Color{1, 1, 1, 0.9f};
  Color halo = outline;
  halo.a *= 0.25f;
  renderer.FillCircle(marker, 6 * k, halo);
  renderer.FillCircle(marker, 4.5f * k, outline);
  renderer.FillCircle(marker, 3 * k, {color.r, color.g, color.b, 1});
  renderer.FillRect({hue.x - 2 * k, hue.y + hsv.h / 360 * hue.height - 2 * k, hue.width + 4 * k, 4 * k},
                    s.text);
  if (allowsAlpha) {
    const Rect alpha = AlphaStripRect();
    const float cell = 6 * k;
    const float half = alpha.height / 2;
    for (int column = 0; alpha.x + static_cast<float>(column) * cell < alpha.x + alpha.width; ++column) {
      const float x = alpha.x + static_cast<float>(column) * cell;
      const float w = std::min(cell, alpha.x + alpha.width - x);
      for (int row = 0; row < 2; ++row) {
        renderer.FillRect({x, alpha.y + static_cast<float>(row) * half, w, half},
                          (column + row) % 2 == 0 ? s.hoverFill : s.chromeSurface);
      }
    }
    RebuildAlphaCache();
    PixelBuffer ramp;
    ramp.pixels = alphaPixels.data();
    ramp.width = 64;
    ramp.height = 1;
    ramp.version = alphaVersion;
    ramp.ownerKey = reinterpret_cast<uint64_t>(&alphaPixels);
    ramp.alphaMode = 1;
    renderer.DrawPixelBuffer(ramp, alpha);
    renderer.DrawRect(alpha, s.border, s.borderWidth);
    renderer.FillRect({alpha.x + hsv.a * alpha.width - 2 * k, alpha.y - 2 * k, 4 * k,
                       alpha.height + 4 * k},
                      s.text);
  }
  const Rect row = LabelRowRect();
  for (int i = 1; i <= 9; ++i) {
    renderer.FillRoundedRect({row.x + static_cast<float>(i - 1) * row.width / 9, row.y,
                              row.width / 9 - 3 * k, 18 * k},
                             s.radiusSmall, LabelColorValue(i));
  }
  if (ShowsFocusCue()) {
    PaintFocusBorder(
        renderer, {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1}, 0, 0.6f);
  }
}

}  // namespace crl::ui
