#include "ui/settings/settings_dialog.h"

#include <algorithm>

#include "ui/core/virtual_keys.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kDialogKeyF = 'F';

// A child of the card at fixed distances from the card's edges; `right` < 0 leaves the width to
// `width`, `bottomAnchored` measures `top` from the bottom edge.
ElementLayout CardPlacement(float left, float top, float right, float width, float height,
                            bool bottomAnchored) {
  ElementLayout l;
  l.anchored = true;
  const float edge = bottomAnchored ? 1.0f : 0.0f;
  l.anchorMin[1] = l.anchorMax[1] = edge;
  l.pivot[1] = edge;
  l.fixedSize[1] = height;
  if (bottomAnchored) {
    l.offsets[3] = top;
  } else {
    l.offsets[1] = top;
  }
  if (left >= 0 && right >= 0) {
    l.anchorMin[0] = 0;
    l.anchorMax[0] = 1;
    l.offsets[0] = left;
    l.offsets[2] = right;
  } else if (left >= 0) {
    l.anchorMin[0] = l.anchorMax[0] = 0;
    l.offsets[0] = left;
    l.fixedSize[0] = width;
  } else {
    l.anchorMin[0] = l.anchorMax[0] = 1;
    l.pivot[0] = 1;
    l.offsets[2] = -right;
    l.fixedSize[0] = width;
  }
  return l;
}

float LargestFrameInset(const Insets& i) {
  return std::max(std::max(i.left, i.top), std::max(i.right, i.bottom));
}

}  // namespace

SettingsDialog::SettingsDialog() {
  SetAutomationId(u"SettingsDialog");
  SetAccessibleName(u"Settings");
  visible = false;
  clipChildren = false;
  focusable = true;
  focusScope = true;

  card = std::make_shared<DialogCard>();
  card->SetAutomationId(u"SettingsDialogCard");
  card->SetAccessibleName(u"Settings");
  card->SetTitle(u"Settings");
  title = std::make_shared<Label>(u"Settings");
  title->SetAutomationId(u"SettingsDialogTitle");
  title->textWeight = 1;
  title->textSizeToken = style_token::titleFontSize;
  title->SetLayout(CardPlacement(22, 14, 710, 0, 32, false));
  help = std::make_shared<Label>();
  help->SetAutomationId(u"SettingsDialogHelp");
  help->foregroundToken = style_token::textSecondary;
  help->SetLayout(CardPlacement(350, 17, 22, 0, 26, false));
  panel = std::make_shared<SettingsPanel>();
  ElementLayout panelLayout;
  panelLayout.anchored = true;
  panelLayout.offsets[0] = 20;
  panelLayout.offsets[1] = 54;
  panelLayout.offsets[2] = 20;
  panelLayout.offsets[3] = 70;
  panel->SetLayout(panelLayout);
  validation = std::make_shared<Label>();
  validation->SetAutomationId(u"SettingsValidation");
  validation->foregroundToken = style_token::error;
  validation->SetLayout(CardPlacement(180, 18, 238, 0, 34, true));
  resetButton = std::make_shared<Button>(u"Reset Section");
  resetButton->SetAutomationId(u"SettingsResetSection");
  resetButton->SetLayout(CardPlacement(22, 18, -1, 142, 34, true));
  cancelButton = std::make_shared<Button>(u"Cancel");
  cancelButton->SetAutomationId(u"SettingsCancel");
  cancelButton->SetLayout(CardPlacement(-1, 18, -126, 96, 34, true));
  okButton = std::make_shared<Button>(u"OK");
  okButton->SetAutomationId(u"SettingsOK");
  okButton->SetAccent(true);
  okButton->SetLayout(CardPlacement(-1, 18, -22, 92, 34, true));
  card->AddChild(title);
  card->AddChild(help);
  card->AddChild(panel);
  card->AddChild(validation);
  card->AddChild(resetButton);
  card->AddChild(cancelButton);
  card->AddChild(okButton);
  AddChild(card);

  // The dialog owns these children, so `this` outlives every call of their callbacks.
  okButton->onClick = [this] { Accept(); };
  cancelButton->onClick = [this] { Cancel(); };
  resetButton->onClick = [this] { ResetSection(); };
  panel->onSearchTextChanged = [this](const std::u16string&) { UpdateResetAvailability(); };
}

SettingsDialog::~SettingsDialog() = default;

void SettingsDialog::UpdateResetAvailability() {
  const bool enabled = !(resetDisabledWhileSearching && !panel->searchText.empty());
  resetButton->SetEnabled(enabled, u"Clear the search to reset a section.");
}

void SettingsDialog::Open() {
  if (isOpen) return;
  if (!validation->text.empty()) validation->SetText(u"");
  OpenOverlay(*this, isOpen);
  Invalidate(kDirtyAll);
  panel->searchBox->Focus();
  panel->searchBox->SelectAll();
  if (Window()) Announce(title->text + u" opened");
}

void SettingsDialog::Close() {
  if (!isOpen) return;
  const std::shared_ptr<Element> keep = shared_from_this();
  CloseOverlay(*this, isOpen);
  Invalidate(kDirtyAll);
  if (onClosed) {
    auto callback = onClosed;
    callback();
  }
}

