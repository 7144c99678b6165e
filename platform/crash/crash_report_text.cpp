#include "platform/crash/crash_report_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/crash/framework_build_stamp.h"
#include "platform/crash/report_format.h"
#include "platform/files/posix_file.h"
#include "platform/identity/app_identity.h"
#include "platform/identity/theme_id.h"
#include "platform/language/system_locale.h"
#include "platform/language/ui_language.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

extern char** environ;

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kReservedReportUnits = 16384;
constexpr uint64_t kLogFallbackBytes = 6144;
constexpr std::size_t kMaxSections = 8;
constexpr std::size_t kMaxSectionLines = 80;
constexpr std::size_t kMaxSectionLineUnits = 400;
// Command lines and paths are read through bounded reads: a report must stay small even for a
// process started with an enormous command line.
constexpr std::size_t kMaxCommandLineBytes = 64 * 1024;

void AppendLine(std::u16string& out, std::u16string_view label, std::u16string_view value,
                bool indented) {
  if (value.empty()) return;
  if (indented) out += u"  ";
  out += label;
  out += u": ";
  out += value;
  out += u'\n';
}

void AppendIndentedLines(std::u16string& out, const std::vector<std::u16string>& lines) {
  for (const std::u16string& line : lines) {
    out += u"  ";
    out += line;
    out += u'\n';
  }
}

std::u16string ProductName(const CrashReporterState& state) {
  return state.productName.empty() ? ui::CurrentAppIdentity().displayName : state.productName;
}

std::optional<std::tm> LocalTime(int64_t ticks) {
  const std::time_t seconds = static_cast<std::time_t>(ticks / 10'000'000);
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  return local;
}

// As the kernel reports it: the arguments separated by single blanks.
std::u16string CommandLine() {
  std::string bytes =
      ReadRegularFile("/proc/self/cmdline", kMaxCommandLineBytes).value_or(std::string{});
  while (!bytes.empty() && bytes.back() == '\0')
    bytes.pop_back();
  std::replace(bytes.begin(), bytes.end(), '\0', ' ');
  return WidenText(bytes);
}

