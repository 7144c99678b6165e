#include "ui/dialogs/text_area_dialog.h"

#include <algorithm>

#include "platform/input/shortcut_text.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kAreaTab = 9, kAreaEnter = 13, kAreaEscape = 27;

}  // namespace

TextAreaDialog::TextAreaDialog() {
  focusable = true;
  focusScope = true;
  visible = false;
  SetAutomationId(u"TextAreaDialog");
  editor = std::make_shared<TextArea>();
  editor->SetAutomationId(u"TextAreaDialogInput");
  editor->SetAccessibleName(u"Text");
  editor->SetWrap(true);
  editor->SetMinimumLines(8);
  editor->onChange = [this](const std::u16string&) {
    dirty = true;
    errorText.clear();
    saveButton->SetEnabled(!requireChange || dirty);
    Invalidate(kDirtyPaint);
  };
  saveButton = std::make_shared<Button>(u"Save");
  saveButton->SetAutomationId(u"TextAreaDialogSave");
  saveButton->SetAccent(true);
  saveButton->focusable = true;
  saveButton->onClick = [this] { Save(); };
  cancelButton = std::make_shared<Button>(u"Cancel");
  cancelButton->SetAutomationId(u"TextAreaDialogCancel");
  cancelButton->focusable = true;
  cancelButton->onClick = [this] { Dismiss(); };
  AddChild(editor);
  AddChild(saveButton);
  AddChild(cancelButton);
}

void TextAreaDialog::Open(std::u16string titleText, std::u16string descriptionText,
                          std::u16string text, std::u16string placeholder, bool mustChange) {
  title = std::move(titleText);
  description = std::move(descriptionText);
  requireChange = mustChange;
  errorText.clear();
  dirty = false;
  editor->SetText(std::move(text), false);
  editor->ClearHistory();
  editor->SetSelectionRange(editor->text.size(), editor->text.size());
  editor->SetPlaceholder(std::move(placeholder));
  editor->SetAccessibleName(description);
  saveButton->SetEnabled(!requireChange);
  SetAccessibleName(title + u". " + description);
  OpenOverlay(*this, open);
  editor->Focus();
}

void TextAreaDialog::Save() {
  if (!open || (requireChange && !dirty)) return;
  const std::u16string text = editor->Text();
  if (validate) {
    auto check = validate;
    const std::optional<std::u16string> problem = check(text);
    if (problem && !problem->empty()) {
      errorText = *problem;
      Announce(errorText);
      Invalidate(kDirtyPaint);
      return;
    }
  }
  errorText.clear();
  const auto self = weak_from_this().lock();
  if (onSave) {
    auto callback = onSave;
    callback(text);
  }
  Dismiss();
}

void TextAreaDialog::Dismiss() {
  CloseOverlayAndNotify(*this, open, onClosed);
}

Element* TextAreaDialog::HitTest(Point point) { return OverlayHitTest(*this, open, point); }

bool TextAreaDialog::OnPointerUp(PointerEvent& e) {
  if (e.button == 1 && open && !RectContains(cardRect, e.position)) Dismiss();
  return true;
}

bool TextAreaDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kAreaTab) return (e.modifiers & kModCtrl) != 0;
  if (e.key == kAreaEscape) Dismiss();
  else if (e.key == kAreaEnter && (e.modifiers & kModCtrl)) Save();
  return true;
}

Size TextAreaDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void TextAreaDialog::OnArrange(const Rect& r) {
  const Style& s = CurrentStyle();
  const DialogChromeInsets chrome = CurrentDialogChromeInsets();
  const bool classic = CurrentChromePainter().ClassicLook();
  const float width = std::min(r.width - 48, 640.0f);
  const float height = std::clamp(r.height - 48, 260.0f, 420.0f);
  cardRect = {r.x + (r.width - width) / 2, r.y + (r.height - height) / 2, width, height};
  const float left = cardRect.x + 20 + chrome.side;
  const float right = cardRect.x + cardRect.width - 20 - chrome.side;
  const float descriptionTop =
      classic ? cardRect.y + chrome.caption + chrome.side + s.spaceS : cardRect.y + 50;
  descriptionRect = {left, descriptionTop, right - left, 20};
  const float buttonsTop = cardRect.y + cardRect.height - 46 - chrome.side;
  const Rect cancel{right - 92, buttonsTop, 92, 30};
  const Rect save{right - 92 - 12 - 112, buttonsTop, 112, 30};
  hintRect = {left, buttonsTop, std::max(save.x - s.spaceM - left, 0.0f), 30};
  errorRect = {left, buttonsTop - 26, right - left, 20};
  const float editorTop = descriptionRect.y + descriptionRect.height + s.spaceXS;
  const Rect area{left, editorTop, right - left,
                  std::max(buttonsTop - 26 - s.spaceS - editorTop, 72.0f)};
  const std::pair<Element*, Rect> places[] = {
      {editor.get(), area}, {saveButton.get(), save}, {cancelButton.get(), cancel}};
  for (const auto& [child, rect] : places) {
    child->Measure({rect.width, rect.width, rect.height, rect.height});
    child->Arrange(rect);
  }
}

void TextAreaDialog::PaintBackground(Renderer& renderer) {
  PaintOverlayScrim(renderer, *this, open);
}

void TextAreaDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& s = CurrentStyle();
  const Rect& c = cardRect;
  PaintDialogCardHeading(renderer, c, title, DialogTitleRect(c), false);
  renderer.DrawText(description, descriptionRect, s.textSecondary, s.smallFontSize, false,
                    kAlignLeading, kAlignMiddle, true, kTextInterface, false, false);
  if (!errorText.empty()) {
    renderer.DrawText(errorText, errorRect, s.error, s.smallFontSize, false, kAlignLeading,
                      kAlignMiddle, true, kTextInterface, false, false);
  }
  renderer.DrawText(NormalizeModifierWords(u"Ctrl+Enter saves   Esc cancels"), hintRect, s.textMuted,
                    s.smallFontSize, false, kAlignLeading, kAlignMiddle, true, kTextInterface,
                    false, false);
}

}  // namespace crl::ui
