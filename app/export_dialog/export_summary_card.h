#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/basic/button.h"
#include "ui/controls/basic/label.h"
#include "ui/core/containers.h"

namespace rhv::app {

// The card that sums up an export: a title and a value, a detail line, a note in one of three
// tones and an optional action. The export dialog, the export queue and the GIF export use it.
class ExportSummaryCard : public crl::ui::StackPanel {
 public:
  static constexpr int32_t kToneNormal = 0, kToneWarning = 1, kToneError = 2;

  ExportSummaryCard();

  void SetTitleAndValue(std::u16string title, std::u16string value);
  void SetDetail(std::u16string detail);
  // With arguments the note is formatted now ("{0}", "{1}" … filled in after the lookup) and shown
  // as it is; without, the note label looks its text up itself. Other tones keep the colour.
  void SetNote(std::u16string format, int32_t tone, std::vector<std::u16string> arguments);
  // The button shows only with both a caption and an action.
  void SetAction(std::u16string label, std::function<void()> action);

  std::shared_ptr<crl::ui::Label> titleLabel;
  std::shared_ptr<crl::ui::Label> valueLabel;
  std::shared_ptr<crl::ui::Label> detailLabel;
  std::shared_ptr<crl::ui::Label> noteLabel;
  std::shared_ptr<crl::ui::Button> actionButton;
  std::u16string noteFormat;
  std::vector<std::u16string> noteArguments;
  uint64_t noteRevision = 0;

 private:
  void ComposeAccessibleName();
};

}  // namespace rhv::app
