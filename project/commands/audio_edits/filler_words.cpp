#include "project/commands/audio_edits/filler_words.h"

#include <algorithm>
#include <array>

#include "platform/text/char_class.h"

namespace rhv::project::commands {

std::span<const std::u16string> DefaultFillerWords(std::u16string_view languageTag) {
  static const std::array<std::u16string, 10> kWords{u"um",  u"uh", u"umm", u"uhh", u"erm",
                                                     u"er",  u"ah", u"hmm", u"mmm", u"mm"};
  std::u16string primary;
  for (const char16_t unit : languageTag) {
    const char16_t c = crl::platform::LowerCaseUnit(unit);
    if (c == u'-' || c == u'_') break;
    primary += c;
  }
  if (primary.empty() || primary == u"en") return kWords;
  return {};
}

std::u16string NormalizeFillerWord(std::u16string_view word) {
  std::size_t begin = 0;
  std::size_t end = word.size();
  while (begin < end && !crl::platform::IsLetterOrDigitUnit(word[begin]))
    ++begin;
  while (end > begin && !crl::platform::IsLetterOrDigitUnit(word[end - 1]))
    --end;
  std::u16string normalized;
  normalized.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    normalized += crl::platform::LowerCaseUnit(word[i]);
  return normalized;
}

std::vector<std::u16string> SplitFillerPhrase(std::u16string_view entry) {
  std::vector<std::u16string> pieces;
  std::size_t i = 0;
  while (i < entry.size()) {
    while (i < entry.size() && crl::platform::IsWhiteSpaceUnit(entry[i]))
      ++i;
    const std::size_t begin = i;
    while (i < entry.size() && !crl::platform::IsWhiteSpaceUnit(entry[i]))
      ++i;
    if (i > begin) {
      std::u16string piece = NormalizeFillerWord(entry.substr(begin, i - begin));
      if (!piece.empty()) pieces.push_back(std::move(piece));
    }
  }
  return pieces;
}

std::vector<FillerMatch> FindFillerPhrases(std::span<const std::u16string> words,
                                           std::span<const std::u16string> entries) {
  std::vector<std::u16string> normalized;
  normalized.reserve(words.size());
  for (const std::u16string& word : words)
    normalized.push_back(NormalizeFillerWord(word));
  std::vector<std::vector<std::u16string>> phrases;
  for (const std::u16string& entry : entries) {
    std::vector<std::u16string> phrase = SplitFillerPhrase(entry);
    if (!phrase.empty()) phrases.push_back(std::move(phrase));
  }
  std::stable_sort(phrases.begin(), phrases.end(),
                   [](const auto& a, const auto& b) { return a.size() > b.size(); });
  std::vector<FillerMatch> matches;
  std::size_t at = 0;
  while (at < normalized.size()) {
    const auto found = std::find_if(phrases.begin(), phrases.end(), [&](const auto& phrase) {
      return at + phrase.size() <= normalized.size() &&
             std::equal(phrase.begin(), phrase.end(), normalized.begin() + static_cast<std::ptrdiff_t>(at));
    });
    if (found == phrases.end()) {
      ++at;
      continue;
    }
    matches.push_back({at, found->size()});
    at += found->size();
  }
  return matches;
}

}  // namespace rhv::project::commands
