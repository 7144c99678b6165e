#include "speech/recognition/speech_language.h"

#include <algorithm>

namespace rhv::media {
namespace {

bool IsAsciiLetter(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsAsciiDigitUnit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

char16_t AsciiLower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

std::u16string Lowered(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t& c : lowered) c = AsciiLower(c);
  return lowered;
}

// Code unit by code unit, a shorter prefix first.
bool UnitLess(std::u16string_view a, std::u16string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace

std::u16string NormalizeSpeechLanguageTag(std::u16string_view tag) {
  if (tag.empty()) return {};
  std::vector<std::u16string> subtags(1);
  for (const char16_t c : tag) {
    if (c == u'-' || c == u'_') {
      subtags.emplace_back();
    } else {
      subtags.back() += c;
    }
  }
  for (std::size_t i = 0; i < subtags.size(); ++i) {
    const std::u16string& subtag = subtags[i];
    if (subtag.empty() || subtag.size() > 8) return {};
    for (const char16_t c : subtag) {
      if (!IsAsciiLetter(c) && (i == 0 || !IsAsciiDigitUnit(c))) return {};
    }
  }
  if (subtags.size() == 1 && subtags[0].size() == 1) return {};
  std::u16string normalized = Lowered(subtags[0]);
  for (std::size_t i = 1; i < subtags.size(); ++i) {
    std::u16string subtag = Lowered(subtags[i]);
    const bool letters = std::all_of(subtag.begin(), subtag.end(), IsAsciiLetter);
    if (letters && subtag.size() == 2) {
      for (char16_t& c : subtag) c = AsciiUpper(c);
    } else if (letters && subtag.size() == 4) {
      subtag[0] = AsciiUpper(subtag[0]);
    }
    normalized += u'-';
    normalized += subtag;
  }
  return normalized;
}

std::u16string PrimaryLanguageSubtag(std::u16string_view tag) {
  return Lowered(tag.substr(0, std::min(tag.find(u'-'), tag.size())));
}

std::u16string ScriptSubtag(std::u16string_view tag) {
  std::size_t at = tag.find(u'-');
  while (at != std::u16string_view::npos) {
    const std::size_t next = tag.find(u'-', at + 1);
    const std::u16string_view subtag =
        tag.substr(at + 1, (next == std::u16string_view::npos ? tag.size() : next) - at - 1);
    if (subtag.size() == 4 && std::all_of(subtag.begin(), subtag.end(), IsAsciiLetter))
      return Lowered(subtag);
    at = next;
  }
  return {};
}

SpeechLanguageMatch MatchSpeechLanguage(const std::vector<std::u16string>& offered,
                                        std::u16string_view requested) {
  std::vector<std::u16string> tags;
  for (const std::u16string& tag : offered) {
    std::u16string normalized = NormalizeSpeechLanguageTag(tag);
    if (!normalized.empty()) tags.push_back(std::move(normalized));
  }
  std::stable_sort(tags.begin(), tags.end(), [](const std::u16string& a, const std::u16string& b) {
    const std::u16string la = Lowered(a);
    const std::u16string lb = Lowered(b);
    if (la != lb) return UnitLess(la, lb);
    return UnitLess(a, b);
  });
  tags.erase(std::unique(tags.begin(), tags.end(),
                         [](const std::u16string& a, const std::u16string& b) {
                           return Lowered(a) == Lowered(b);
                         }),
             tags.end());
  if (requested.empty()) {
    if (tags.empty()) return {{}, SpeechLanguageMatchKind::None, true};
    const auto automatic = std::find_if(tags.begin(), tags.end(),
                                        [](const std::u16string& t) { return Lowered(t) == u"auto"; });
    return {automatic != tags.end() ? *automatic : tags.front(), SpeechLanguageMatchKind::Default, true};
  }
  const std::u16string request = NormalizeSpeechLanguageTag(requested);
  if (request.empty()) return {{}, SpeechLanguageMatchKind::None, false};
  const std::u16string lowered = Lowered(request);
  for (const std::u16string& tag : tags) {
    if (Lowered(tag) == lowered) return {tag, SpeechLanguageMatchKind::Exact, true};
  }
  const std::u16string primary = PrimaryLanguageSubtag(request);
  const std::u16string script = ScriptSubtag(request);
  const std::u16string* best = nullptr;
  for (const std::u16string& tag : tags) {
    if (PrimaryLanguageSubtag(tag) != primary) continue;
    const std::u16string tagScript = ScriptSubtag(tag);
    if (!script.empty() && !tagScript.empty() && script != tagScript) continue;
    const bool bare = tag == primary;
    const bool betterScript = !script.empty() && tagScript == script &&
                              (best == nullptr || ScriptSubtag(*best) != script);
    if (best == nullptr || bare || betterScript) best = &tag;
  }
  if (best != nullptr) return {*best, SpeechLanguageMatchKind::Language, true};
  return {{}, SpeechLanguageMatchKind::None, true};
}

SpeechLanguageMatch ResolveSpeechLanguage(const std::vector<std::u16string>& offered,
                                          std::u16string_view requested,
                                          std::u16string_view fallback) {
  if (!requested.empty()) return MatchSpeechLanguage(offered, requested);
  if (!fallback.empty()) {
    SpeechLanguageMatch match = MatchSpeechLanguage(offered, fallback);
    if (!match.tag.empty()) return match;
  }
  return MatchSpeechLanguage(offered, {});
}

std::u16string SpeechLanguageProblemText(const SpeechLanguageMatch& match,
                                         std::u16string_view requested) {
  if (!match.valid) {
    return u"Speech language tag \"" + std::u16string(requested) +
           u"\" is not valid. Choose a language offered by the speech engine.";
  }
  if (requested.empty()) return u"The speech engine did not report an installed language.";
  return u"Speech recognition for \"" + std::u16string(requested) +
         u"\" is not installed. Choose a language offered by the speech engine.";
}

std::string_view SpeechLanguageMatchName(SpeechLanguageMatchKind kind) {
  switch (kind) {
    case SpeechLanguageMatchKind::Exact:
      return "exact";
    case SpeechLanguageMatchKind::Language:
      return "language";
    case SpeechLanguageMatchKind::Default:
      return "default";
    default:
      return "none";
  }
}

std::int32_t QuerySpeechPermission(std::u16string& message) {
  message.clear();
  return 0;
}

bool SpeechPermissionAllowsUse(std::int32_t state, bool requiresSetup) {
  if (!requiresSetup) return true;
  return state == 0 || state == 2;
}

}  // namespace rhv::media
