#include "platform/crash_dialog/crash_dialog.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/crash_files/crash_files.h"
#include "platform/language/localized_format.h"
#include "platform/system/shell.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

// MulDiv(value, dpi, 96): rounded to the nearest pixel.
int Scale(int value, int dpi) {
  const long long product = static_cast<long long>(value) * dpi;
  return static_cast<int>(product >= 0 ? (product + 48) / 96 : -((-product + 48) / 96));
}

const std::u16string& LabelOf(const CrashDialogTexts& texts, int control) {
  switch (control) {
    case kCrashDialogCopyDetails:
      return texts.copyDetailsLabel;
    case kCrashDialogCopyCrashLogs:
      return texts.copyCrashLogsLabel;
    case kCrashDialogSaveCrashLogs:
      return texts.saveCrashLogsLabel;
    case kCrashDialogOpenReportFolder:
      return texts.openReportFolderLabel;
    case kCrashDialogHelpLink:
      return texts.communityLabel;
    default:
      return texts.closeLabel;
  }
}

class PlatformCrashDialogActions final : public CrashDialogActions {
 public:
  bool CopyText(std::u16string_view text) override { return CopyTextToClipboard(text); }
  bool CopyCrashLogs(const CrashDialogTexts& texts) override {
    return CopyCrashLogsToClipboard(texts, nullptr, nullptr);
  }
  bool SaveCrashLogs(NativeWindowHandle owner, const CrashDialogTexts& texts,
                     std::filesystem::path* chosenPath) override {
    return SaveCrashLogsAs(owner, texts, chosenPath, nullptr);
  }
  void ShowError(NativeWindowHandle owner, std::u16string title, std::u16string text) override {
    ShowAlert(owner, std::move(title), std::move(text), MessageBoxIcon::Error);
  }
  void RevealReport(std::u16string_view reportPath) override { RevealInExplorer(reportPath); }
  void OpenLink(std::u16string_view link) override { OpenWithShell(link); }
};

std::mutex& PresenterMutex() {
  static std::mutex mutex;
  return mutex;
}

CrashDialogPresenter& Presenter() {
  static CrashDialogPresenter* const presenter = new CrashDialogPresenter();
  return *presenter;
}

}  // namespace

std::u16string ToCrLf(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 128);
  for (const char16_t unit : text) {
    if (unit == u'\n') out += u'\r';
    out += unit;
  }
  return out;
}

CrashDialogLayout LayoutCrashDialog(const CrashDialogTexts& texts,
                                    const CrashDialogLayoutInputs& inputs) {
  const int dpi = inputs.dpi > 0 ? inputs.dpi : 96;
  const auto s = [dpi](int value) { return Scale(value, dpi); };
  const auto buttonWidth = [&](int control) {
    const int text = inputs.measureText ? inputs.measureText(LabelOf(texts, control)) : 0;
    return std::max(s(96), text + s(28));
  };

  CrashDialogLayout layout;
  const DialogRect work = inputs.workArea.value_or(DialogRect{0, 0, 1280, 800});
  const int width = std::min(s(960), work.width * 9 / 10);
  const int height = std::min(s(680), work.height * 9 / 10);
  layout.window = {work.x + (work.width - width) / 2, work.y + (work.height - height) / 2, width,
                   height};

  layout.icon = {s(16), s(16), s(32), s(32)};
  layout.heading = {s(64), s(18), width - s(80), s(22)};
  layout.message = {s(64), s(44), width - s(80), s(44)};

  const int closeWidth = buttonWidth(kCrashDialogClose);
  const int limit = width - s(32) - closeWidth - s(8);
  // Row and x of each shown button.
  std::array<std::optional<std::pair<int, int>>, 5> placed;
  int row = 0;
  int rowWidth = 0;
  bool rowEmpty = true;
  std::array<int, 5> widths{};
  for (std::size_t i = 0; i < kCrashDialogRowButtons.size(); ++i) {
    const int control = kCrashDialogRowButtons[i];
    if (control == kCrashDialogHelpLink && texts.helpLink.empty()) continue;
    widths[i] = buttonWidth(control);
    if (!rowEmpty && rowWidth + s(8) + widths[i] > limit) {
      ++row;
      rowWidth = 0;
      rowEmpty = true;
    }
    const int x = s(16) + (rowEmpty ? 0 : rowWidth + s(8));
    rowWidth += (rowEmpty ? 0 : s(8)) + widths[i];
    rowEmpty = false;
    placed[i] = std::make_pair(row, x);
  }
  layout.rows = row + 1;
  const int firstRowTop = height - s(16) - s(30) * layout.rows - s(8) * (layout.rows - 1);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    if (!placed[i]) continue;
    layout.buttons[i] =
        DialogRect{placed[i]->second, firstRowTop + placed[i]->first * s(38), widths[i], s(30)};
  }
  layout.details = {s(16), s(96), width - s(32), std::max(0, firstRowTop - s(8) - s(96))};
  layout.close = {width - s(16) - closeWidth, height - s(16) - s(30), closeWidth, s(30)};
  return layout;
}

