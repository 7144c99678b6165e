#include "platform/language/ui_language.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <set>
#include <thread>

namespace crl::platform {
namespace {

TEST(UiLanguagesTest, OffersTheFixedListInMenuOrder) {
  const std::u16string_view codes[] = {u"auto", u"en", u"zh", u"fr", u"ru", u"de",
                                       u"ja",   u"ko", u"it", u"pl", u"nl", u"sv"};
  const auto languages = UiLanguages();
  ASSERT_EQ(languages.size(), std::size(codes));
  for (size_t i = 0; i < languages.size(); ++i)
    EXPECT_EQ(languages[i].code, codes[i]);
  EXPECT_EQ(languages[0].englishName, u"System Default");
  EXPECT_EQ(languages[0].nativeName, u"System Default");
  EXPECT_EQ(languages[3].nativeName, u"Fran\u00E7ais");
  EXPECT_EQ(languages[7].nativeName, u"\uD55C\uAD6D\uC5B4");
  EXPECT_EQ(languages[11].englishName, u"Swedish");
}

TEST(UiLanguagesTest, SupportedCodesCompareExactly) {
  for (std::u16string_view code : {u"auto", u"en", u"sv"}) {
    EXPECT_TRUE(IsSupportedUiLanguage(code)) << ::testing::PrintToString(std::u16string(code));
  }
  for (std::u16string_view code : {u"", u"DE", u"d", u"de ", u"es", u"uk", u"en-US"}) {
    EXPECT_FALSE(IsSupportedUiLanguage(code)) << ::testing::PrintToString(std::u16string(code));
  }
}

// Counts notifications of one state.
struct NotificationCounter {
  explicit NotificationCounter(UiLanguageState& state) {
    state.AddListener([this] { ++count; });
  }
  int count = 0;
};

TEST(UiLanguageStateTest, StartsInAutoAndSpeaksEnglishWithoutResolver) {
  UiLanguageState state;
  EXPECT_EQ(state.Setting(), u"auto");
  EXPECT_EQ(state.Current(), u"en");
  EXPECT_EQ(state.Revision(), 1u);
  EXPECT_FALSE(state.RefreshSystemLanguage());  // no resolver: "en", unchanged
}

TEST(UiLanguageStateTest, SetSettingStoresLowerCasedCode) {
  struct Case {
    std::u16string given;
    std::u16string stored;
    std::u16string effective;
  };
  const Case cases[] = {
      {u"DE", u"de", u"de"},
      {u"", u"auto", u"en"},
      {u"es", u"es", u"es"},  // not offered, still stored and spoken
      {u"\u00C9X", u"\u00E9x", u"\u00E9x"},
      {u"AUTO", u"auto", u"en"},
  };
  for (const Case& c : cases) {
    UiLanguageState state;
    state.SetSetting(u"fr");
    state.SetSetting(c.given);
    EXPECT_EQ(state.Setting(), c.stored) << ::testing::PrintToString(c.given);
    EXPECT_EQ(state.Current(), c.effective) << ::testing::PrintToString(c.given);
  }
}

TEST(UiLanguageStateTest, NotifiesOnlyWhenTheEffectiveLanguageChanges) {
  UiLanguageState state;
  NotificationCounter counter(state);
  state.SetResolver([] { return std::u16string(u"DE"); });
  EXPECT_EQ(counter.count, 1);  // "en" to "de" while following the system
  EXPECT_EQ(state.Current(), u"de");

  state.SetSetting(u"de");  // same effective language
  EXPECT_EQ(state.Setting(), u"de");
  EXPECT_EQ(counter.count, 1);

  const uint64_t revision = state.Revision();
  state.SetSetting(u"De");  // already stored
  EXPECT_EQ(counter.count, 1);
  EXPECT_EQ(state.Revision(), revision);

  state.SetSetting(u"fr");
  EXPECT_EQ(counter.count, 2);
  EXPECT_EQ(state.Revision(), revision + 1);

  state.SetSetting(u"");  // back to the system's "de"
  EXPECT_EQ(state.Setting(), u"auto");
  EXPECT_EQ(state.Current(), u"de");
  EXPECT_EQ(counter.count, 3);
}

TEST(UiLanguageStateTest, ResolverWithoutFollowingTheSystemDoesNotNotify) {
  UiLanguageState state;
  state.SetSetting(u"fr");
  NotificationCounter counter(state);
  state.SetResolver([] { return std::u16string(u"ja"); });
  EXPECT_EQ(counter.count, 0);
  EXPECT_EQ(state.Current(), u"fr");
  state.SetSetting(u"auto");
  EXPECT_EQ(state.Current(), u"ja");
  EXPECT_EQ(counter.count, 1);
}

TEST(UiLanguageStateTest, EmptyResolverAnswerMeansEnglish) {
  UiLanguageState state;
  std::u16string answer = u"sv";
  state.SetResolver([&answer] { return answer; });
  EXPECT_EQ(state.Current(), u"sv");
  answer.clear();
  EXPECT_TRUE(state.RefreshSystemLanguage());
  EXPECT_EQ(state.Current(), u"en");
  EXPECT_FALSE(state.RefreshSystemLanguage());
}

TEST(UiLanguageStateTest, ResolverThreadNoticesASystemChangeWithin4097Calls) {
  UiLanguageState state;
  std::u16string answer = u"de";
  state.SetResolver([&answer] { return answer; });
  NotificationCounter counter(state);
  answer = u"fr";
  for (int i = 0; i < 4096; ++i)
    ASSERT_EQ(state.Current(), u"de") << "call " << i;
  EXPECT_EQ(state.Current(), u"fr");  // call 4097 asks the resolver
  EXPECT_EQ(counter.count, 1);
  for (int i = 0; i < 5000; ++i)
    state.Current();
  EXPECT_EQ(counter.count, 1);
}

TEST(UiLanguageStateTest, OtherThreadsNeverAskTheResolver) {
  UiLanguageState state;
  std::atomic<int> asked{0};
  state.SetResolver([&asked] {
    ++asked;
    return std::u16string(u"de");
  });
  ASSERT_EQ(asked.load(), 1);
  std::thread worker([&state] {
    for (int i = 0; i < 10000; ++i)
      state.Current();
  });
  worker.join();
  EXPECT_EQ(asked.load(), 1);
}

TEST(UiLanguageStateTest, ListenersGetIdsAndRunInRegistrationOrder) {
  UiLanguageState state;
  std::vector<int> calls;
  EXPECT_EQ(state.AddListener(nullptr), 0);
  const int first = state.AddListener([&calls] { calls.push_back(1); });
  const int second = state.AddListener([&calls] { calls.push_back(2); });
  const int third = state.AddListener([&calls] { calls.push_back(3); });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(third, 3);

  state.RemoveListener(0);
  state.RemoveListener(99);
  state.RemoveListener(second);
  state.NotifyChanged();
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  EXPECT_EQ(state.Revision(), 2u);
}

TEST(UiLanguageStateTest, ListenerChangesDuringANotificationApplyNextTime) {
  UiLanguageState state;
  int added = 0;
  int selfRemoving = 0;
  int selfId = 0;
  selfId = state.AddListener([&] {
    ++selfRemoving;
    state.RemoveListener(selfId);
    state.AddListener([&added] { ++added; });
    state.Current();  // reading the state inside a listener must not deadlock
  });
  state.NotifyChanged();
  EXPECT_EQ(selfRemoving, 1);
  EXPECT_EQ(added, 0);
  state.NotifyChanged();
  EXPECT_EQ(selfRemoving, 1);
  EXPECT_EQ(added, 1);
}

TEST(UiLanguageStateTest, WorkersReadWholeLanguagesWhileTheUiThreadSwitches) {
  UiLanguageState state;
  int notifications = 0;  // listeners run on this thread only
  state.AddListener([&notifications] { ++notifications; });
  state.SetResolver([] { return std::u16string(u"ja"); });
  const std::set<std::u16string> valid = {u"ja", u"de", u"fr", u"es", u"pl"};
  constexpr int kWorkers = 4;
  constexpr int kReads = 20000;

  std::mutex mutex;
  std::condition_variable done;
  int finished = 0;
  std::atomic<int> invalid{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kReads; ++i) {
        if (valid.count(state.Current()) == 0) ++invalid;
        if (state.Setting().empty()) ++invalid;
      }
      std::lock_guard lock(mutex);
      ++finished;
      done.notify_all();
    });
  }
  const std::u16string settings[] = {u"de", u"auto", u"fr", u"ES", u"pl"};
  for (size_t round = 0;; ++round) {
    state.SetSetting(settings[round % std::size(settings)]);
    std::unique_lock lock(mutex);
    if (done.wait_for(lock, std::chrono::microseconds(0), [&] { return finished == kWorkers; })) {
      break;
    }
  }
  for (std::thread& worker : workers)
    worker.join();
  EXPECT_EQ(invalid.load(), 0);
  EXPECT_GT(notifications, 0);
  EXPECT_EQ(state.Revision(), 1u + static_cast<uint64_t>(notifications));
}

TEST(UiLanguageProcessTest, FreeFunctionsUseTheProcessState) {
  const uint64_t revision = LanguageRevision();
  int calls = 0;
  const int id = AddLanguageListener([&calls] { ++calls; });
  SetLanguageSetting(u"FR");
  EXPECT_EQ(CurrentLanguageSetting(), u"fr");
  EXPECT_EQ(CurrentLanguage(), u"fr");
  EXPECT_EQ(calls, 1);
  NotifyLanguageChanged();
  EXPECT_EQ(LanguageRevision(), revision + 2);
  SetLanguageSetting(u"auto");
  RemoveLanguageListener(id);
  EXPECT_EQ(CurrentLanguage(), u"en");
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(RefreshSystemLanguage());
}

}  // namespace
}  // namespace crl::platform
