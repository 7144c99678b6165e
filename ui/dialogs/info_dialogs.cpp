#include "ui/dialogs/info_dialogs.h"

#include <algorithm>
#include <cmath>

#include "platform/clipboard/clipboard.h"
#include "platform/language/translate.h"
#include "platform/system/shell.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/dialogs/shortcut_dialogs.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kInfoTab = 9, kInfoEnter = 13, kInfoEscape = 27, kInfoSpace = 32, kInfoA = 65,
                  kInfoC = 67;

std::u16string Filled(std::u16string_view pattern, std::u16string_view value) {
  std::u16string text = platform::Translate(pattern);
  if (const size_t at = text.find(u"{0}"); at != std::u16string::npos) text.replace(at, 3, value);
  return text;
}

}  // namespace

// --- AboutDialog ---------------------------------------------------------------------------------

AboutDialog::AboutDialog() {
  SetAutomationId(u"AboutDialog");
  visible = false;
  focusable = true;
  focusScope = true;
}

void AboutDialog::Show() {
  compact = false;
  OpenOverlay(*this, open);
  Focus();
}

void AboutDialog::Dismiss() {
  const auto self = weak_from_this().lock();
  if (!CloseOverlay(*this, open)) return;
  compact = false;
  if (onClosed) {
    auto callback = onClosed;
    callback();
  }
}

void AboutDialog::SetTexts(std::u16string productName, std::u16string productTagline,
                           std::u16string productDescription,
                           std::vector<std::pair<std::u16string, std::u16string>> linkList,
                           std::u16string date) {
  name = std::move(productName);
  tagline = std::move(productTagline);
  description = std::move(productDescription);
  links = std::move(linkList);
  buildDate = std::move(date);
  Invalidate(kDirtyAll);
}

std::u16string AboutDialog::BuildLine() const {
  if (version.empty() && fileFormat.empty() && !buildDate.empty()) {
    return Filled(u"Build: {0}", buildDate);
  }
  std::u16string line;
  const auto add = [&line](std::u16string part) {
    if (part.empty()) return;
    if (!line.empty()) line += u" | ";
    line += part;
  };
  add(extraLine);
  if (!version.empty()) add(Filled(u"Version {0}", version));
  if (!fileFormat.empty()) add(Filled(u"File format {0}", fileFormat));
  if (!buildDate.empty()) add(Filled(u"Built {0}", buildDate));
  return line;
}

int32_t AboutDialog::LinkAt(Point p) const {
  for (size_t i = 0; i < linkRects.size(); ++i) {
    if (RectContains(linkRects[i], p)) return static_cast<int32_t>(i);
  }
  return -1;
}

Element* AboutDialog::HitTest(Point point) {
  return open && visible && RectContains(bounds, point) ? this : nullptr;
}

bool AboutDialog::OnPointerMove(PointerEvent& e) {
  const int32_t link = LinkAt(e.position);
  if (link != hoveredLink) {
    hoveredLink = link;
    Invalidate(kDirtyPaint);
  }
  return true;
}

bool AboutDialog::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !open) return true;
  if (compact) {
    Dismiss();
    return true;
  }
  if (const int32_t link = LinkAt(e.position); link >= 0) {
    const std::u16string& target = links[static_cast<size_t>(link)].second;
    if (openLink) openLink(target);
    else platform::OpenWithShell(target);
    return true;
  }
  if (RectContains(closeRect, e.position) || !RectContains(cardRect, e.position)) Dismiss();
  return true;
}

bool AboutDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kInfoEscape) Dismiss();
  return true;
}

int32_t AboutDialog::GetCursor(Point point, KeyMod) { return LinkAt(point) >= 0 ? 2 : 1; }

