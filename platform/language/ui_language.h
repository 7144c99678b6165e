#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace crl::platform {

// One language the settings offer: its code and its names in English and in itself.
struct UiLanguage {
  std::u16string code;
  std::u16string englishName;
  std::u16string nativeName;
};

// The offered languages in menu order; the first entry ("auto") follows the system.
std::span<const UiLanguage> UiLanguages();

// Exact comparison with the offered codes; "auto" counts.
bool IsSupportedUiLanguage(std::u16string_view code);

using LanguageResolver = std::function<std::u16string()>;

// Which language the interface speaks, and who must hear when it changes.
//
// The UI thread writes (setting, resolver, notifications); any thread reads. Readers take a
// shared pointer to an immutable record under a short lock, so a worker that translates
// while the UI thread switches language sees either the old or the new language, never a
// half-written one. Listeners always run without any lock held, so they may read the state
// or add and remove listeners.
class UiLanguageState {
 public:
  UiLanguageState();
  UiLanguageState(const UiLanguageState&) = delete;
  UiLanguageState& operator=(const UiLanguageState&) = delete;

  // The one instance the free functions below use; it lives until the process ends, so
  // threads still running during shutdown can keep translating.
  static UiLanguageState& Process();

  std::u16string Setting() const;
  void SetSetting(std::u16string code);

  // The effective code. On the resolver's thread in follow-system mode, every 4097th call
  // asks the resolver again and notifies when the answer changed; other threads only read.
  std::u16string Current();

  bool RefreshSystemLanguage();
  void SetResolver(LanguageResolver resolver);

  int AddListener(std::function<void()> callback);
  void RemoveListener(int id);
  void NotifyChanged();
  uint64_t Revision() const;

 private:
  struct Record {
    std::u16string setting;
    bool followSystem = true;
    std::u16string systemLanguage;
  };

  std::shared_ptr<const Record> Snapshot() const;
  void Publish(std::shared_ptr<const Record> record);
  static std::u16string Effective(const Record& record);

  mutable std::mutex recordMutex_;
  std::shared_ptr<const Record> record_;

  // Serialises writers, which read the record, change it and publish a new one.
  std::mutex writeMutex_;
  LanguageResolver resolver_;  // guarded by writeMutex_
  std::atomic<bool> resolverInstalled_{false};
  std::atomic<std::thread::id> resolverThread_{};

  std::atomic<uint64_t> revision_{1};

  std::mutex listenersMutex_;
  std::vector<std::pair<int, std::shared_ptr<const std::function<void()>>>> listeners_;
  int nextListenerId_ = 1;
};

// The process-wide language state (UiLanguageState::Process()).
std::u16string CurrentLanguageSetting();
// Lower-cases the code ("" means "auto") and stores it without checking it against the list;
// notifies only when the effective language changes.
void SetLanguageSetting(std::u16string code);
std::u16string CurrentLanguage();
bool RefreshSystemLanguage();
void SetSystemLanguageResolver(LanguageResolver resolver);
// Returns 0 and registers nothing for an empty callback.
int AddLanguageListener(std::function<void()> callback);
void RemoveLanguageListener(int id);
void NotifyLanguageChanged();
uint64_t LanguageRevision();

}  // namespace crl::platform
