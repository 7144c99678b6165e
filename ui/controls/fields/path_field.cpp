#include "ui/controls/fields/path_field.h"

#include <algorithm>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

PathField::PathField(PathFieldKind k) : kind(k) {
  textBox = std::make_shared<TextBox>();
  textBox->clearButton = false;
  browseButton = std::make_shared<IconButton>(u"", 30);
  browseButton->SetIconSvg(kMoreGlyph);
  browseButton->focusable = true;
  textBox->onChange = [this](const std::u16string& text) {
    if (onPathChanged) {
      auto callback = onPathChanged;
      callback(text);
    }
  };
  textBox->onSubmit = [this] {
    if (onPathSubmit) {
      auto callback = onPathSubmit;
      callback();
    }
  };
  browseButton->onClick = [this] {
    if (onBrowse) {
      auto callback = onBrowse;
      callback();
    }
  };
  AddChild(textBox);
  AddChild(browseButton);
  ApplyKindTexts();
}

void PathField::ApplyKindTexts() {
  textBox->overflow =
      kind == PathFieldKind::kOutputFile ? TextOverflow::kLeadingEllipsis : TextOverflow::kMiddleEllipsis;
  switch (kind) {
    case PathFieldKind::kFolder:
      browseButton->SetAccessibleName(u"Browse for Folder");
      browseButton->SetTooltip(u"Choose a folder...");
      break;
    case PathFieldKind::kOutputFile:
      browseButton->SetAccessibleName(u"Choose Output File");
      browseButton->SetTooltip(u"Choose an output file...");
      break;
    default:
      browseButton->SetAccessibleName(u"Browse for File");
      browseButton->SetTooltip(u"Choose a file...");
      break;
  }
}

bool PathField::SetPath(std::u16string path) {
  if (path.find(u'\0') != std::u16string::npos) return false;
  textBox->SetText(std::move(path));
  return true;
}

void PathField::SetPlaceholder(std::u16string text) {
  textBox->SetPlaceholder(std::move(text));
}

Size PathField::GetMinimumSize() const {
  Size size = minimumSize;
  size.height = std::max(size.height, textBox->GetMinimumSize().height);
  return size;
}

Size PathField::OnMeasure(const SizeConstraints& c) {
  const float width = preferredSize.width > 0 ? preferredSize.width : 240 * UiScale();
  const float height = preferredSize.height > 0 ? preferredSize.height : CurrentStyle().controlHeight;
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void PathField::OnArrange(const Rect& r) {
  const float button = std::min(r.width, CurrentStyle().toolButtonSize);
  const float gap = r.width > button ? CurrentStyle().spaceXS : 0.0f;
  const float boxWidth = std::max(r.width - button - gap, 0.0f);
  const Rect box{r.x, r.y, boxWidth, r.height};
  const Rect browse{r.x + boxWidth + gap, r.y, button, r.height};
  textBox->Measure({box.width, box.width, box.height, box.height});
  textBox->Arrange(box);
  browseButton->Measure({browse.width, browse.width, browse.height, browse.height});
  browseButton->Arrange(browse);
}

}  // namespace crl::ui
