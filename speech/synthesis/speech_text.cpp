#include "speech/synthesis/speech_text.h"

#include <array>

namespace rhv::media {
namespace {

bool IsAsciiLetterByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigitByte(char c) {
  return c >= '0' && c <= '9';
}

bool IsWordByte(char c) {
  return IsAsciiLetterByte(c) || IsDigitByte(c);
}

constexpr std::array<const char*, 20> kOnes{"",        "one",     "two",       "three",    "four",
                                            "five",    "six",     "seven",     "eight",    "nine",
                                            "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                            "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr std::array<const char*, 10> kTens{"",      "",      "twenty",  "thirty", "forty",
                                            "fifty", "sixty", "seventy", "eighty", "ninety"};

std::string GroupWords(std::int64_t group) {
  std::string words;
  const std::int64_t hundreds = group / 100;
  const std::int64_t rest = group % 100;
  if (hundreds > 0) {
    words += kOnes[static_cast<std::size_t>(hundreds)];
    words += " hundred";
    if (rest != 0) words += ' ';
  }
  if (rest >= 20) {
    words += kTens[static_cast<std::size_t>(rest / 10)];
    if (rest % 10 != 0) {
      words += '-';
      words += kOnes[static_cast<std::size_t>(rest % 10)];
    }
  } else if (rest > 0) {
    words += kOnes[static_cast<std::size_t>(rest)];
  }
  return words;
}

// The run of digits and commas from `at`, as a value (commas skipped; the value wraps rather than
// fail on absurdly long runs, which is fine for reading aloud); `at` moves past it.
std::int64_t ReadDigitRun(std::string_view text, std::size_t& at) {
  std::uint64_t value = 0;
  while (at < text.size() && (IsDigitByte(text[at]) || text[at] == ',')) {
    if (text[at] != ',') value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
    ++at;
  }
  return static_cast<std::int64_t>(value & 0x7FFFFFFFFFFFFFFFull);
}

void TrimSpaces(std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, first);
  text.erase(text.find_last_not_of(' ') + 1);
}

}  // namespace

std::string ReplaceWholeWord(std::string_view text, std::string_view word, std::string_view replacement) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const bool here = !word.empty() && text.substr(at).starts_with(word) &&
                      (at == 0 || !IsWordByte(text[at - 1])) &&
                      (at + word.size() >= text.size() || !IsWordByte(text[at + word.size()]));
    if (here) {
      out += replacement;
      at += word.size();
    } else {
      out += text[at++];
    }
  }
  return out;
}

std::string NumberToWords(std::int64_t value) {
  if (value == 0) return "zero";
  if (value < 0) {
    const std::uint64_t magnitude = 0 - static_cast<std::uint64_t>(value);
    return "negative " + NumberToWords(static_cast<std::int64_t>(magnitude & 0x7FFFFFFFFFFFFFFFull));
  }
  static constexpr std::array<const char*, 4> kScales{"", " thousand", " million", " billion"};
  std::array<std::string, 4> groups;
  std::int64_t rest = value;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::int64_t group = rest % 1000;
    rest /= 1000;
    if (group != 0) groups[g] = GroupWords(group) + kScales[g];
  }
  std::string words;
  for (std::size_t g = groups.size(); g-- > 0;) {
    if (groups[g].empty()) continue;
    if (!words.empty()) words += ' ';
    words += groups[g];
  }
  return words;
}

std::string NumberToOrdinalWords(std::int64_t value) {
  std::string words = NumberToWords(value);
  if (words.ends_with("one")) return words.substr(0, words.size() - 3) + "first";
  if (words.ends_with("two")) return words.substr(0, words.size() - 3) + "second";
  if (words.ends_with("three")) return words.substr(0, words.size() - 5) + "third";
  if (words.ends_with("ve")) return words.substr(0, words.size() - 2) + "fth";
  if (words.ends_with("t")) return words + "h";
  if (words.ends_with("e")) return words.substr(0, words.size() - 1) + "th";
  return words + "th";
}