Size AboutDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void AboutDialog::OnArrange(const Rect& r) {
  const Style& s = CurrentStyle();
  linkRects.clear();
  if (compact && splashImage != 0) {
    cardRect = r;
    logoRect = closeRect = {};
    return;
  }
  const float w = std::min(r.width - 48, 560.0f);
  float h = 172;
  if (!compact) {
    const float column = w - 188;
    float d = 66;
    if (!description.empty() && column > 0) {
      d = std::max(MeasureTextCached(description, s.smallFontSize, false, column, kTextInterface, true, false).height, 66.0f);
    }
    h = d - 66 + 240;
  }
  cardRect = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
  closeRect = {cardRect.x + w - 38, cardRect.y + 12, 26, 26};
  logoRect = {cardRect.x + 26, cardRect.y + (h - 116) / 2, 116, 116};
  if (compact) return;
  float x = cardRect.x + 166;
  for (const auto& link : links) {
    const float width =
        MeasureTextCached(link.first, s.fontSize, true, kUnbounded, kTextInterface, true, false).width + 44;
    linkRects.push_back({x, cardRect.y + h - 46, width, 32});
    x += width + 12;
  }
}

void AboutDialog::PaintBackground(Renderer& renderer) { PaintOverlayScrim(renderer, *this, open); }

void AboutDialog::PaintSplash(Renderer& renderer) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Size pixels = renderer.ImageResourceSize(splashImage);
  const float density = std::max(renderer.PixelScale(), 1.0f);
  const float w = pixels.width / density, h = pixels.height / density;
  if (!(w > 0) || !(h > 0)) return;
  const float k = std::min({1.0f, 0.9f * bounds.width / w, 0.9f * bounds.height / h});
  cardRect = {bounds.x + (bounds.width - w * k) / 2, bounds.y + (bounds.height - h * k) / 2, w * k, h * k};
  for (int n = 14; n >= 1; --n) {
    const float l = static_cast<float>(n) / 14;
    Color shadow = st.shadow;
    shadow.a *= 0.37f * (1 - l) * (1 - l);
    const float e = 30 * s * l;
    renderer.FillRoundedRect({cardRect.x - e, cardRect.y - e + 12 * s, cardRect.width + 2 * e,
                              cardRect.height + 2 * e},
                             e, shadow);
  }
  renderer.DrawImageResource(splashImage, cardRect, 1);
}

void AboutDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& st = CurrentStyle();
  if (compact && splashImage != 0) {
    PaintSplash(renderer);
    return;
  }
  PaintDialogCardFrame(renderer, cardRect, u"");
  if (logoImage != 0) renderer.DrawImageResource(logoImage, logoRect, 1);
  const float t = logoRect.x + logoRect.width + 24;
  const float width = cardRect.x + cardRect.width - t - 22;
  const float top = cardRect.y;
  const auto line = [&](const std::u16string& text, float offset, float height, float size,
                        bool bold, const Color& colour, int32_t vertical = kAlignMiddle) {
    renderer.DrawText(text, {t, top + offset, width, height}, colour, size, bold, kAlignLeading,
                      vertical, true, kTextInterface, false, true);
  };
  if (compact) {
    line(name, 34, 30, st.titleFontSize + 3, true, st.text);
    line(tagline, 66, 20, st.fontSize, false, st.textSecondary);
    line(compactNote, 98, 18, st.smallFontSize, false, st.textMuted);
    line(compactFooter, 122, 22, st.fontSize + 1, true, st.accent);
    return;
  }
  line(name, 24, 30, st.titleFontSize + 3, true, st.text);
  PaintDialogCloseBox(renderer, closeRect, HasFocus());
  line(tagline, 56, 20, st.fontSize, false, st.textSecondary, kAlignTop);
  const float descriptionHeight = cardRect.height - 174;
  renderer.DrawText(description, {t, top + 84, width, descriptionHeight}, st.textMuted,
                    st.smallFontSize, false, kAlignLeading, kAlignTop, false, kTextInterface, false,
                    true);
  line(BuildLine(), 84 + descriptionHeight + 6, 18, st.smallFontSize, false, st.textMuted);
  for (size_t i = 0; i < linkRects.size() && i < links.size(); ++i) {
    const bool hot = static_cast<int32_t>(i) == hoveredLink;
    ChromeParams face;
    face.bounds = linkRects[i];
    face.state = hot ? kChromeHovered : 0;
    face.fill = hot ? st.accent : st.accentPressed;
    face.borderColor = st.accent;
    face.borderWidth = st.borderWidth;
    face.cornerRadius = st.radiusMedium;
    CurrentChromePainter().Paint(renderer, kChromeButton, face);
    renderer.DrawText(links[i].first, linkRects[i], hot ? st.textOnAccent : st.text, st.fontSize,
                      true, kAlignCentre, kAlignMiddle, true, kTextInterface, false, false);
  }
}

