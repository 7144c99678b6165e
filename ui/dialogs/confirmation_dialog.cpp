#include "ui/dialogs/confirmation_dialog.h"

#include <algorithm>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kConfirmTab = 9, kConfirmEnter = 13, kConfirmEscape = 27;

std::shared_ptr<Button> ActionButton(const char16_t* text, const char16_t* id) {
  auto button = std::make_shared<Button>(text);
  button->SetAutomationId(id);
  button->focusable = true;
  const float side = CurrentStyle().rowHeight;
  button->minimumSize = {side, side};
  return button;
}

}  // namespace

ConfirmationDialog::ConfirmationDialog() {
  SetAutomationId(u"ConfirmationDialog");
  visible = false;
  focusable = true;
  focusScope = true;
  card = std::make_shared<DialogCard>();
  card->SetAutomationId(u"ConfirmationCard");
  titleLabel = std::make_shared<Label>();
  titleLabel->SetAutomationId(u"ConfirmationTitle");
  titleLabel->textWeight = 1;
  titleLabel->textSizeToken = style_token::titleFontSize;
  messageLabel = std::make_shared<Label>();
  messageLabel->SetAutomationId(u"ConfirmationMessage");
  messageLabel->SetWrap(true);
  messageLabel->maximumSize.width = 320;
  actions = std::make_shared<StackPanel>(0);
  actions->SetAutomationId(u"ConfirmationActions");
  actions->SetAccessibleName(u"Confirmation actions");
  actions->SetSpacingToken(style_token::spaceS);
  confirmButton = ActionButton(u"Continue", u"ConfirmationConfirm");
  confirmButton->SetAccent(true);
  alternativeButton = ActionButton(u"Alternative", u"ConfirmationAlternative");
  alternativeButton->visible = false;
  cancelButton = ActionButton(u"Cancel", u"ConfirmationCancel");
  confirmButton->onClick = [this] { Confirm(); };
  alternativeButton->onClick = [this] { Alternative(); };
  cancelButton->onClick = [this] { Dismiss(); };
  actions->AddChild(confirmButton);
  actions->AddChild(alternativeButton);
  actions->AddChild(cancelButton);
  card->AddChild(titleLabel);
  card->AddChild(messageLabel);
  card->AddChild(actions);
  card->SetAnchor(titleLabel, 20);
  AddChild(card);
}

void ConfirmationDialog::Show(std::u16string titleText, std::u16string messageText) {
  confirmButton->destructive = false;
  title = std::move(titleText);
  message = std::move(messageText);
  SetAccessibleName(title + u". " + message);
  OpenOverlay(*this, open);
  Focus();
}

void ConfirmationDialog::ShowConfirm(std::u16string titleText, std::u16string messageText,
                                     std::u16string confirm, std::u16string cancel) {
  wide = false;
  onAlternative = nullptr;
  alternativeButton->SetVisible(false);
  cancelButton->SetVisible(true);
  confirmButton->SetText(confirm.empty() ? u"Continue" : std::move(confirm));
  cancelButton->SetText(cancel.empty() ? u"Cancel" : std::move(cancel));
  Show(std::move(titleText), std::move(messageText));
}

void ConfirmationDialog::ShowChoice(std::u16string titleText, std::u16string messageText,
                                    std::u16string confirm, std::u16string alternative,
                                    std::u16string cancel) {
  wide = true;
  alternativeButton->SetVisible(true);
  cancelButton->SetVisible(true);
  confirmButton->SetText(confirm.empty() ? u"Continue" : std::move(confirm));
  alternativeButton->SetText(alternative.empty() ? u"Alternative" : std::move(alternative));
  cancelButton->SetText(cancel.empty() ? u"Cancel" : std::move(cancel));
  Show(std::move(titleText), std::move(messageText));
}

void ConfirmationDialog::ShowMessage(std::u16string titleText, std::u16string messageText,
                                     std::u16string button) {
  wide = false;
  onAlternative = nullptr;
  onCancel = nullptr;
  alternativeButton->SetVisible(false);
  cancelButton->SetVisible(false);
  confirmButton->SetText(button.empty() ? u"OK" : std::move(button));
  Show(std::move(titleText), std::move(messageText));
}

void ConfirmationDialog::CloseThen(std::function<void()> action) {
  const auto self = weak_from_this().lock();
  CloseOverlay(*this, open);
  if (onClosed) {
    auto closed = onClosed;
    closed();
  }
  if (action) action();
}

void ConfirmationDialog::Confirm() {
  if (open) CloseThen(onConfirm);
}

void ConfirmationDialog::Alternative() {
  if (open) CloseThen(onAlternative);
}

void ConfirmationDialog::Dismiss() {
  if (open) CloseThen(onCancel);
}

bool ConfirmationDialog::OnPointerUp(PointerEvent& e) {
  if (e.button == 1 && open && !RectContains(card->bounds, e.position)) Dismiss();
  return true;
}

bool ConfirmationDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kConfirmTab) return (e.modifiers & kModCtrl) != 0;
  if (e.key == kConfirmEscape) Dismiss();
  else if (e.key == kConfirmEnter) Confirm();
  return true;
}

void ConfirmationDialog::OnArrange(const Rect& r) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const float inner = 20 * scale;
  float width = std::min(std::max(r.width - 48 * scale, 240 * scale), (wide ? 560.0f : 440.0f) * scale);
  titleLabel->SetText(title);
  messageLabel->SetText(message);
  card->SetTitle(title);
  Size placed;
  for (int pass = 0; pass < 2; ++pass) {
    const float content = std::max(width - 2 * inner - 2 * s.borderWidth, 1.0f);
    actions->maximumSize.width = content;
    const float messageHeight = messageLabel->Measure({0, content, 0, kUnbounded}).height;
    const float actionsHeight = actions->Measure({0, content, 0, kUnbounded}).height;
    const float height = DialogTitleAreaHeight() + std::max(messageHeight, 72 * scale) +
                         2 * s.spaceL + actionsHeight;
    placed = CenterInParent(*card, r, {width, height}, 24 * scale);
    if (!(placed.width < width - 0.5f)) break;
    width = placed.width;
  }
  ElementLayout text;
  text.anchored = true;
  text.anchorMin[0] = 0;
  text.anchorMin[1] = 0;
  text.anchorMax[0] = 1;
  text.anchorMax[1] = 1;
  text.offsets[0] = inner;
  text.offsets[1] = DialogTitleAreaHeight();
  text.offsets[2] = inner;
  text.offsets[3] = 2 * s.spaceL + actions->desiredSize.height;
  messageLabel->SetLayout(text);
  ElementLayout row;
  row.anchored = true;
  row.anchorMin[0] = row.anchorMax[0] = 1;
  row.anchorMin[1] = row.anchorMax[1] = 1;
  row.pivot[0] = row.pivot[1] = 1;
  row.offsets[3] = s.spaceL;
  row.offsets[2] = std::min(inner, std::max(placed.width - 2 * s.borderWidth - actions->desiredSize.width, 0.0f));
  row.fixedSize[0] = actions->desiredSize.width;
  row.fixedSize[1] = actions->desiredSize.height;
  actions->SetLayout(row);
  ArrangeChildren(r);
}

}  // namespace crl::ui
