#include "platform/language/system_locale.h"

#include <unicode/uloc.h>

#include <array>
#include <cstdlib>
#include <string>

#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr size_t kMaxLocaleNameUnits = 85;

// The locale that messages follow, by POSIX precedence.
std::string_view MessagesLocaleFromEnvironment() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return {};
}

std::u16string CapUnits(std::u16string text, size_t maxUnits) {
  if (text.size() <= maxUnits) return text;
  text.resize(maxUnits);
  // Never end on the first half of a pair.
  if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) text.pop_back();
  return text;
}

bool EqualsIgnoringAsciiCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerCaseUnit(a[i]) != LowerCaseUnit(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// ICU's locale id for a language tag; empty when the tag is not wholly a tag.
std::string IcuLocaleId(const std::string& tag) {
  std::array<char, ULOC_FULLNAME_CAPACITY> id{};
  int32_t parsed = 0;
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_forLanguageTag(tag.c_str(), id.data(),
                                             static_cast<int32_t>(id.size()), &parsed, &status);
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || length <= 0 ||
      static_cast<size_t>(parsed) != tag.size()) {
    return {};
  }
  return std::string(id.data(), static_cast<size_t>(length));
}

using SubtagGetter = int32_t (*)(const char*, char*, int32_t, UErrorCode*);
using DisplayGetter = int32_t (*)(const char*, const char*, UChar*, int32_t, UErrorCode*);

// ICU answers a subtag it has no name for with the subtag itself; that is "unknown" here,
// as it is to a system that refuses the locale outright.
bool SubtagIsNamed(const std::string& id, const std::string& displayId, SubtagGetter subtag,
                   DisplayGetter display, bool required) {
  std::array<char, ULOC_FULLNAME_CAPACITY> code{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t codeLength =
      subtag(id.c_str(), code.data(), static_cast<int32_t>(code.size()), &status);
  if (U_FAILURE(status) || codeLength < 0) return false;
  if (codeLength == 0) return !required;
  std::array<UChar, kMaxLocaleNameUnits + 1> name{};
  status = U_ZERO_ERROR;
  const int32_t nameLength = display(id.c_str(), displayId.c_str(), name.data(),
                                     static_cast<int32_t>(name.size()), &status);
  if (U_FAILURE(status) || nameLength <= 0) return false;
  return !EqualsIgnoringAsciiCase(std::u16string_view(name.data(), static_cast<size_t>(nameLength)),
                                  std::string_view(code.data(), static_cast<size_t>(codeLength)));
}

}  // namespace

std::u16string UserLocaleName() {
  std::string_view value = MessagesLocaleFromEnvironment();
  // "de_DE.UTF-8@euro": the code set and the modifier say nothing about the language.
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty()) return {};
  if (value == "C" || value == "POSIX") return u"en";
  std::u16string name = WidenText(value);
  for (char16_t& unit : name) {
    if (unit == u'_') unit = u'-';
  }
  return CapUnits(std::move(name), kMaxLocaleNameUnits);
}

std::u16string UserLanguageCode() {
  std::u16string code = UserLocaleName();
  code = code.substr(0, code.find_first_of(u"-_"));
  for (char16_t& unit : code)
    unit = LowerCaseUnit(unit);
  return code.empty() ? u"en" : code;
}

std::u16string ResolveUiLanguageFromLocale() {
  std::u16string code = UserLanguageCode();
  for (std::u16string_view offered :
       {u"fr", u"de", u"zh", u"ko", u"ja", u"ru", u"it", u"pl", u"nl", u"sv"}) {
    if (code == offered) return code;
  }
  return u"en";
}

std::u16string LanguageDisplayName(std::u16string_view code) {
  if (code.empty()) return {};
  std::u16string tag(code);
  for (char16_t& unit : tag) {
    if (unit == u'_') unit = u'-';
  }
  const std::string id = IcuLocaleId(NarrowText(tag));
  if (id.empty()) return std::u16string(code);

  std::string displayId = IcuLocaleId(NarrowText(UserLocaleName()));
  if (displayId.empty()) displayId = "en";

  if (!SubtagIsNamed(id, displayId, uloc_getLanguage, uloc_getDisplayLanguage, true) ||
      !SubtagIsNamed(id, displayId, uloc_getScript, uloc_getDisplayScript, false) ||
      !SubtagIsNamed(id, displayId, uloc_getCountry, uloc_getDisplayCountry, false)) {
    return std::u16string(code);
  }

  std::array<UChar, kMaxLocaleNameUnits> name{};
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayName(id.c_str(), displayId.c_str(), name.data(),
                                             static_cast<int32_t>(name.size()), &status);
  // A name that does not fit counts as no name, as the system call it stands for fails then.
  if (U_FAILURE(status) || length <= 0 || static_cast<size_t>(length) > name.size()) {
    return std::u16string(code);
  }
  return std::u16string(name.data(), static_cast<size_t>(length));
}

}  // namespace crl::platform
