#include "app/context/command_origin.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "platform/files/posix_file.h"
#include "platform/identity/app_folders.h"

namespace rhv::app {
namespace {

constexpr std::array<std::string_view, 21> kGestureNames = {
    "DispatchPointer", "OnPointerDown",      "OnPointerUp",      "OnPointerMove", "OnPointerWheel",
    "OnPointerCancel", "OnDoubleClick",      "OnClick",          "OnKeyDown",     "OnKeyUp",
    "OnChar",          "OnContextMenu",      "OnDrop",           "OnCommand",     "MenuCommand",
    "ActivateControl", "AccessibleActivate", "AccessibleSelect", "InvokeCommand", "RunCommand",
    "CommandRegistry"};
constexpr std::array<std::string_view, 3> kAutomationNames = {
    "RhvCommandService", "RhvAutomationHost", "AutomationHost"};
constexpr std::array<std::string_view, 7> kDeferredNames = {
    "RHVApp::Tick", "RunTickStage", "MainView::Tick", "Pump", "Drain", "Finish", "Complete"};

template <std::size_t N>
bool ContainsAny(std::string_view name, const std::array<std::string_view, N>& words) {
  for (std::string_view word : words) {
    if (name.find(word) != std::string_view::npos) return true;
  }
  return false;
}

// backtrace() returns Attribute's own frame first and Attribute skips it, so an entry shows up to
// 63 callers, Write among them. The origin is read from the dispatching frames far below the
// command, so the capture is kept deep.
constexpr int kMaxFrames = 64;

// Names up to 511 characters, as the symbol lookup allows.
constexpr std::size_t kMaxNameLength = 511;

std::string Demangled(const char* symbol) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> plain(
      abi::__cxa_demangle(symbol, nullptr, nullptr, &status), &std::free);
  std::string name = status == 0 && plain ? std::string(plain.get()) : std::string(symbol);
  if (name.size() > kMaxNameLength) name.resize(kMaxNameLength);
  return name;
}

}  // namespace

std::int32_t ClassifyCommandOrigin(std::string_view functionName) {
  if (ContainsAny(functionName, kGestureNames)) return 3;
  if (ContainsAny(functionName, kAutomationNames)) return 2;
  if (ContainsAny(functionName, kDeferredNames)) return 1;
  return 0;
}

std::string_view OriginWord(std::int32_t score) {
  switch (score) {
    case 3:
      return "gesture";
    case 2:
      return "automation";
    case 1:
      return "deferred";
    default:
      return "UNATTRIBUTED";
  }
}

std::filesystem::path EditorDataFolder() {
  const char* named = std::getenv("RHV_DATA_DIR");
  if (named != nullptr && *named != '\0') return std::filesystem::path(named);
  if (auto folders = crl::platform::AppDataFolders()) return folders->dataDir;
  return {};
}

CommandOriginTrace& CommandOriginTrace::Instance() {
  // Created once, thread-safely, and kept to the end of the process.
  static CommandOriginTrace* trace = new CommandOriginTrace(std::getenv("RHV_COMMAND_TRACE"));
  return *trace;
}

CommandOriginTrace::CommandOriginTrace(const char* setting) {
  if (setting == nullptr || *setting == '\0') return;
  const std::string_view value(setting);
  if (value == "0") return;
  if (value == "1" || value == "assert") {
    const std::filesystem::path folder = EditorDataFolder();
    // Without a data folder the name alone would land in whatever the working folder is.
    if (folder.empty()) return;
    path_ = folder / "command-origin.log";
  } else {
    path_ = std::filesystem::path(value);
  }
  std::error_code ignored;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
  enabled_ = true;
  // dladdr needs no set-up; names come from the dynamic symbol table (link with -rdynamic).
  symbolsReady_ = true;
}

CommandOriginTrace::FrameRecord CommandOriginTrace::Frame(std::uint64_t address) {
  const auto known = frames_.find(address);
  if (known != frames_.end()) return known->second;
  FrameRecord record{"?", 0};
  Dl_info info{};
  if (symbolsReady_ && ::dladdr(reinterpret_cast<void*>(address), &info) != 0 &&
      info.dli_sname != nullptr) {
    record.name = Demangled(info.dli_sname);
  }
  record.score = ClassifyCommandOrigin(record.name);
  frames_.emplace(address, record);
  return record;
}

std::pair<std::string, std::string_view> CommandOriginTrace::Attribute() {
  std::lock_guard<std::mutex> hold(lock_);
  return AttributeLocked(2);
}

// Kept out of line so that its frame is always there to be counted.
[[gnu::noinline]] std::pair<std::string, std::string_view> CommandOriginTrace::AttributeLocked(
    int ownFrames) {
  std::array<void*, kMaxFrames> addresses{};
  const int count = ::backtrace(addresses.data(), kMaxFrames);
  std::string text;
  std::int32_t best = 0;
  for (int i = ownFrames; i < count; ++i) {
    const FrameRecord record = Frame(reinterpret_cast<std::uint64_t>(addresses[i]));
    text += "    ";
    text += record.name;
    text += "\r\n";
    best = std::max(best, record.score);
  }
  return {std::move(text), OriginWord(best)};
}

void CommandOriginTrace::Write(std::u16string_view label, std::string_view outcomeWord) {
  if (!enabled_) return;
  std::lock_guard<std::mutex> hold(lock_);
  const auto [stack, origin] = AttributeLocked(1);
  // Non-blocking, so a FIFO standing at the path cannot hang the UI thread; only a regular file
  // is written.
  crl::platform::UniqueFd file(::open(
      path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return;
  std::string entry = "[";
  entry += origin;
  entry += "] ";
  entry += outcomeWord;
  entry += ' ';
  for (const char16_t unit : label)
    entry += unit < 128 ? static_cast<char>(unit) : '?';
  entry += "\r\n";
  entry += stack;
  entry += "\r\n";
  // One write of the whole entry, so appends from other processes do not interleave within it.
  crl::platform::WriteAll(file.get(), entry);
}

}  // namespace rhv::app
