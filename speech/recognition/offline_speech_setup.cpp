#include "speech/recognition/offline_speech_setup.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <system_error>
#include <utility>

#include "platform/files/posix_file.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

constexpr char16_t kCheckingText[] = u"Checking the included offline speech files...";

bool IsBusy(OfflineSpeechState state) {
  return state == OfflineSpeechState::Downloading || state == OfflineSpeechState::Verifying ||
         state == OfflineSpeechState::Installing || state == OfflineSpeechState::Removing;
}

bool FilesUsable(const SpeechInstallation& installation, const fs::path& root) {
  return IsSpeechModelPresent(installation, root) && IsSpeechRuntimePresent(installation, root);
}

// Removes a file place; true when nothing is left there.
bool RemoveFilePlace(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(path, ec);
  if (ec) return ec == std::errc::no_such_file_or_directory;
  if (!fs::exists(status)) return true;
  return fs::remove(path, ec) && !ec;
}

// Removes a folder place with everything in it, never following a link inside it.
bool RemoveFolderPlace(const fs::path& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (!ec) return true;
  if (ec == std::errc::no_such_file_or_directory) return true;
  if (ec != std::errc::directory_not_empty) return false;
  ec.clear();
  fs::remove_all(path, ec);
  return !ec;
}

}  // namespace

std::string_view OfflineSpeechStateName(OfflineSpeechState state) {
  static constexpr std::array<std::string_view, 10> kNames{
      "idle",      "downloading", "verifying",      "installing", "ready",
      "removing",  "removed",     "removal_failed", "failed",     "canceled"};
  const auto index = static_cast<std::int32_t>(state);
  return index >= 0 && index < static_cast<std::int32_t>(kNames.size()) ? kNames[index] : "idle";
}

bool RemoveManagedSpeechFiles(const fs::path& root, std::u16string* error) {
  if (root.empty()) {
    if (error != nullptr) *error = u"Corlane could not find its offline speech folder.";
    return false;
  }
  bool ok = true;
  ok = RemoveFilePlace(ManagedSpeechModelPath(root)) && ok;
  ok = RemoveFilePlace(PartialPath(ManagedSpeechModelPath(root))) && ok;
  ok = RemoveFolderPlace(ManagedSpeechRuntimeFolder(root)) && ok;
  ok = RemoveFolderPlace(root / "runtime-v1.9.1.installing") && ok;
  for (const char* archive : {"whisper-runtime-v1.9.1.zip", "whisper-bin-ubuntu-x64.tar.gz",
                              "whisper-bin-ubuntu-arm64.tar.gz"}) {
    ok = RemoveFilePlace(root / archive) && ok;
    ok = RemoveFilePlace(PartialPath(root / archive)) && ok;
  }
  if (!ok && error != nullptr) {
    *error = u"Offline speech could not be removed. Close any transcription using it, then try again.";
  }
  return ok;
}

