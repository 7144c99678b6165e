#include "ui/dialogs/prompt_dialog.h"

#include <algorithm>

#include "platform/text/char_class.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kPromptEnter = 13, kPromptEscape = 27;

std::u16string TrimmedText(std::u16string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && platform::IsWhiteSpaceUnit(text[begin])) ++begin;
  while (end > begin && platform::IsWhiteSpaceUnit(text[end - 1])) --end;
  return std::u16string(text.substr(begin, end - begin));
}

}  // namespace

PromptDialog::PromptDialog() {
  focusable = true;
  focusScope = true;
  visible = false;
  SetAutomationId(u"PromptDialog");
  input = std::make_shared<TextBox>();
  input->SetAccessibleName(u"Name");
  input->onSubmit = [this] { Accept(); };
  input->onEscape = [this] {
    if (open) Dismiss();
    return true;
  };
  input->onChange = [this](const std::u16string&) {
    if (errorText.empty()) return;
    errorText.clear();
    Invalidate(kDirtyPaint);
  };
  AddChild(input);
}

void PromptDialog::Open(std::u16string titleText, std::u16string messageText,
                        std::u16string initial, std::u16string accept, bool empty) {
  title = std::move(titleText);
  message = std::move(messageText);
  allowEmpty = empty;
  acceptLabel = accept.empty() ? u"OK" : std::move(accept);
  errorText.clear();
  input->SetText(std::move(initial));
  input->ClearHistory();
  input->SetAccessibleName(message);
  input->SetPlaceholder(u"");
  OpenOverlay(*this, open);
  input->Focus();
  input->SelectAll();
}

void PromptDialog::ShowError(std::u16string text) {
  errorText = std::move(text);
  Announce(errorText);
  Invalidate(kDirtyPaint);
}

void PromptDialog::Accept() {
  if (!open) return;
  const std::u16string text = TrimmedText(input->Text());
  if (text.empty() && !allowEmpty) {
    ShowError(u"Enter a value, or press Esc to cancel.");
    return;
  }
  if (validate) {
    auto check = validate;
    const std::optional<std::u16string> problem = check(text);
    if (problem && !problem->empty()) {
      ShowError(*problem);
      return;
    }
  }
  errorText.clear();
  const auto self = weak_from_this().lock();
  if (onAccept) {
    auto callback = onAccept;
    callback(text);
  }
  Dismiss();
}

void PromptDialog::Dismiss() {
  CloseOverlayAndNotify(*this, open, onClosed);
}

Element* PromptDialog::HitTest(Point point) {
  if (!open || !visible) return nullptr;
  if (input->visible && RectContains(input->bounds, point)) return input.get();
  return RectContains(bounds, point) ? this : nullptr;
}

bool PromptDialog::OnPointerUp(PointerEvent& e) {
  if (e.button == 1 && open) {
    if (RectContains(okRect, e.position)) Accept();
    else if (RectContains(cancelRect, e.position)) Dismiss();
  }
  return true;
}

bool PromptDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kPromptEscape) Dismiss();
  else if (e.key == kPromptEnter) Accept();
  return true;
}

Size PromptDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void PromptDialog::OnArrange(const Rect& r) {
  const Style& s = CurrentStyle();
  const DialogChromeInsets chrome = CurrentDialogChromeInsets();
  const bool classic = CurrentChromePainter().ClassicLook();
  const float width = std::min(r.width - 48, 440.0f);
  const float height = 198 + chrome.caption;
  cardRect = {r.x + (r.width - width) / 2, r.y + (r.height - height) / 2, width, height};
  const float top = classic ? chrome.side + chrome.caption + s.spaceS + 20 : 72;
  input->Measure({0, kUnbounded, 0, kUnbounded});
  input->Arrange({cardRect.x + 20 + chrome.side, cardRect.y + top,
                  cardRect.width - 40 - 2 * chrome.side, 34});
  cancelRect = {cardRect.x + cardRect.width - 112 - chrome.side,
                cardRect.y + cardRect.height - 46 - chrome.side, 92, 30};
  okRect = {cancelRect.x - 104, cancelRect.y, 92, 30};
}

void PromptDialog::PaintBackground(Renderer& renderer) { PaintOverlayScrim(renderer, *this, open); }

void PromptDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const bool classic = painter.ClassicLook();
  const DialogChromeInsets chrome = CurrentDialogChromeInsets();
  const Rect& c = cardRect;
  PaintDialogCardHeading(renderer, c, title, DialogTitleRect(c), false);
  const float messageTop = classic ? chrome.side + chrome.caption + s.spaceS : 48;
  renderer.DrawText(message,
                    {c.x + 20 + chrome.side, c.y + messageTop, c.width - 40 - 2 * chrome.side, 20},
                    s.textSecondary, s.smallFontSize, false, kAlignLeading, kAlignMiddle, true,
                    kTextInterface, false, false);
  if (!errorText.empty()) {
    renderer.DrawText(errorText, {c.x + 20, c.y + 111, c.width - 40, 22}, s.error, s.smallFontSize,
                      false, kAlignLeading, kAlignMiddle, true, kTextInterface, false, false);
  }
  ChromeParams ok;
  ok.bounds = okRect;
  ok.state = kChromeSelected;
  ok.fill = s.accent;
  ok.borderColor = Color{0, 0, 0, 0};
  ok.cornerRadius = s.radiusMedium;
  painter.Paint(renderer, kChromeButtonDown, ok);
  renderer.DrawText(acceptLabel, okRect, s.textOnAccent, s.fontSize, true, kAlignCentre,
                    kAlignMiddle, true, kTextInterface, false, false);
  ChromeParams cancel;
  cancel.bounds = cancelRect;
  cancel.fill = s.chromeSurface;
  cancel.borderColor = s.border;
  cancel.borderWidth = s.borderWidth;
  cancel.cornerRadius = s.radiusMedium;
  painter.Paint(renderer, kChromeButton, cancel);
  renderer.DrawText(u"Cancel", cancelRect, s.text, s.fontSize, false, kAlignCentre, kAlignMiddle,
                    true, kTextInterface, false, false);
}

}  // namespace crl::ui
