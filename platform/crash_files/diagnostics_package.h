#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/crash/crash_report_text.h"
#include "platform/crash/crash_reporter_state.h"

namespace crl::platform {

// A file the application adds to a diagnostics package below "project/": a plain name (no
// folders) and its bytes.
using DiagnosticsAttachment = CrashAttachment;

inline constexpr std::size_t kMaxDiagnosticsAttachments = 64;

// Saves a diagnostics package at `zipPath`: the report, a README, the last 1 MiB of the log, the
// ten newest crash reports and the attachments, at most 64 MiB of data in all. Runs on a
// background worker; `cancel` (may be empty) is asked between steps and while the archive is
// written. False with one complete sentence in `error` (may be null) when the package is refused
// or cancelled; nothing is written to `zipPath` before everything was gathered.
bool WriteDiagnosticsPackage(const std::filesystem::path& zipPath,
                             const DiagnosticsReportInputs& inputs,
                             const std::vector<DiagnosticsAttachment>& attachments,
                             std::u16string* error, const std::function<bool()>& cancel);

// The file name the save dialog proposes: the application name as registered,
// "-diagnostics-", the time stamp of now and ".zip".
std::u16string DefaultDiagnosticsPackageName();

}  // namespace crl::platform
