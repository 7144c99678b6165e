#include "speech/synthesis/pronunciation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <fstream>
#include <unordered_map>

namespace rhv::media {
namespace {

constexpr std::size_t kMaxTokenIds = 400;
constexpr std::array<const char*, 8> kVoiceNames{"expr-voice-2-f", "expr-voice-2-m", "expr-voice-3-f",
                                                 "expr-voice-3-m", "expr-voice-4-f", "expr-voice-4-m",
                                                 "expr-voice-5-f", "expr-voice-5-m"};

// Built-in pronunciations, alphabetical; "haven", "reel" and "reelhaven" say the product's own
// name.
constexpr std::array<std::pair<std::string_view, std::string_view>, 42> kBuiltInWords{{
    {"a", "ə"}, {"about", "əbaʊt"}, {"all", "ɔl"}, {"and", "ænd"},
    {"are", "ɑɹ"}, {"as", "æz"}, {"at", "æt"}, {"be", "bi"},
    {"but", "bʌt"}, {"by", "baɪ"}, {"can", "kæn"}, {"clip", "klɪp"},
    {"do", "du"}, {"for", "fɔɹ"}, {"from", "fɹʌm"}, {"have", "hæv"},
    {"haven", "hˈeɪvən"}, {"hello", "həlˈoʊ"}, {"here", "hɪɹ"}, {"if", "ɪf"},
    {"in", "ɪn"}, {"is", "ɪz"}, {"it", "ɪt"}, {"like", "laɪk"},
    {"not", "nɑt"}, {"of", "əv"}, {"on", "ɑn"}, {"one", "wʌn"},
    {"or", "ɔɹ"}, {"reel", "ɹˈil"}, {"reelhaven", "ɹˈilhˌeɪvən"}, {"sequence", "ˈsikwəns"},
    {"speech", "spiʧ"}, {"text", "tɛkst"}, {"that", "ðæt"}, {"the", "ðə"},
    {"this", "ðɪs"}, {"to", "tu"}, {"with", "wɪð"}, {"world", "wˈɝld"},
    {"you", "ju"}, {"your", "jɔɹ"},
}};

std::string AsciiLowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

bool HasAsciiLetter(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

template <typename T>
bool ReadValue(std::istream& in, T& value) {
  unsigned char bytes[sizeof(T)];
  if (!in.read(reinterpret_cast<char*>(bytes), sizeof(T))) return false;
  std::uint64_t v = 0;
  for (std::size_t i = sizeof(T); i-- > 0;) v = (v << 8) | bytes[i];
  value = static_cast<T>(v);
  return true;
}

// One code point from UTF-8 at `at` (moved past it); a malformed sequence gives U+FFFD and one
// byte.
char32_t DecodeCodePoint(std::string_view text, std::size_t& at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return 0xFFFD;
  }
  char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(at + k) & 0xC0) != 0x80) {
      ++at;
      return 0xFFFD;
    }
    cp = (cp << 6) | (byte(at + k) & 0x3F);
  }
  at += length;
  return cp;
}