std::u16string SessionLine(const CrashReporterState& state, bool diagnostics, int64_t now) {
  std::u16string line = u"started " + FormatReportTime(state.startTimeWall);
  line += diagnostics ? u", captured " : u", crashed ";
  line += FormatReportTime(now);
  const long long uptime =
      std::max<long long>(0, (SteadyClockNanosNow() - state.startTimeSteady) / 1'000'000'000);
  line += u" (uptime " +
          FormatReportText("%lld:%02lld:%02lld", uptime / 3600, (uptime / 60) % 60, uptime % 60) +
          u")";
  return line;
}

std::u16string BuildLine(const CrashReporterState& state) {
#ifdef NDEBUG
  constexpr const char* kConfiguration = "Release";
#else
  constexpr const char* kConfiguration = "Debug";
#endif
#if defined(__clang__)
  const std::u16string compiler =
      FormatReportText("Clang %d.%d.%d", __clang_major__, __clang_minor__, __clang_patchlevel__);
#elif defined(__GNUC__)
  const std::u16string compiler =
      FormatReportText("GCC %d.%d.%d", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#else
  const std::u16string compiler = u"unknown compiler 0.0.0";
#endif
  std::u16string line = state.build;
  if (!line.empty()) line += u' ';
  line += u"(" + WidenText(kConfiguration) + u", " + compiler + u")";
  return line;
}

std::u16string LanguageLine() {
  const std::u16string current = CurrentLanguage();
  const std::u16string requested = CurrentLanguageSetting();
  std::u16string line = current;
  if (!requested.empty() && requested != current) line += u" (requested " + requested + u")";
  const std::u16string locale = UserLocaleName();
  if (!locale.empty()) line += u", system " + locale;
  return line;
}

void AppendConfiguration(std::u16string& out, CrashReporterState& state) {
  out += u"\nConfiguration\n";
  AppendLine(out, u"Executable", WidenText(ExecutablePath()), true);
  const fs::path dataDir = fs::path(NarrowText(state.crashFolder)).parent_path();
  AppendLine(out, u"Data directory", WidenText(dataDir.string()), true);
  if (!dataDir.empty()) {
    const fs::path settings = dataDir / NarrowText(ui::CurrentAppIdentity().settingsFileName);
    AppendLine(out, u"Settings", WidenText(settings.string()), true);
  }
  AppendLine(out, u"UI language", LanguageLine(), true);
  AppendLine(out, u"Theme", WidenText(ui::CurrentThemeId()), true);
  AppendLine(out, u"Command line", CommandLine(), true);
  for (const std::u16string& entry : ReportEnvironmentVariables())
    AppendLine(out, u"Environment", entry, true);

  std::unique_lock lock(state.lock, std::try_to_lock);
  if (!lock.owns_lock()) {
    out += u"  (facts unavailable: the lock was held at the time of the crash)\n";
    return;
  }
  for (const auto& [key, value] : state.facts)
    AppendLine(out, key, value, true);
}

void AppendSections(std::u16string& out) {
  for (const CrashReportSection& section : GatherReportSections()) {
    if (section.title.empty()) continue;
    out += u'\n';
    out += section.title;
    out += u'\n';
    if (section.lines.empty()) {
      out += u"  (nothing to report)\n";
    } else {
      AppendIndentedLines(out, section.lines);
    }
  }
}

void AppendRecentLog(std::u16string& out, CrashReporterState& state, bool diagnostics) {
  out += u"\nRecent log\n";
  bool any = false;
  {
    std::unique_lock lock(state.lock, std::try_to_lock);
    if (lock.owns_lock() && !state.recentLog.empty()) {
      for (const std::u16string& line : state.recentLog) {
        out += u"  ";
        out += line;
        out += u'\n';
      }
      any = true;
    }
  }
  if (!any && !diagnostics) {
    const std::u16string tail = ReadLogTail(fs::path(NarrowText(state.logPath)), kLogFallbackBytes);
    if (!tail.empty()) {
      std::size_t start = 0;
      for (;;) {
        const std::size_t end = tail.find(u'\n', start);
        out += u"  ";
        out.append(tail, start, end == std::u16string::npos ? std::u16string::npos : end - start);
        out += u'\n';
        if (end == std::u16string::npos) break;
        start = end + 1;
      }
      any = true;
    }
  }
  if (!any) out += u"  (nothing logged)\n";
}

}  // namespace

std::u16string ExceptionCodeName(uint32_t code) {
  switch (code) {
    case 0x80000003:
      return u"Breakpoint";
    case 0x80000004:
      return u"Single step";
    case 0xC0000005:
      return u"Access violation";
    case 0xC0000006:
      return u"In-page error";
    case 0xC0000008:
      return u"Invalid handle";
    case 0xC000001D:
      return u"Illegal instruction";
    case 0xC0000025:
      return u"Noncontinuable exception";
    case 0xC0000026:
      return u"Invalid disposition";
    case 0xC000008C:
      return u"Array bounds exceeded";
    case 0xC000008D:
      return u"Floating-point denormal operand";
    case 0xC000008E:
      return u"Floating-point divide by zero";
    case 0xC000008F:
      return u"Floating-point inexact result";
    case 0xC0000090:
      return u"Floating-point invalid operation";
    case 0xC0000091:
      return u"Floating-point overflow";
    case 0xC0000092:
      return u"Floating-point stack check";
    case 0xC0000093:
      return u"Floating-point underflow";
    case 0xC0000094:
      return u"Integer divide by zero";
    case 0xC0000095:
      return u"Integer overflow";
    case 0xC0000096:
      return u"Privileged instruction";
    case 0xC00000FD:
      return u"Stack overflow";
    case 0xC0000135:
      return u"DLL not found";
    case 0xC0000142:
      return u"DLL initialization failed";
    case 0xC0000374:
      return u"Heap corruption";
    case 0xC0000409:
      return u"Stack buffer overrun or fast fail";
    case 0xC0000420:
      return u"Assertion failure";
    case 0xC0000602:
      return u"Fail fast";
    case 0xE06D7363:
      return u"C++ exception";
    default:
      return FormatReportText("Exception 0x%08X", code);
  }
}

std::u16string CrashReportText(const CrashDetails& details, std::u16string_view reportPath,
                               bool diagnostics) {
  CrashReporterState& state = GetCrashReporterState();
  const int64_t now = WallClockTicksNow();
  const std::u16string product = ProductName(state);

  std::u16string out;
  out.reserve(kReservedReportUnits);

  // Title.
  const std::u16string title = product + (diagnostics ? u" diagnostics report" : u" crash report");
  out += title;
  out += u'\n';
  out.append(title.size(), u'=');
  out += u'\n';

  // Program and process.
  std::u16string productLine = product;
  if (!state.version.empty()) productLine += u" " + state.version;
  AppendLine(out, u"Product", productLine, false);
  AppendLine(out, u"Build", BuildLine(state), false);
  AppendLine(out, u"Framework", u"built " + FrameworkBuildStamp(), false);
  AppendLine(out, u"Platform", u"Linux", false);
  if (state.configured) {
    AppendLine(out, u"Session", SessionLine(state, diagnostics, now), false);
  } else {
    AppendLine(out, diagnostics ? u"Captured" : u"Crashed", FormatReportTime(now), false);
  }
  const std::string executable = ExecutablePath();
  const std::string executableName = fs::path(executable).filename().string();
  std::u16string process = WidenText(executableName);
  process += FormatReportText(" (PID %llu), thread %llu", static_cast<unsigned long long>(getpid()),
                              static_cast<unsigned long long>(details.threadId));
  if (details.onUiThread) process += u" (UI thread)";
  AppendLine(out, u"Process", process, false);
  if (!diagnostics) AppendLine(out, u"Report", reportPath, false);
  for (const std::u16string& companion : details.companionFiles) {
    const bool dump = fs::path(NarrowText(companion)).extension() == ".dmp";
    AppendLine(out, dump ? u"Minidump" : u"Companion", companion, false);
  }
  AppendLine(out, u"Log", state.logPath, false);

  if (!diagnostics) {
    out += u"\nException\n";
    AppendLine(out, u"Kind", details.kind, true);
    AppendLine(out, u"Details", details.details, true);
    AppendLine(out, u"Location", details.location, true);
    out += u"\nStack\n";
    if (details.stackFrames.empty()) out += u"  (no frames captured)\n";
    for (std::size_t i = 0; i < details.stackFrames.size(); ++i) {
      out += u"  " + FormatReportText("%2zu", i) + u"  ";
      out += details.stackFrames[i];
      out += u'\n';
    }
    if (!details.modules.empty()) {
      out += u"\nModules\n";
      AppendIndentedLines(out, details.modules);
    }
  }

  out += u"\nSystem\n";
  out += state.systemText.empty() ? std::u16string(u"  (not collected)\n") : state.systemText;

  AppendConfiguration(out, state);
  AppendSections(out);
  AppendRecentLog(out, state, diagnostics);

  if (!state.helpLink.empty()) out += u"\nGet help: " + state.helpLink + u"\n";
  return out;
}

DiagnosticsReportInputs BuildDiagnosticsReport() {
  CrashReporterState& state = GetCrashReporterState();
  CrashDetails details;
  details.threadId = CurrentThreadId();
  details.onUiThread = details.threadId == state.uiThreadId;
  DiagnosticsReportInputs inputs;
  inputs.reportText = CrashReportText(details, u"", true);
  inputs.logPath = state.logPath;
  inputs.crashFolder = state.crashFolder;
  return inputs;
}

std::u16string FormatReportTime(int64_t ticks) {
  const std::optional<std::tm> t = LocalTime(ticks);
  if (!t) return {};
  return FormatReportText("%04d-%02d-%02d %02d:%02d:%02d", t->tm_year + 1900, t->tm_mon + 1,
                          t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec);
}

std::u16string FormatFileStamp(int64_t ticks) {
  const std::optional<std::tm> t = LocalTime(ticks);
  if (!t) return {};
  return FormatReportText("%04d%02d%02d-%02d%02d%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                          t->tm_hour, t->tm_min, t->tm_sec);
}

std::u16string ReadLogTail(const fs::path& path, uint64_t maxBytes) {
  if (path.empty() || maxBytes == 0) return {};
  const UniqueFd fd = OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) return {};
  struct stat status {};
  if (fstat(fd.get(), &status) != 0 || status.st_size <= 0) return {};
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  const bool cut = size > maxBytes;
  const uint64_t offset = cut ? size - maxBytes : 0;
  if (lseek(fd.get(), static_cast<off_t>(offset), SEEK_SET) < 0) return {};
  std::string bytes(static_cast<std::size_t>(std::min(size, maxBytes)), '\0');
  const std::optional<std::size_t> read = ReadUpTo(fd.get(), bytes.data(), bytes.size());
  if (!read) return {};
  bytes.resize(*read);

  std::string_view view(bytes);
  if (view.size() >= 2 && static_cast<unsigned char>(view[0]) == 0xFF &&
      static_cast<unsigned char>(view[1]) == 0xFE)
    view.remove_prefix(2);
  // A read cut in the middle of a 16-bit unit starts with that unit's high byte, so there the
  // zero of plain text stands first (and every other byte after it).
  const bool oddCut = cut && offset % 2 == 1;
  const bool utf16 =
      (view.size() >= 2 && view[1] == '\0') ||
      (oddCut && view.size() >= 2 && view[0] == '\0' && (view.size() < 3 || view[2] == '\0'));
  std::u16string text;
  if (utf16) {
    if (oddCut) view.remove_prefix(1);
    text.reserve(view.size() / 2);
    for (std::size_t i = 0; i + 1 < view.size(); i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(view[i]) |
                                    (static_cast<unsigned char>(view[i + 1]) << 8));
    }
  } else {
    text = WidenText(view);
  }

  if (cut && !text.empty()) {
    const std::size_t newline = text.find(u'\n');
    if (newline != std::u16string::npos) text.erase(0, newline + 1);
  }
  std::erase(text, u'\r');
  while (!text.empty() && text.back() == u'\n')
    text.pop_back();
  return text;
}