void SettingsDialog::Accept() {
  const std::shared_ptr<Element> keep = shared_from_this();
  if (onAccept) {
    auto callback = onAccept;
    if (!callback()) return;
  }
  Close();
}

void SettingsDialog::Cancel() {
  const std::shared_ptr<Element> keep = shared_from_this();
  if (onCancel) {
    auto callback = onCancel;
    callback();
  }
  Close();
}

void SettingsDialog::ResetSection() {
  if (!onResetSection) return;
  const std::shared_ptr<Element> keep = shared_from_this();
  auto callback = onResetSection;
  callback(panel->currentPageId);
}

void SettingsDialog::SetTitle(std::u16string text) {
  title->SetText(text);
  card->SetTitle(text);
  card->SetAccessibleName(text);
  SetAccessibleName(std::move(text));
}

void SettingsDialog::SetHelpText(std::u16string text) { help->SetText(std::move(text)); }

void SettingsDialog::SetValidationMessage(std::u16string text) {
  if (text == validation->text) return;
  validation->SetText(text);
  if (isOpen && !text.empty()) Announce(text);
}

bool SettingsDialog::CaptionMode() { return CurrentChromePainter().ClassicLook(); }

Element* SettingsDialog::HitTest(Point point) { return OverlayHitTest(*this, isOpen, point); }

bool SettingsDialog::OnPointerDown(PointerEvent&) { return isOpen; }

bool SettingsDialog::OnKeyDown(KeyEvent& e) {
  if (!isOpen) return false;
  const KeyMod chord = e.modifiers & (kModCtrl | kModShift | kModAlt);
  if (e.key == vk::kEscape) {
    Cancel();
    return true;
  }
  if (e.key == kDialogKeyF && chord == kModCtrl) {
    panel->searchBox->Focus();
    panel->searchBox->SelectAll();
    return true;
  }
  return false;
}

void SettingsDialog::PaintBackground(Renderer& renderer) {
  renderer.FillRect(bounds, CurrentStyle().modalScrim);
}

void SettingsDialog::OnArrange(const Rect& r) {
  const Style& st = CurrentStyle();
  const float cardWidth = std::max(0.0f, std::min(r.width - 2 * st.spaceL, 1060.0f));
  const float cardHeight = std::max(0.0f, std::min(r.height - 2 * st.spaceL, 820.0f));
  const Rect cardRect{r.x + (r.width - cardWidth) / 2, r.y + (r.height - cardHeight) / 2, cardWidth,
                      cardHeight};
  const auto buttonWidth = [&](Button& b, float least) {
    return std::max(b.Measure({0, cardWidth, 0, 34}).width, least);
  };
  const float resetWidth = buttonWidth(*resetButton, 142);
  const float okWidth = buttonWidth(*okButton, 92);
  const float cancelWidth = buttonWidth(*cancelButton, 96);
  if (CaptionMode()) {
    const float c = st.titleBarHeight;
    const float f = LargestFrameInset(CurrentChromePainter().WindowFrameInsets());
    title->SetVisible(false);
    help->SetVisible(false);
    ElementLayout p;
    p.anchored = true;
    p.offsets[0] = p.offsets[2] = f + 12;
    p.offsets[1] = f + c + st.spaceS;
    p.offsets[3] = f + 54;
    panel->SetLayout(p);
    resetButton->SetLayout(CardPlacement(f + 12, f + 14, -1, resetWidth, 34, true));
    okButton->SetLayout(CardPlacement(-1, f + 14, -(f + 12), okWidth, 34, true));
    cancelButton->SetLayout(
        CardPlacement(-1, f + 14, -(f + 12 + okWidth + st.spaceL), cancelWidth, 34, true));
    validation->SetLayout(CardPlacement(f + 12 + resetWidth + st.spaceM, f + 18,
                                        f + 12 + okWidth + st.spaceL + cancelWidth + st.spaceL, 0,
                                        34, true));
  } else {
    const bool wide = cardWidth >= 760;
    const float titleHeight = std::max(st.spaceXS + st.titleFontSize, 32.0f);
    title->SetVisible(true);
    help->SetVisible(wide);
    title->SetLayout(CardPlacement(22, 14, wide ? 710 : 22, 0, titleHeight, false));
    ElementLayout p;
    p.anchored = true;
    p.offsets[0] = p.offsets[2] = 20;
    p.offsets[1] = std::max(titleHeight + 14 + st.spaceS, 54.0f);
    p.offsets[3] = 70;
    panel->SetLayout(p);
    resetButton->SetLayout(CardPlacement(22, 18, -1, resetWidth, 34, true));
    okButton->SetLayout(CardPlacement(-1, 18, -22, okWidth, 34, true));
    cancelButton->SetLayout(CardPlacement(-1, 18, -(22 + okWidth + st.spaceL), cancelWidth, 34, true));
    validation->SetLayout(CardPlacement(22 + resetWidth + st.spaceM, 18,
                                        22 + okWidth + st.spaceL + cancelWidth + st.spaceL, 0, 34,
                                        true));
  }
  card->Measure({cardWidth, cardWidth, cardHeight, cardHeight});
  card->Arrange(cardRect);
}

}  // namespace crl::ui
