#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "speech/recognition/offline_speech_layout.h"

namespace rhv::media {

enum class OfflineSpeechState : std::int32_t {
  Idle = 0,
  Downloading = 1,  // never entered; kept busy
  Verifying = 2,
  Installing = 3,  // never entered; kept busy
  Ready = 4,
  Removing = 5,
  Removed = 6,
  RemovalFailed = 7,
  Failed = 8,
  Canceled = 9,
};

// "idle", "downloading", ..., "canceled"; "idle" for any other value.
std::string_view OfflineSpeechStateName(OfflineSpeechState state);

struct OfflineSpeechSnapshot {
  bool filesVerified = false;
  OfflineSpeechState state = OfflineSpeechState::Idle;
  float progress = 0.0f;
  std::u16string status;
  std::u16string message;
};

// The one manager of the offline speech files: it checks on a worker thread that the engine the
// installation provides is whole, removes what older setups downloaded into the managed folder,
// and keeps the state every panel and tool shows. The worker is the only one it runs at a time;
// while a check or removal is busy, no other starts.
class OfflineSpeechSetup {
 public:
  // Starts a check at once.
  explicit OfflineSpeechSetup(SpeechInstallation installation);
  ~OfflineSpeechSetup();
  OfflineSpeechSetup(const OfflineSpeechSetup&) = delete;
  OfflineSpeechSetup& operator=(const OfflineSpeechSetup&) = delete;

  // The process's manager, made on first use for the program's own installation.
  static OfflineSpeechSetup& Instance();

  OfflineSpeechSnapshot Snapshot() const;
  void StartCheck();
  // False, starting nothing, while a check or removal is busy.
  bool StartRemove();
  void Cancel();
  // The files failed a check of someone else's: not verified, with the missing-files sentence;
  // also failed when nothing is busy.
  void MarkMissing();
  // Waits for the running check or removal (tests; the interface polls Snapshot instead).
  void WaitForWorker();

 private:
  void SetState(OfflineSpeechState state, float progress, std::u16string status,
                std::u16string message);
  bool BusyLocked() const;
  void RunCheck();
  void RunRemove();

  const SpeechInstallation installation_;
  const std::filesystem::path root_;
  mutable std::mutex lock_;
  bool filesVerified_ = false;
  OfflineSpeechState state_ = OfflineSpeechState::Idle;
  float progress_ = 0.0f;
  std::u16string status_;
  std::u16string message_;
  std::atomic<bool> cancel_{false};
  std::mutex workerLock_;  // guards worker_ between starts and joins
  std::thread worker_;
};

// Removes the managed model, runtime folders and archives (and their ".part" files) of older
// setups under the root, going on past failures; the root, its lock file and anything else stay.
// False with a sentence in `error` (when given) when something could not be removed.
bool RemoveManagedSpeechFiles(const std::filesystem::path& root, std::u16string* error);

}  // namespace rhv::media
