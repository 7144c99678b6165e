#include "ui/chrome/chrome_registry.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "ui/chrome/classic_painters.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/theme_presets.h"

namespace crl::ui {
namespace {

struct ChromePainterState {
  std::vector<std::pair<std::string, std::shared_ptr<ChromePainter>>> entries;
  std::string currentName = "default";
  int32_t listener = 0;
};

ChromePainterState& Registry() {
  static ChromePainterState* state = [] {
    auto* s = new ChromePainterState;  // lives for the process: the listener refers to it
    s->entries.emplace_back("default", std::make_shared<DefaultChromePainter>());
    s->entries.emplace_back("win31", std::make_shared<Win31ChromePainter>());
    s->entries.emplace_back("macintosh", std::make_shared<MacintoshChromePainter>());
    return s;
  }();
  return *state;
}

}  // namespace

void EnsureChromePainters() {
  ChromePainterState& s = Registry();
  if (s.listener != 0) return;
  s.listener = AddThemeListener([] { RefreshChromePainter(); });
  RefreshChromePainter();
}

void RegisterChromePainter(std::string name, std::shared_ptr<ChromePainter> painter) {
  if (!painter) return;
  Registry().entries.emplace_back(std::move(name), std::move(painter));
  RefreshChromePainter();
}

void RefreshChromePainter() {
  ChromePainterState& s = Registry();
  std::string name = "default";
  if (const NamedTheme* preset = FindThemePreset(CurrentThemeId())) {
    if (!preset->chromeId.empty()) name = preset->chromeId;
  }
  auto it = std::find_if(s.entries.begin(), s.entries.end(),
                         [&name](const auto& e) { return e.first == name; });
  if (it == s.entries.end()) it = s.entries.begin();
  SetChromePainter(it->second);
  s.currentName = it->first;
}

const std::string& CurrentChromePainterName() {
  return Registry().currentName;
}

CaptionLayout LayoutCaptionButtons(const Rect& rect, float captionHeight, float buttonWidth,
                                   const CaptionSpec& spec) {
  CaptionLayout l{};
  l.caption = {rect.x, rect.y, rect.width, std::min(captionHeight, rect.height)};
  const float ch = l.caption.height;
  const float left = std::min(rect.x + rect.width, rect.x + std::max(spec.insetLeft, 0.0f));
  const float top = std::min(rect.y + ch, rect.y + std::max(spec.insetTop, 0.0f));
  l.inner = {left, top,
             std::max(rect.x + rect.width - std::max(spec.insetRight, 0.0f) - left, 0.0f),
             std::max(rect.y + ch - std::max(spec.insetBottom, 0.0f) - top, 0.0f)};
  float L = l.inner.x, R = l.inner.x + l.inner.width;
  const float h = l.inner.height;
  auto width = [&] { return std::min(std::max(R - L, 0.0f), std::max(buttonWidth, 0.0f)); };
  if (spec.menuButton) {
    const float w = width();
    l.menuButton = {L, top, w, h};
    L += w;
  }
  if (spec.closeAtLeft) {
    const float w = width();
    l.closeButton = {L, top, w, h};
    L += w;
  }
  if (spec.closeAtRight) {
    const float w = width();
    R -= w;
    l.closeButton = {R, top, w, h};
  }
  if (spec.maximizeButton) {
    const float w = width();
    R -= w;
    l.maximizeButton = {R, top, w, h};
  }
  if (spec.minimizeButton) {
    const float w = width();
    R -= w;
    l.minimizeButton = {R, top, w, h};
  }
  l.title = {L, top, std::max(R - L, 0.0f), h};
  return l;
}

Rect CaptionTitleRect(const CaptionLayout& layout, const CaptionSpec& spec,
                      std::u16string_view title) {
  const Rect& area = layout.title;
  Rect r = area;
  if (spec.centreTitle) {
    const float spacing = CurrentStyle().spaceL;
    const float text =
        MeasureTextCached(title, CurrentStyle().fontSize, true, 1e6f, kTextInterface, true, false)
            .width;
    const float w = std::min(std::max(text + 2 * spacing, 0.0f), area.width);
    r = {area.x + (area.width - w) / 2, area.y, w, area.height};
  } else if (spec.titlePadding > 0) {
    const float p = std::min(spec.titlePadding, area.width / 2);
    r = {area.x + p, area.y, std::max(area.width - 2 * p, 0.0f), area.height};
  }
  // Clipped to the inner caption.
  const Rect& in = layout.inner;
  const float x0 = std::max(r.x, in.x), y0 = std::max(r.y, in.y);
  const float x1 = std::min(r.x + r.width, in.x + in.width);
  const float y1 = std::min(r.y + r.height, in.y + in.height);
  if (!(x1 > x0) || !(y1 > y0)) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void StrokeSurfaceOutline(Renderer& renderer, const Rect& rect, float radius, const Color& color,
                          float width, int elevation) {
  if (!CurrentChromePainter().ClassicLook()) {
    DefaultChromePainter::PaintBevelEdges(renderer, rect, radius, color, width, elevation);
    return;
  }
  if (!(width > 0) || !(color.a > 0.001f)) return;
  if (radius > 0.5f) {
    renderer.DrawRoundedRect(rect, radius, color, width);
  } else {
    renderer.DrawRect(rect, color, width);
  }
}

}  // namespace crl::ui
