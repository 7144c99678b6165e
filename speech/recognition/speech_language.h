#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Speech language tags: normalised, matched against the languages a recognizer offers, and the
// sentences that explain a tag that cannot be used.
namespace rhv::media {

enum class SpeechLanguageMatchKind : std::int32_t {
  None = 0,
  Exact = 1,
  Language = 2,
  Default = 3,
};

struct SpeechLanguageMatch {
  std::u16string tag;  // the chosen offered tag, normalised; empty when none was chosen
  SpeechLanguageMatchKind match = SpeechLanguageMatchKind::None;
  bool valid = true;  // false only for a malformed request

  friend bool operator==(const SpeechLanguageMatch&, const SpeechLanguageMatch&) = default;
};

// "en_us" is "en-US", "zh-hant-tw" is "zh-Hant-TW"; empty for a malformed tag (subtags of 1 to 8
// ASCII letters or digits, the first letters only, never a lone letter).
std::u16string NormalizeSpeechLanguageTag(std::u16string_view tag);
// The text before the first "-", ASCII lower-cased.
std::u16string PrimaryLanguageSubtag(std::u16string_view tag);
// The first four-letter subtag after the first "-", lower-cased; empty when none.
std::u16string ScriptSubtag(std::u16string_view tag);

// The offered tag for the request: an exact match, else one of the same language (a bare
// language preferred, then one of the request's script), else none; an empty request takes
// "auto" or the first offered tag.
SpeechLanguageMatch MatchSpeechLanguage(const std::vector<std::u16string>& offered,
                                        std::u16string_view requested);
// The request's match when it names a tag; else the fallback's when that chooses one; else the
// default.
SpeechLanguageMatch ResolveSpeechLanguage(const std::vector<std::u16string>& offered,
                                          std::u16string_view requested,
                                          std::u16string_view fallback);
// Why a match chose nothing, naming the request as given.
std::u16string SpeechLanguageProblemText(const SpeechLanguageMatch& match,
                                         std::u16string_view requested);
// "none", "exact", "language", "default"; "none" for any other value.
std::string_view SpeechLanguageMatchName(SpeechLanguageMatchKind kind);

// Permission to use speech recognition: 0 none needed, 1 waiting, 2 granted, 3 refused. The
// offline recognizer needs none: the message is emptied and the answer is 0.
std::int32_t QuerySpeechPermission(std::u16string& message);
bool SpeechPermissionAllowsUse(std::int32_t state, bool requiresSetup);

}  // namespace rhv::media