OfflineSpeechSetup::OfflineSpeechSetup(SpeechInstallation installation)
    : installation_(std::move(installation)), root_(DefaultOfflineSpeechRoot(installation_)) {
  SetState(OfflineSpeechState::Verifying, 0.0f, kCheckingText, {});
  std::lock_guard workerGuard(workerLock_);
  worker_ = crl::platform::StartThread({"speech check", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { RunCheck(); });
}

OfflineSpeechSetup::~OfflineSpeechSetup() {
  cancel_ = true;
  WaitForWorker();
}

OfflineSpeechSetup& OfflineSpeechSetup::Instance() {
  // Lives until the process ends: its worker may still be checking while statics are destroyed.
  static OfflineSpeechSetup* const instance = new OfflineSpeechSetup(DefaultSpeechInstallation());
  return *instance;
}

OfflineSpeechSnapshot OfflineSpeechSetup::Snapshot() const {
  std::lock_guard guard(lock_);
  return {filesVerified_, state_, progress_, status_, message_};
}

bool OfflineSpeechSetup::BusyLocked() const {
  return IsBusy(state_);
}

void OfflineSpeechSetup::SetState(OfflineSpeechState state, float progress, std::u16string status,
                                  std::u16string message) {
  const bool removal = state == OfflineSpeechState::Removed || state == OfflineSpeechState::RemovalFailed;
  const bool usable = removal && FilesUsable(installation_, root_);
  std::lock_guard guard(lock_);
  if (state == OfflineSpeechState::Ready) filesVerified_ = true;
  if (state == OfflineSpeechState::Failed) filesVerified_ = false;
  if (removal) filesVerified_ = usable;
  state_ = state;
  status_ = std::move(status);
  message_ = std::move(message);
  progress_ = std::clamp(progress, 0.0f, 1.0f);
}

void OfflineSpeechSetup::StartCheck() {
  {
    std::lock_guard guard(lock_);
    if (BusyLocked()) return;
  }
  std::lock_guard workerGuard(workerLock_);
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
  SetState(OfflineSpeechState::Verifying, 0.0f, kCheckingText, {});
  worker_ = crl::platform::StartThread({"speech check", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { RunCheck(); });
}

bool OfflineSpeechSetup::StartRemove() {
  {
    std::lock_guard guard(lock_);
    if (BusyLocked()) return false;
  }
  std::lock_guard workerGuard(workerLock_);
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
  SetState(OfflineSpeechState::Removing, 0.0f, u"Removing managed offline speech files...", {});
  worker_ = crl::platform::StartThread({"speech removal", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { RunRemove(); });
  return true;
}

void OfflineSpeechSetup::Cancel() {
  cancel_ = true;
}

void OfflineSpeechSetup::MarkMissing() {
  std::lock_guard guard(lock_);
  filesVerified_ = false;
  message_ = OfflineSpeechMissingText();
  if (!BusyLocked()) {
    state_ = OfflineSpeechState::Failed;
    progress_ = 0.0f;
    status_.clear();
  }
}

void OfflineSpeechSetup::WaitForWorker() {
  std::lock_guard workerGuard(workerLock_);
  if (worker_.joinable()) worker_.join();
}

void OfflineSpeechSetup::RunCheck() {
  if (cancel_) {
    SetState(OfflineSpeechState::Canceled, 0.0f, u"Offline speech check canceled.", {});
    return;
  }
  if (FilesUsable(installation_, root_)) {
    SetState(OfflineSpeechState::Ready, 1.0f, u"Offline speech is included with RHV and ready to use.", {});
  } else {
    SetState(OfflineSpeechState::Failed, 0.0f, {}, OfflineSpeechMissingText());
  }
}

void OfflineSpeechSetup::RunRemove() {
  std::error_code ec;
  if (root_.empty() || (fs::create_directories(root_, ec), ec)) {
    SetState(OfflineSpeechState::RemovalFailed, 0.0f, {},
             root_.empty() ? u"Corlane could not find its offline speech folder."
                           : u"Corlane could not open its offline speech folder.");
    return;
  }
  // Another editor process working on the same folder holds this lock. The file itself is never
  // deleted: a process waiting on it would otherwise lock a different file of the same name.
  crl::platform::UniqueFd lockFile(
      ::open(SpeechLockPath(root_).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lockFile.valid() || ::flock(lockFile.get(), LOCK_EX | LOCK_NB) != 0) {
    SetState(OfflineSpeechState::RemovalFailed, 0.0f, {},
             u"Another Corlane window is setting up offline speech. Wait for it to finish, then try "
             u"removing again.");
    return;
  }
  std::u16string error;
  if (RemoveManagedSpeechFiles(root_, &error)) {
    SetState(OfflineSpeechState::Removed, 1.0f,
             u"Legacy offline speech files were removed. The bundled engine remains available.", {});
  } else {
    SetState(OfflineSpeechState::RemovalFailed, 0.0f, {}, error);
  }
}

}  // namespace rhv::media