std::string ExpandNumbers(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '$' && at + 1 < text.size() && IsDigitByte(text[at + 1])) {
      ++at;
      const std::int64_t value = ReadDigitRun(text, at);
      out += NumberToWords(value);
      out += value == 1 ? " dollar" : " dollars";
      continue;
    }
    if (!IsDigitByte(c)) {
      out += c;
      ++at;
      continue;
    }
    const std::int64_t value = ReadDigitRun(text, at);
    if (at < text.size() && text[at] == '%') {
      out += NumberToWords(value) + " percent";
      ++at;
      continue;
    }
    if (at + 2 <= text.size()) {
      const std::string_view suffix = text.substr(at, 2);
      if (suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th") {
        out += NumberToOrdinalWords(value);
        at += 2;
        continue;
      }
    }
    out += NumberToWords(value);
  }
  return out;
}

std::string NormalizeSpeechText(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> kSpelledOut{{
      {"don't", "do not"},     {"can't", "cannot"},     {"won't", "will not"}, {"it's", "it is"},
      {"i'm", "i am"},         {"you're", "you are"},   {"we're", "we are"},   {"they're", "they are"},
      {"mr.", "mister"},       {"mrs.", "misses"},      {"dr.", "doctor"},
  }};
  for (const auto& [found, replaced] : kSpelledOut)
    lowered = ReplaceWholeWord(lowered, found, replaced);
  const std::string expanded = ExpandNumbers(lowered);
  std::string out;
  bool pendingSpace = false;
  for (const char c : expanded) {
    if (c == '\r') continue;
    if (c == ' ' || c == '\t' || c == '\n') {
      pendingSpace = true;
      continue;
    }
    if (pendingSpace && !out.empty()) out += ' ';
    pendingSpace = false;
    out += c;
  }
  return out;
}

bool EndsWithAbbreviation(std::string_view text, std::size_t position) {
  if (position == 0 || position > text.size()) return false;
  std::size_t begin = position;
  while (begin > 0 && IsAsciiLetterByte(text[begin - 1])) --begin;
  std::string run(text.substr(begin, position - begin));
  if (run.empty()) return false;
  for (char& c : run) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  static constexpr std::array<std::string_view, 11> kAbbreviations{
      "mr", "mrs", "ms", "dr", "prof", "sr", "jr", "st", "vs", "etc", "al"};
  if (run.size() == 1) return true;
  for (const std::string_view abbreviation : kAbbreviations) {
    if (run == abbreviation) return true;
  }
  return false;
}

std::vector<std::string> SplitSpeechChunks(std::string_view text, std::size_t limit) {
  std::vector<std::string> sentences;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    current += text[i];
    const char c = text[i];
    if (c == '!' || c == '?' || (c == '.' && !EndsWithAbbreviation(text, i))) {
      sentences.push_back(std::move(current));
      current.clear();
    }
  }
  sentences.push_back(std::move(current));
  std::vector<std::string> chunks;
  for (std::string& sentence : sentences) {
    TrimSpaces(sentence);
    if (sentence.empty()) continue;
    if (sentence.size() <= limit) {
      chunks.push_back(sentence);
      continue;
    }
    std::string chunk;
    std::size_t at = 0;
    while (at < sentence.size()) {
      while (at < sentence.size() && (sentence[at] == ' ' || sentence[at] == '\t' || sentence[at] == '\n'))
        ++at;
      const std::size_t begin = at;
      while (at < sentence.size() && sentence[at] != ' ' && sentence[at] != '\t' && sentence[at] != '\n')
        ++at;
      if (at == begin) break;
      const std::string_view word(sentence.data() + begin, at - begin);
      if (!chunk.empty() && chunk.size() + 1 + word.size() > limit) {
        chunks.push_back(std::move(chunk));
        chunk.clear();
      }
      if (!chunk.empty()) chunk += ' ';
      chunk += word;
    }
    if (!chunk.empty()) chunks.push_back(std::move(chunk));
  }
  for (std::string& chunk : chunks) {
    if (std::string_view(".,!?;:").find(chunk.back()) == std::string_view::npos) chunk += ',';
  }
  return chunks;
}

}  // namespace rhv::media