// --- AgentInstructionsDialog ---------------------------------------------------------------------

AgentInstructionsDialog::AgentInstructionsDialog() {
  SetAutomationId(u"AgentInstructionsDialog");
  SetAccessibleName(u"Agent instructions");
  visible = false;
  focusable = true;
  focusScope = true;
  textView = std::make_shared<CopyOnClickTextArea>();
  textView->SetAutomationId(u"AgentInstructionsText");
  textView->SetAccessibleName(u"Agent instructions");
  textView->SetReadOnly(true);
  textView->monospace = true;
  textView->fontRole = kTextMono;
  textView->SetWrap(true);
  textView->SetMinimumLines(18);
  textView->onClick = [this](const PointerEvent&) { Copy(); };
  copyButton = std::make_shared<Button>(u"Copy");
  copyButton->SetAutomationId(u"AgentInstructionsCopy");
  copyButton->SetAccent(true);
  copyButton->focusable = true;
  copyButton->onClick = [this] { Copy(); };
  closeButton = std::make_shared<Button>(u"Close");
  closeButton->SetAutomationId(u"AgentInstructionsClose");
  closeButton->focusable = true;
  closeButton->onClick = [this] { Dismiss(); };
  followSwitch = std::make_shared<CheckBox>(u"Follow Agent's Work");
  followSwitch->SetAutomationId(u"AgentInstructionsFollow");
  followSwitch->SetAccessibleName(u"Follow Agent's Work");
  followSwitch->visible = false;
  followSwitch->focusable = false;
  followSwitch->onChange = [this](bool on) {
    if (onFollowChanged) {
      auto callback = onFollowChanged;
      callback(on);
    }
  };
  AddChild(textView);
  AddChild(copyButton);
  AddChild(closeButton);
  AddChild(followSwitch);
}

void AgentInstructionsDialog::Show() {
  text = instructions ? instructions() : std::u16string();
  copied = copyFailed = false;
  textView->SetText(text, false);
  textView->SetSelectionRange(0, textView->text.size());
  SetAccessibleName(platform::Translate(u"Configure MCP and Agents"));
  accessibleNameLiteral = true;
  if (followSwitch->visible) {
    followSwitch->text = u"Follow Agent's Work";
    followSwitch->SetAccessibleName(u"Follow Agent's Work");
    followSwitch->SetTooltip(u"When an agent edits the project, keep the playhead, selection, "
                             u"Inspector, and related panels in view.");
  }
  OpenOverlay(*this, open);
  textView->Focus();
}

void AgentInstructionsDialog::Copy() {
  if (text.empty()) return;
  textView->SetSelectionRange(0, textView->text.size());
  textView->EnsureCaretVisible();
  bool ok;
  if (onCopy) {
    auto callback = onCopy;
    ok = callback(*textView);
  } else {
    ok = platform::CopyTextToClipboard(text);
  }
  copied = ok;
  copyFailed = !ok;
  Announce(platform::Translate(ok ? u"Copied to the clipboard" : u"The clipboard is busy. Click Copy again."));
  Invalidate(kDirtyPaint);
}

void AgentInstructionsDialog::Dismiss() {
  CloseOverlayAndNotify(*this, open, onClosed);
}

void AgentInstructionsDialog::SetFollowChecked(bool on) {
  if (followSwitch->checked == on) return;
  followSwitch->SetChecked(on);
}

void AgentInstructionsDialog::SetFollowVisible(bool on) {
  if (followSwitch->visible == on) return;
  followSwitch->SetVisible(on);
  followSwitch->focusable = on;
  Invalidate(kDirtyAll);
}