CrashDialogController::CrashDialogController(const CrashDialogTexts& texts,
                                             CrashDialogWindow& window, CrashDialogActions& actions)
    : texts_(texts), window_(window), actions_(actions) {}

void CrashDialogController::Initialize() {
  window_.SetText(kCrashDialogHeading, texts_.headline);
  window_.SetText(kCrashDialogMessage, texts_.message);
  window_.SetText(kCrashDialogDetails, texts_.reportText);
  for (const int control : kCrashDialogRowButtons)
    window_.SetText(control, LabelOf(texts_, control));
  window_.SetText(kCrashDialogClose, texts_.closeLabel);
  if (texts_.helpLink.empty()) window_.Hide(kCrashDialogHelpLink);
}

void CrashDialogController::ShowFeedback(int control, const std::u16string& feedback, int timer) {
  window_.SetText(control, feedback);
  window_.StartTimer(timer, kCrashDialogFeedbackMs);
}

bool CrashDialogController::OnCommand(int control) {
  switch (control) {
    case kCrashDialogOk:
    case kCrashDialogClose:
      window_.End();
      return true;
    case kCrashDialogCopyDetails:
      // "Copied" promises that the details are on the clipboard.
      if (actions_.CopyText(ToCrLf(texts_.reportText)))
        ShowFeedback(control, texts_.copiedDetailsFeedback, kCopyDetailsLabelTimer);
      return true;
    case kCrashDialogCopyCrashLogs:
      if (actions_.CopyCrashLogs(texts_)) {
        ShowFeedback(control, texts_.copiedDetailsFeedback, kCopyCrashLogsLabelTimer);
      } else {
        actions_.ShowError(window_.Handle(), texts_.productName,
                           texts_.copyCrashLogsFailedFeedback);
      }
      return true;
    case kCrashDialogSaveCrashLogs: {
      std::filesystem::path chosen;
      if (actions_.SaveCrashLogs(window_.Handle(), texts_, &chosen)) {
        ShowFeedback(control, texts_.savedFeedback, kSaveCrashLogsLabelTimer);
      } else if (!chosen.empty()) {
        actions_.ShowError(
            window_.Handle(), texts_.productName,
            FormatLocalized(texts_.saveFailedFeedback, {WidenText(chosen.string())}));
      }
      return true;
    }
    case kCrashDialogOpenReportFolder:
      actions_.RevealReport(texts_.reportPath);
      return true;
    case kCrashDialogHelpLink:
      actions_.OpenLink(texts_.helpLink);
      return true;
    default:
      return false;
  }
}

void CrashDialogController::OnTimer(int timer) {
  window_.StopTimer(timer);
  switch (timer) {
    case kCopyDetailsLabelTimer:
      window_.SetText(kCrashDialogCopyDetails, texts_.copyDetailsLabel);
      break;
    case kCopyCrashLogsLabelTimer:
      window_.SetText(kCrashDialogCopyCrashLogs, texts_.copyCrashLogsLabel);
      break;
    case kSaveCrashLogsLabelTimer:
      window_.SetText(kCrashDialogSaveCrashLogs, texts_.saveCrashLogsLabel);
      break;
    default:
      break;
  }
}

void CrashDialogController::OnClose() {
  window_.End();
}

std::unique_ptr<CrashDialogActions> MakeCrashDialogActions() {
  return std::make_unique<PlatformCrashDialogActions>();
}

void SetCrashDialogPresenter(CrashDialogPresenter presenter) {
  std::lock_guard lock(PresenterMutex());
  Presenter() = std::move(presenter);
}

bool ShowCrashDialog(const CrashDialogTexts& texts) {
  CrashDialogPresenter presenter;
  {
    std::lock_guard lock(PresenterMutex());
    presenter = Presenter();
  }
  if (!presenter) return false;
  presenter(texts);
  return true;
}

}  // namespace crl::platform