const std::unordered_map<char32_t, std::int64_t>& PhonemeSymbolTable() {
  static const std::unordered_map<char32_t, std::int64_t> table = [] {
    std::vector<char32_t> symbols{U'$', U';', U':', U',', U'.', U'!', U'?', 0x00A1, 0x00BF, 0x2014, 0x2026,
                                  U'"', 0x00AB, 0x00BB, U'"', U'"', U' '};
    for (char32_t c = U'A'; c <= U'Z'; ++c) symbols.push_back(c);
    for (char32_t c = U'a'; c <= U'z'; ++c) symbols.push_back(c);
    const char32_t ipa[] = {
        0x0251, 0x0250, 0x0252, 0x00E6, 0x0253, 0x0299, 0x03B2, 0x0254, 0x0255, 0x00E7, 0x0257, 0x0256,
        0x00F0, 0x02A4, 0x0259, 0x0258, 0x025A, 0x025B, 0x025C, 0x025D, 0x025E, 0x025F, 0x0284, 0x0261,
        0x0260, 0x0262, 0x029B, 0x0266, 0x0267, 0x0127, 0x0265, 0x029C, 0x0268, 0x026A, 0x029D, 0x026D,
        0x026C, 0x026B, 0x026E, 0x029F, 0x0271, 0x026F, 0x0270, 0x014B, 0x0273, 0x0272, 0x0274, 0x00F8,
        0x0275, 0x0278, 0x03B8, 0x0153, 0x0276, 0x0298, 0x0279, 0x027A, 0x027E, 0x027B, 0x0280, 0x0281,
        0x027D, 0x0282, 0x0283, 0x0288, 0x02A7, 0x0289, 0x028A, 0x028B, 0x2C71, 0x028C, 0x0263, 0x0264,
        0x028D, 0x03C7, 0x028E, 0x028F, 0x0291, 0x0290, 0x0292, 0x0294, 0x02A1, 0x0295, 0x02A2, 0x01C0,
        0x01C1, 0x01C2, 0x01C3, 0x02C8, 0x02CC, 0x02D0, 0x02D1, 0x02BC, 0x02B4, 0x02B0, 0x02B1, 0x02B2,
        0x02B7, 0x02E0, 0x02E4, 0x02DE, 0x2193, 0x2191, 0x2192, 0x2197, 0x2198, 0x0027, 0x0329, 0x0027,
        0x1D7B};
    symbols.insert(symbols.end(), std::begin(ipa), std::end(ipa));
    std::unordered_map<char32_t, std::int64_t> ids;
    for (std::size_t i = 0; i < symbols.size(); ++i) ids[symbols[i]] = static_cast<std::int64_t>(i);
    return ids;
  }();
  return table;
}

}  // namespace

bool SpeechVoiceTable::Read(std::istream& in) {
  char magic[8];
  if (!in.read(magic, 8) || std::string_view(magic, 7) != "RHVVOI1") return false;
  std::uint32_t count = 0;
  if (!ReadValue(in, width) || !ReadValue(in, rows) || !ReadValue(in, count)) return false;
  if (width != 256 || rows != 400 || count != 8) return false;
  voices.assign(8, {});
  for (std::size_t i = 0; i < 8; ++i) {
    std::uint8_t length = 0;
    if (!ReadValue(in, length)) return false;
    std::string name(length, '\0');
    if (!in.read(name.data(), length) || name != kVoiceNames[i]) return false;
    voices[i].resize(static_cast<std::size_t>(rows) * width);
    for (float& value : voices[i]) {
      std::uint32_t bits = 0;
      if (!ReadValue(in, bits)) return false;
      value = std::bit_cast<float>(bits);
    }
  }
  return static_cast<bool>(in);
}

bool SpeechVoiceTable::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return in && Read(in);
}

void PronunciationLexicon::Read(std::istream& in) {
  char magic[8];
  if (!in.read(magic, 8) || std::string_view(magic, 7) != "RHVG2P1") return;
  std::uint32_t count = 0;
  if (!ReadValue(in, count)) return;
  entries_.clear();
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t wordLength = 0;
    std::uint16_t phonemeLength = 0;
    if (!ReadValue(in, wordLength)) break;
    std::string word(wordLength, '\0');
    if (!in.read(word.data(), wordLength) || !ReadValue(in, phonemeLength)) break;
    std::string phonemes(phonemeLength, '\0');
    if (!in.read(phonemes.data(), phonemeLength)) break;
    entries_.emplace_back(std::move(word), std::move(phonemes));
  }
  std::stable_sort(entries_.begin(), entries_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
}

void PronunciationLexicon::Load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (in) Read(in);
}