Element* AgentInstructionsDialog::HitTest(Point point) { return OverlayHitTest(*this, open, point); }

bool AgentInstructionsDialog::OnPointerUp(PointerEvent& e) {
  if (e.button == 1 && open && !RectContains(cardRect, e.position)) Dismiss();
  return true;
}

bool AgentInstructionsDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  const bool ctrl = (e.modifiers & kModCtrl) != 0;
  if (e.key == kInfoTab && !ctrl) return false;
  if (e.key == kInfoEscape) {
    Dismiss();
  } else if ((e.key == kInfoSpace || e.key == kInfoEnter) && followSwitch->visible &&
             followSwitch->HasFocus()) {
    followSwitch->SetChecked(!followSwitch->checked);
    if (onFollowChanged) {
      auto callback = onFollowChanged;
      callback(followSwitch->checked);
    }
  } else if (e.key == kInfoC && ctrl && !(e.modifiers & (kModShift | kModAlt))) {
    Copy();
  } else if (e.key == kInfoA && ctrl) {
    textView->SetSelectionRange(0, textView->text.size());
  }
  return true;
}

Size AgentInstructionsDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void AgentInstructionsDialog::OnArrange(const Rect& r) {
  const Style& s = CurrentStyle();
  const float w = std::min(r.width - 48, 880.0f);
  const float h = std::min(std::max(r.height - 48, 420.0f), 640.0f);
  cardRect = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
  const DialogChromeInsets chrome = CurrentDialogChromeInsets();
  const float i = chrome.side;
  const float u = cardRect.x + 20 + i;
  const float headerTop = CurrentChromePainter().ClassicLook()
                              ? cardRect.y + chrome.caption + i + s.spaceS
                              : cardRect.y + 50;
  const float right = cardRect.x + w - 20 - i;
  headerRect = {u, headerTop, right - u, 68};
  const float b = cardRect.y + h - 46 - i;
  const auto place = [](Element& e, const Rect& rect) {
    e.Measure({rect.width, rect.width, rect.height, rect.height});
    e.Arrange(rect);
  };
  place(*closeButton, {right - 92, b, 92, 30});
  place(*copyButton, {right - 216, b, 112, 30});
  if (followSwitch->visible) {
    const float limit = std::max(copyButton->bounds.x - u - s.spaceM, 0.0f);
    const float measured = followSwitch->Measure({0, limit, 30, 30}).width;
    place(*followSwitch, {u, b, std::min(limit, measured), 30});
  }
  const float top = headerRect.y + headerRect.height + s.spaceS;
  place(*textView, {u, top, right - u, std::max(b - s.spaceM - top, 120.0f)});
}

void AgentInstructionsDialog::PaintBackground(Renderer& renderer) {
  PaintOverlayScrim(renderer, *this, open);
}

void AgentInstructionsDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& s = CurrentStyle();
  const std::u16string title = platform::Translate(u"Configure MCP and Agents");
  PaintDialogCardHeading(renderer, cardRect, title, DialogTitleRect(cardRect), true);
  renderer.DrawText(u"Copy and paste these instructions into your favorite Agent to connect to "
                    u"this application.",
                    headerRect, s.textSecondary, s.fontSize, false, kAlignLeading, kAlignMiddle,
                    true, kTextInterface, false, false);
  const Rect copy = copyButton->bounds;
  Rect status;
  if (followSwitch->visible) {
    const float x = followSwitch->bounds.x + followSwitch->bounds.width + s.spaceM;
    status = {x, copy.y, copy.x - s.spaceM - x, 30};
    if (status.width < 80) return;
  } else {
    status = {copy.x - 280, copy.y, 268, 30};
  }
  const char16_t* message = copied       ? u"Copied to the clipboard."
                            : copyFailed ? u"The clipboard is busy. Click Copy again."
                                         : u"Click the text to select all and copy.";
  const Color colour = copied ? s.success : copyFailed ? s.error : s.textMuted;
  renderer.DrawText(message, status, colour, s.smallFontSize, false, kAlignTrailing, kAlignMiddle,
                    true, kTextInterface, false, false);
}

}  // namespace crl::ui