std::vector<std::u16string> ReportEnvironmentVariables() {
  std::u16string appName = ui::CurrentAppIdentity().appName;
  for (char16_t& unit : appName)
    unit = UpperCaseUnit(unit);
  const std::string prefix = NarrowText(appName) + "_";
  std::vector<std::u16string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with(prefix) && !text.starts_with("CRL_")) continue;
    // The link's session nonce lets a local program drive the editor; it never leaves it.
    if (text.starts_with("CRL_LINK_NONCE=")) continue;
    entries.push_back(WidenText(text));
  }
  return entries;
}

std::vector<CrashReportSection> GatherReportSections() {
  std::vector<CrashReportSection> sections = CollectCrashSections();
  if (sections.size() > kMaxSections) sections.resize(kMaxSections);
  for (CrashReportSection& section : sections) {
    if (section.lines.size() > kMaxSectionLines) {
      const std::size_t dropped = section.lines.size() - kMaxSectionLines;
      section.lines.resize(kMaxSectionLines);
      section.lines.push_back(u"(" + WidenText(std::to_string(dropped)) +
                              u" more lines not shown)");
    }
    for (std::u16string& line : section.lines) {
      if (line.size() > kMaxSectionLineUnits) line.resize(kMaxSectionLineUnits);
    }
  }
  return sections;
}

}  // namespace crl::platform
