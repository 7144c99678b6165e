#pragma once

#include <atomic>
#include <string_view>

#include "platform/crash/crash_dialog_texts.h"
#include "platform/crash/crash_report_text.h"

namespace crl::platform {

// What happens once a crash has been captured, on the one reporting thread: the report file, two
// lines on standard error and, when the reporter allows it, the crash dialog. The caller ends
// the process afterwards.
//
// Standard error gets "<product> crashed: <kind>[, <details>]" and "Crash report: <path>" (or
// "Crash report could not be written to: <path>").
void ReportCapturedCrash(CrashDetails& details);

// Writes `text` straight to standard error's descriptor, from any thread on the crash path
// (async-signal-safe): the stream's lock may belong to the thread that crashed. SIGPIPE stays
// blocked on the calling thread afterwards, so that a reader that went away cannot end the
// process before it ends by its own signal or exit code.
void WriteCrashText(std::string_view text);

// The dialog's texts, translated: headline, message, labels and feedback around the report.
CrashDialogTexts MakeCrashDialogTexts(std::u16string_view reportText,
                                      std::u16string_view reportPath);

// Set while the crash dialog is open, so that the time the user spends reading it does not count
// against the report's deadline.
std::atomic<bool>& CrashDialogOpenFlag();

}  // namespace crl::platform