std::string PronunciationLexicon::Lookup(std::string_view word) const {
  const std::string lowered = AsciiLowered(word);
  const auto found = std::lower_bound(entries_.begin(), entries_.end(), lowered,
                                      [](const auto& entry, const std::string& w) { return entry.first < w; });
  if (found != entries_.end() && found->first == lowered) return found->second;
  for (const auto& [builtIn, phonemes] : kBuiltInWords) {
    if (builtIn == lowered) return std::string(phonemes);
  }
  return LetterToSound(lowered);
}

std::string LetterToSound(std::string_view word) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kPairs{{
      {"ch", "ʧ"}, {"sh", "ʃ"}, {"th", "θ"}, {"ng", "ŋ"}, {"ph", "f"}, {"ck", "k"}, {"qu", "kw"},
      {"ee", "i"}, {"ea", "i"}, {"oo", "u"}, {"ou", "aʊ"}, {"ow", "aʊ"}, {"ay", "eɪ"}, {"ai", "eɪ"},
      {"oa", "oʊ"}, {"", ""},
  }};
  std::string out;
  std::size_t at = 0;
  while (at < word.size()) {
    bool matched = false;
    if (word.size() - at >= 2) {
      for (const auto& [pair, phonemes] : kPairs) {
        if (!pair.empty() && word.substr(at, 2) == pair) {
          out += phonemes;
          at += 2;
          matched = true;
          break;
        }
      }
    }
    if (matched) continue;
    if (word.size() - at >= 3 && word.substr(at, 3) == "igh") {
      out += "aɪ";
      at += 3;
      continue;
    }
    char c = word[at++];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    switch (c) {
      case 'a': out += "æ"; break;
      case 'c': case 'q': out += "k"; break;
      case 'e': out += "ɛ"; break;
      case 'g': out += "ɡ"; break;
      case 'i': out += "ɪ"; break;
      case 'j': out += "ʤ"; break;
      case 'o': out += "ɑ"; break;
      case 'r': out += "ɹ"; break;
      case 'u': out += "ʌ"; break;
      case 'x': out += "ks"; break;
      case 'y': out += "j"; break;
      default:
        if (c >= 'a' && c <= 'z') out += c;
        break;
    }
  }
  return out;
}

std::vector<std::string> TokenizeSpeechText(std::string_view chunk) {
  std::vector<std::string> tokens;
  std::string word;
  const auto flush = [&] {
    if (!word.empty()) tokens.push_back(std::move(word));
    word.clear();
  };
  std::size_t at = 0;
  while (at < chunk.size()) {
    const std::size_t begin = at;
    const char32_t cp = DecodeCodePoint(chunk, at);
    if (cp == U'\t' || cp == U'\n' || cp == U'\r' || cp == U' ') {
      flush();
      continue;
    }
    const bool mark = cp <= 127 && cp != U'\'' && cp != U'_' && !(cp >= U'0' && cp <= U'9') &&
                      !(cp >= U'a' && cp <= U'z') && !(cp >= U'A' && cp <= U'Z');
    if (mark) {
      flush();
      tokens.emplace_back(chunk.substr(begin, at - begin));
      continue;
    }
    word.append(chunk.substr(begin, at - begin));
  }
  flush();
  return tokens;
}

std::string PhonemizeText(std::string_view chunk, const PronunciationLexicon& lexicon) {
  std::string out;
  for (const std::string& token : TokenizeSpeechText(chunk)) {
    if (!out.empty()) out += ' ';
    out += HasAsciiLetter(token) ? lexicon.Lookup(token) : token;
  }
  return out;
}

std::vector<std::int64_t> PhonemesToTokenIds(std::string_view phonemes) {
  const auto& table = PhonemeSymbolTable();
  std::vector<std::int64_t> ids{0};
  std::size_t at = 0;
  while (at < phonemes.size()) {
    const auto found = table.find(DecodeCodePoint(phonemes, at));
    if (found != table.end()) ids.push_back(found->second);
  }
  ids.push_back(10);
  ids.push_back(0);
  if (ids.size() > kMaxTokenIds) ids.resize(kMaxTokenIds);
  return ids;
}

}  // namespace rhv::media
