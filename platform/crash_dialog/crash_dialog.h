#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crash/crash_dialog_texts.h"
#include "platform/dialogs/message_box.h"

namespace crl::platform {

// The window that tells the user the program stopped, shows the report and offers to copy it,
// to copy or save the crash logs, to open the report's folder and to follow the help link. It is
// drawn by a process of its own (the program started again) once the interface toolkit can draw
// it; this part owns what that window shows and where, and what its buttons do.

// Control ids, as the window and its commands name them.
enum CrashDialogControl : int {
  kCrashDialogOk = 1,
  kCrashDialogClose = 2,
  kCrashDialogCopyDetails = 100,
  kCrashDialogOpenReportFolder = 101,
  kCrashDialogHelpLink = 102,
  kCrashDialogSaveCrashLogs = 103,
  kCrashDialogCopyCrashLogs = 104,
  kCrashDialogIcon = 200,
  kCrashDialogHeading = 201,
  kCrashDialogMessage = 202,
  kCrashDialogDetails = 203,
};

// Timers that put a button's own label back after its feedback was shown.
enum CrashDialogTimer : int {
  kCopyDetailsLabelTimer = 1,
  kSaveCrashLogsLabelTimer = 2,
  kCopyCrashLogsLabelTimer = 3,
};
inline constexpr int kCrashDialogFeedbackMs = 1500;

// A copy of the text in which every line feed is preceded by a carriage return, as the report
// file and the copied details have them.
std::u16string ToCrLf(std::u16string_view text);

// --- Layout -----------------------------------------------------------------------------------

struct DialogRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  bool operator==(const DialogRect&) const = default;
};

struct CrashDialogLayoutInputs {
  int dpi = 96;
  // The work area of the window's monitor; unknown: 1280 by 800 at the origin.
  std::optional<DialogRect> workArea;
  // Width in pixels of a label in the dialog's font at `dpi`.
  std::function<int(std::u16string_view)> measureText;
};

// Where everything goes. Lengths are pixels at the window's DPI; control positions are in the
// client area, the window's in screen coordinates.
struct CrashDialogLayout {
  DialogRect window;  // the client area, centred in the work area
  DialogRect icon;
  DialogRect heading;
  DialogRect message;
  DialogRect details;
  // Copy details, copy crash logs, save crash logs, open report folder, help link; a button
  // that is not shown (the help link without a link) has no rectangle.
  std::array<std::optional<DialogRect>, 5> buttons;
  DialogRect close;
  int rows = 1;
};

inline constexpr std::array<int, 5> kCrashDialogRowButtons = {
    kCrashDialogCopyDetails, kCrashDialogCopyCrashLogs, kCrashDialogSaveCrashLogs,
    kCrashDialogOpenReportFolder, kCrashDialogHelpLink};

// A 960 by 680 window at most (nine tenths of the work area on small screens), the buttons in
// rows along the bottom that wrap when they do not fit beside the close button, and the details
// box filling the room between the message and the buttons.
CrashDialogLayout LayoutCrashDialog(const CrashDialogTexts& texts,
                                    const CrashDialogLayoutInputs& inputs);

// --- Behaviour ---------------------------------------------------------------------------------

// What the controller asks of the window that shows it.
class CrashDialogWindow {
 public:
  virtual ~CrashDialogWindow() = default;
  virtual void SetText(int control, std::u16string text) = 0;
  virtual void Hide(int control) = 0;
  // Starting a running timer starts it over.
  virtual void StartTimer(int timer, int milliseconds) = 0;
  virtual void StopTimer(int timer) = 0;
  virtual void End() = 0;
  virtual NativeWindowHandle Handle() const = 0;
};

// What the buttons do outside the window.
class CrashDialogActions {
 public:
  virtual ~CrashDialogActions() = default;
  virtual bool CopyText(std::u16string_view text) = 0;
  virtual bool CopyCrashLogs(const CrashDialogTexts& texts) = 0;
  // True when saved; `chosenPath` is empty when the user cancelled.
  virtual bool SaveCrashLogs(NativeWindowHandle owner, const CrashDialogTexts& texts,
                             std::filesystem::path* chosenPath) = 0;
  virtual void ShowError(NativeWindowHandle owner, std::u16string title, std::u16string text) = 0;
  virtual void RevealReport(std::u16string_view reportPath) = 0;
  virtual void OpenLink(std::u16string_view link) = 0;
};

// The clipboard, the crash files, an error box, the file manager and the default browser.
std::unique_ptr<CrashDialogActions> MakeCrashDialogActions();

class CrashDialogController {
 public:
  CrashDialogController(const CrashDialogTexts& texts, CrashDialogWindow& window,
                        CrashDialogActions& actions);

  // Fills the controls; the help link button is hidden when there is no link.
  void Initialize();
  // True when the command was one of the dialog's.
  bool OnCommand(int control);
  void OnTimer(int timer);
  void OnClose();

 private:
  void ShowFeedback(int control, const std::u16string& feedback, int timer);

  const CrashDialogTexts& texts_;
  CrashDialogWindow& window_;
  CrashDialogActions& actions_;
};

// --- Showing ----------------------------------------------------------------------------------

// Shows the dialog and returns when the user closed it. Installed by the interface layer, which
// runs the window in a process of its own.
using CrashDialogPresenter = std::function<void(const CrashDialogTexts&)>;
void SetCrashDialogPresenter(CrashDialogPresenter presenter);

// False at once, as a suppressed dialog, while no presenter is installed.
bool ShowCrashDialog(const CrashDialogTexts& texts);

}  // namespace crl::platform
