#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What feeds the speech model: the voice table of style vectors ("voices.bin") and the
// pronunciation lexicon ("g2p.bin"), words cut from a chunk and turned into phonemes, and the
// phonemes into the model's token ids.
namespace rhv::media {

// Eight voices of 400 rows of 256 floats; row r is the style for a chunk of r bytes.
struct SpeechVoiceTable {
  std::uint32_t width = 0;
  std::uint32_t rows = 0;
  std::vector<std::vector<float>> voices;

  // True only when the whole file was read and every field matched.
  bool Load(const std::filesystem::path& path);
  bool Read(std::istream& in);
};

// Words (lower-case UTF-8) and their phonemes, sorted by word for binary search.
class PronunciationLexicon {
 public:
  // A file that cannot be opened or has the wrong magic leaves the entries as they were.
  void Load(const std::filesystem::path& path);
  void Read(std::istream& in);
  // The lexicon's phonemes, else the built-in list's, else the spelling rules'.
  std::string Lookup(std::string_view word) const;
  std::size_t Size() const { return entries_.size(); }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// Phonemes of a lower-case word by spelling rules alone.
std::string LetterToSound(std::string_view word);
// Words and punctuation marks of a chunk, each a token.
std::vector<std::string> TokenizeSpeechText(std::string_view chunk);
// The tokens' phonemes (tokens without an ASCII letter kept as they are), joined with spaces.
std::string PhonemizeText(std::string_view chunk, const PronunciationLexicon& lexicon);
// 0, the id of each known symbol, 10, 0; at most 400 ids.
std::vector<std::int64_t> PhonemesToTokenIds(std::string_view phonemes);

}  // namespace rhv::media
