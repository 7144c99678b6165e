#include "platform/language/translate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <thread>

#include "platform/language/tests/test_catalogues.h"
#include "platform/language/ui_language.h"

namespace crl::platform {
namespace {

struct TranslateCase {
  std::u16string_view text;
  std::u16string_view expected;
};

TEST(TranslateTest, EnglishReturnsEveryTextUnchanged) {
  test::ScopedTestLanguage english(u"en");
  for (std::u16string_view text :
       {u"", u"Save", u"&Save\tCtrl+S", u"Clips  (12)", u"Name \u25B2", u"Unknown text"}) {
    EXPECT_EQ(Translate(text), text) << ::testing::PrintToString(std::u16string(text));
  }
}

TEST(TranslateTest, TranslatesTheCoreAndKeepsAcceleratorTailAndShortcut) {
  test::ScopedTestLanguage german(u"de");
  const TranslateCase cases[] = {
      {u"", u""},
      {u"Save", u"de Save"},
      {u"&Save\tCtrl+S", u"&de Save\tCtrl+S"},
      {u"Save\tCtrl+S\tmore", u"de Save\tCtrl+S\tmore"},  // the first tab splits
      {u"\tCtrl+S", u"\tCtrl+S"},
      {u"&", u"&"},
      {u"&&Save", u"&&Save"},  // only one "&" is set aside; "&Save" is no key
      {u"Clips  (12)", u"de Clips  (12)"},
      {u"&Clips  (3)\tCtrl+K", u"&de Clips  (3)\tCtrl+K"},
      {u"Clips  (All)", u"de Clips  (All)"},  // a letter after "  (": the whole label
      {u"Clips  (", u"Clips  ("},             // nothing after the parenthesis
      {u"Clips (12)", u"Clips (12)"},         // one space is no count tail
      {u"Name \u25B2", u"de Name \u25B2"},
      {u"Name \u25BC", u"de Name \u25BC"},
      {u"Name\u25B2", u"Name\u25B2"},
      {u" \u25B2", u" \u25B2"},  // empty core: the translator sees an empty text
      {u"Unknown text", u"Unknown text"},
      {u"Cancel", u"de Cancel"},  // only the framework catalogue has it
  };
  for (const TranslateCase& c : cases) {
    EXPECT_EQ(Translate(c.text), c.expected) << ::testing::PrintToString(std::u16string(c.text));
  }
}

TEST(TranslateTest, UkrainianComesOnlyFromTheFrameworkCatalogue) {
  test::ScopedTestLanguage ukrainian(u"uk");
  EXPECT_EQ(Translate(u"Cancel"), u"uk Cancel");
  EXPECT_EQ(Translate(u"Shared"), u"uk Shared (framework)");
  EXPECT_EQ(Translate(u"Save"), u"Save");
}

TEST(TranslateTest, WithoutTranslatorTheTextStaysAsGiven) {
  test::ScopedTestLanguage german(u"de");
  SetTranslator(nullptr);
  EXPECT_EQ(Translate(u"&Save\tCtrl+S"), u"&Save\tCtrl+S");
}

TEST(TranslateTest, InstallingATranslatorNotifiesTheListeners) {
  int calls = 0;
  const int id = AddLanguageListener([&calls] { ++calls; });
  const uint64_t revision = LanguageRevision();
  SetTranslator([](std::u16string_view text) { return std::u16string(text); });
  SetTranslator(nullptr);
  RemoveLanguageListener(id);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(LanguageRevision(), revision + 2);
}

TEST(TranslateTest, WorkersTranslateWhileTheLanguageChanges) {
  test::ScopedTestLanguage start(u"de");
  constexpr int kWorkers = 4;
  constexpr int kCalls = 5000;
  std::mutex mutex;
  std::condition_variable done;
  int finished = 0;
  std::atomic<int> wrong{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        const std::u16string text = Translate(u"&Save\tCtrl+S");
        if (text != u"&Save\tCtrl+S" && text != u"&de Save\tCtrl+S" &&
            text != u"&fr Save\tCtrl+S") {
          ++wrong;
        }
      }
      std::lock_guard lock(mutex);
      ++finished;
      done.notify_all();
    });
  }
  const std::u16string_view languages[] = {u"fr", u"en", u"de"};
  for (size_t round = 0;; ++round) {
    SetLanguageSetting(std::u16string(languages[round % std::size(languages)]));
    std::unique_lock lock(mutex);
    if (done.wait_for(lock, std::chrono::microseconds(0), [&] { return finished == kWorkers; })) {
      break;
    }
  }
  for (std::thread& worker : workers)
    worker.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace crl::platform
