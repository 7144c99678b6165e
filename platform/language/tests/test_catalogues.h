#pragma once

#include <array>
#include <string_view>

#include "platform/language/translate.h"
#include "platform/language/translation_catalogue.h"
#include "platform/language/ui_language.h"

// Small stand-ins for the compiled-in catalogues: every translation is its language code,
// a space and the key, so a test can see which catalogue and column answered.
namespace crl::platform::test {

#define CRL_TEST_EDITOR_ROW(key)                                                                 \
  {                                                                                              \
    u"" key, u"de " key, u"es " key, u"fr " key, u"zh " key, u"ko " key, u"ja " key, u"ru " key, \
        u"it " key, u"pl " key, u"nl " key, u"sv " key                                           \
  }
#define CRL_TEST_FRAMEWORK_ROW(key, marker)                                              \
  {                                                                                      \
    u"" key, u"uk " key marker, u"de " key marker, u"es " key marker, u"fr " key marker, \
        u"zh " key marker, u"ko " key marker, u"ja " key marker, u"ru " key marker,      \
        u"it " key marker, u"pl " key marker, u"nl " key marker, u"sv " key marker       \
  }

inline constexpr std::array<std::u16string_view, 11> kTestEditorLanguages = {
    u"de", u"es", u"fr", u"zh", u"ko", u"ja", u"ru", u"it", u"pl", u"nl", u"sv"};
inline constexpr std::array<std::u16string_view, 12> kTestFrameworkLanguages = {
    u"uk", u"de", u"es", u"fr", u"zh", u"ko", u"ja", u"ru", u"it", u"pl", u"nl", u"sv"};

inline constexpr CatalogueRow<12> kTestEditorRows[] = {
    CRL_TEST_EDITOR_ROW("Save"),
    CRL_TEST_EDITOR_ROW("Clips"),
    CRL_TEST_EDITOR_ROW("Clips  (All)"),
    CRL_TEST_EDITOR_ROW("Name"),
    CRL_TEST_EDITOR_ROW("Open {0}"),
    CRL_TEST_EDITOR_ROW("Press {0} to start"),
    CRL_TEST_EDITOR_ROW("Shared"),
    {u"Copy {0} to {1}", u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}",
     u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}", u"{1} <- {0}"},
};

inline constexpr CatalogueRow<13> kTestFrameworkRows[] = {
    CRL_TEST_FRAMEWORK_ROW("Cancel", ""),
    CRL_TEST_FRAMEWORK_ROW("Shared", " (framework)"),
};

#undef CRL_TEST_EDITOR_ROW
#undef CRL_TEST_FRAMEWORK_ROW

inline const TranslationCatalogue& TestEditorCatalogue() {
  static const TranslationCatalogue catalogue{std::span(kTestEditorRows),
                                              std::span(kTestEditorLanguages)};
  return catalogue;
}

inline const TranslationCatalogue& TestFrameworkCatalogue() {
  static const TranslationCatalogue catalogue{std::span(kTestFrameworkRows),
                                              std::span(kTestFrameworkLanguages)};
  return catalogue;
}

// Makes the process speak a language through the test catalogues for the life of a test,
// then puts back "auto" (English, as no resolver is installed) and no translator.
class ScopedTestLanguage {
 public:
  explicit ScopedTestLanguage(std::u16string code) {
    SetTranslator([](std::u16string_view text) {
      return LookupTranslationIn(TestEditorCatalogue(), TestFrameworkCatalogue(), CurrentLanguage(),
                                 text);
    });
    SetLanguageSetting(std::move(code));
  }
  ~ScopedTestLanguage() {
    SetLanguageSetting(u"auto");
    SetTranslator(nullptr);
  }
  ScopedTestLanguage(const ScopedTestLanguage&) = delete;
  ScopedTestLanguage& operator=(const ScopedTestLanguage&) = delete;
};

}  // namespace crl::platform::test
