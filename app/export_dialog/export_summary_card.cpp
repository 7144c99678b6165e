#include "app/export_dialog/export_summary_card.h"

#include <string_view>
#include <utility>

#include "platform/language/localized_format.h"
#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "ui/theme/style.h"

namespace rhv::app {

ExportSummaryCard::ExportSummaryCard() : StackPanel(1) {
  SetAutomationId(u"ExportSummaryCard");
  titleLabel = std::make_shared<crl::ui::Label>();
  valueLabel = std::make_shared<crl::ui::Label>();
  valueLabel->SetLiteral(true);
  detailLabel = std::make_shared<crl::ui::Label>();
  detailLabel->SetWrap(true);
  noteLabel = std::make_shared<crl::ui::Label>();
  noteLabel->SetWrap(true);
  noteLabel->SetVisible(false);
  actionButton = std::make_shared<crl::ui::Button>();
  actionButton->SetAutomationId(u"ExportSummaryAction");
  actionButton->SetVisible(false);
  for (const auto& child : std::initializer_list<std::shared_ptr<crl::ui::Element>>{
           titleLabel, valueLabel, detailLabel, noteLabel, actionButton}) {
    AddChild(child);
  }
  ComposeAccessibleName();
}

void ExportSummaryCard::SetTitleAndValue(std::u16string title, std::u16string value) {
  titleLabel->SetText(std::move(title));
  valueLabel->SetText(std::move(value));
  ComposeAccessibleName();
}

void ExportSummaryCard::SetDetail(std::u16string detail) {
  detailLabel->SetText(std::move(detail));
  ComposeAccessibleName();
}

void ExportSummaryCard::SetNote(std::u16string format, int32_t tone,
                                std::vector<std::u16string> arguments) {
  noteLabel->SetVisible(!format.empty());
  noteFormat = std::move(format);
  noteArguments = std::move(arguments);
  noteRevision = crl::platform::LanguageRevision();
  if (noteArguments.empty()) {
    noteLabel->SetLiteral(false);
    noteLabel->SetText(noteFormat);
  } else {
    const std::vector<std::u16string_view> views(noteArguments.begin(), noteArguments.end());
    noteLabel->SetLiteral(true);
    noteLabel->SetText(crl::platform::FormatLocalized(noteFormat, views));
  }
  namespace token = crl::ui::style_token;
  if (tone == kToneNormal) noteLabel->SetForegroundToken(token::textSecondary);
  else if (tone == kToneWarning) noteLabel->SetForegroundToken(token::warning);
  else if (tone == kToneError) noteLabel->SetForegroundToken(token::error);
  ComposeAccessibleName();
}

void ExportSummaryCard::SetAction(std::u16string label, std::function<void()> action) {
  const bool shown = !label.empty() && action;
  actionButton->SetText(std::move(label));
  actionButton->onClick = std::move(action);
  actionButton->SetVisible(shown);
  ComposeAccessibleName();
  Invalidate(crl::ui::kDirtyAll);
}

void ExportSummaryCard::ComposeAccessibleName() {
  std::u16string name = crl::platform::FormatLocalized(u"Output Review. {0}", {titleLabel->text});
  const auto append = [&name](const crl::ui::Label& label) {
    if (label.text.empty()) return;
    name += u' ';
    name += label.verbatim ? label.text : crl::platform::Translate(label.text);
  };
  append(*valueLabel);
  append(*detailLabel);
  if (noteLabel->visible) append(*noteLabel);
  SetAccessibleName(std::move(name));
}

}  // namespace rhv::app
