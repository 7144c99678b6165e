#pragma once

#include <string>

namespace crl::platform {

// Everything the crash dialog shows, and what the file operations behind its buttons read.
struct CrashDialogTexts {
  std::u16string productName;  // window title and caption of error boxes
  std::u16string headline;
  std::u16string message;
  std::u16string reportText;  // the full report
  std::u16string reportPath;
  std::u16string copyDetailsLabel;
  std::u16string copiedDetailsFeedback;
  std::u16string copyCrashLogsLabel;
  std::u16string copyCrashLogsFailedFeedback;
  std::u16string openReportFolderLabel;
  std::u16string communityLabel;
  std::u16string helpLink;  // empty hides the community button
  std::u16string closeLabel;
  std::u16string saveCrashLogsLabel;
  std::u16string savedFeedback;
  std::u16string saveDialogTitle;
  std::u16string saveDialogFilterName;
  std::u16string saveFailedFeedback;  // holds "{0}" for the chosen path
};

}  // namespace crl::platform
