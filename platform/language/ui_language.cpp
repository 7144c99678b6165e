#include "platform/language/ui_language.h"

#include "platform/text/char_class.h"

namespace crl::platform {
namespace {

// Calls of Current() left on this thread before the resolver is asked again.
constexpr int kCallsBetweenChecks = 4096;
thread_local int tCallsUntilCheck = 0;

std::u16string LowerCased(std::u16string text) {
  for (char16_t& unit : text)
    unit = LowerCaseUnit(unit);
  return text;
}

}  // namespace

std::span<const UiLanguage> UiLanguages() {
  static const std::vector<UiLanguage> languages = {
      {u"auto", u"System Default", u"System Default"},
      {u"en", u"English", u"English"},
      {u"zh", u"Chinese", u"\u4E2D\u6587"},
      {u"fr", u"French", u"Fran\u00E7ais"},
      {u"ru", u"Russian", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439"},
      {u"de", u"German", u"Deutsch"},
      {u"ja", u"Japanese", u"\u65E5\u672C\u8A9E"},
      {u"ko", u"Korean", u"\uD55C\uAD6D\uC5B4"},
      {u"it", u"Italian", u"Italiano"},
      {u"pl", u"Polish", u"Polski"},
      {u"nl", u"Dutch", u"Nederlands"},
      {u"sv", u"Swedish", u"Svenska"},
  };
  return languages;
}

bool IsSupportedUiLanguage(std::u16string_view code) {
  for (const UiLanguage& language : UiLanguages()) {
    if (language.code == code) return true;
  }
  return false;
}

UiLanguageState::UiLanguageState()
    : record_(std::make_shared<const Record>(Record{u"auto", true, u"en"})) {}

UiLanguageState& UiLanguageState::Process() {
  // Never destroyed: workers may translate while static objects are being torn down.
  static UiLanguageState* const state = new UiLanguageState();
  return *state;
}

std::shared_ptr<const UiLanguageState::Record> UiLanguageState::Snapshot() const {
  std::lock_guard lock(recordMutex_);
  return record_;
}

void UiLanguageState::Publish(std::shared_ptr<const Record> record) {
  std::lock_guard lock(recordMutex_);
  record_ = std::move(record);
}

std::u16string UiLanguageState::Effective(const Record& record) {
  return record.followSystem ? record.systemLanguage : record.setting;
}

std::u16string UiLanguageState::Setting() const {
  return Snapshot()->setting;
}

void UiLanguageState::SetSetting(std::u16string code) {
  code = LowerCased(std::move(code));
  if (code.empty()) code = u"auto";
  if (Snapshot()->setting == code) return;

  const std::u16string before = Current();
  const bool followSystem = code == u"auto";
  {
    std::lock_guard lock(writeMutex_);
    auto next = std::make_shared<Record>(*Snapshot());
    next->setting = std::move(code);
    next->followSystem = followSystem;
    Publish(std::move(next));
  }
  if (followSystem) {
    tCallsUntilCheck = kCallsBetweenChecks;
    RefreshSystemLanguage();
  }
  if (Current() != before) NotifyChanged();
}

std::u16string UiLanguageState::Current() {
  std::shared_ptr<const Record> record = Snapshot();
  if (!record->followSystem) return record->setting;
  if (tCallsUntilCheck > 0) {
    --tCallsUntilCheck;
  } else {
    tCallsUntilCheck = kCallsBetweenChecks;
    if (resolverInstalled_.load() && resolverThread_.load() == std::this_thread::get_id()) {
      if (RefreshSystemLanguage()) NotifyChanged();
      record = Snapshot();
    }
  }
  return record->systemLanguage;
}

bool UiLanguageState::RefreshSystemLanguage() {
  LanguageResolver resolver;
  {
    std::lock_guard lock(writeMutex_);
    resolver = resolver_;
  }
  // Asked without a lock held: the resolver may be slow, and may itself read this state.
  std::u16string code = resolver ? LowerCased(resolver()) : std::u16string();
  if (code.empty()) code = u"en";

  std::lock_guard lock(writeMutex_);
  std::shared_ptr<const Record> current = Snapshot();
  if (current->systemLanguage == code) return false;
  auto next = std::make_shared<Record>(*current);
  next->systemLanguage = std::move(code);
  Publish(std::move(next));
  return true;
}

void UiLanguageState::SetResolver(LanguageResolver resolver) {
  {
    std::lock_guard lock(writeMutex_);
    resolver_ = std::move(resolver);
  }
  resolverThread_.store(std::this_thread::get_id());
  resolverInstalled_.store(true);
  tCallsUntilCheck = kCallsBetweenChecks;
  if (RefreshSystemLanguage() && Snapshot()->followSystem) NotifyChanged();
}

int UiLanguageState::AddListener(std::function<void()> callback) {
  if (!callback) return 0;
  std::lock_guard lock(listenersMutex_);
  const int id = nextListenerId_++;
  listeners_.emplace_back(id, std::make_shared<const std::function<void()>>(std::move(callback)));
  return id;
}

void UiLanguageState::RemoveListener(int id) {
  if (id == 0) return;
  std::lock_guard lock(listenersMutex_);
  for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
    if (it->first == id) {
      listeners_.erase(it);
      return;
    }
  }
}

void UiLanguageState::NotifyChanged() {
  revision_.fetch_add(1);
  // A listener added or removed by a callback takes effect from the next notification.
  std::vector<std::shared_ptr<const std::function<void()>>> callbacks;
  {
    std::lock_guard lock(listenersMutex_);
    callbacks.reserve(listeners_.size());
    for (const auto& listener : listeners_)
      callbacks.push_back(listener.second);
  }
  for (const auto& callback : callbacks)
    (*callback)();
}

uint64_t UiLanguageState::Revision() const {
  return revision_.load();
}

std::u16string CurrentLanguageSetting() {
  return UiLanguageState::Process().Setting();
}

void SetLanguageSetting(std::u16string code) {
  UiLanguageState::Process().SetSetting(std::move(code));
}

std::u16string CurrentLanguage() {
  return UiLanguageState::Process().Current();
}

bool RefreshSystemLanguage() {
  return UiLanguageState::Process().RefreshSystemLanguage();
}

void SetSystemLanguageResolver(LanguageResolver resolver) {
  UiLanguageState::Process().SetResolver(std::move(resolver));
}

int AddLanguageListener(std::function<void()> callback) {
  return UiLanguageState::Process().AddListener(std::move(callback));
}

void RemoveLanguageListener(int id) {
  UiLanguageState::Process().RemoveListener(id);
}

void NotifyLanguageChanged() {
  UiLanguageState::Process().NotifyChanged();
}

uint64_t LanguageRevision() {
  return UiLanguageState::Process().Revision();
}

}  // namespace crl::platform
