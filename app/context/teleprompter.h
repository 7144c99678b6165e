#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::app {

// Where the script's words lie: a word is a maximal run of characters that the wide-character
// classification does not call white space; ends are exclusive.
struct TeleprompterWords {
  std::vector<std::int64_t> starts;
  std::vector<std::int64_t> ends;
};

TeleprompterWords SplitTeleprompterWords(std::u16string_view script);

// Bytes of the text in UTF-8, a lone surrogate counting as the three of its replacement.
std::uint64_t Utf8Length(std::u16string_view text);

// The teleprompter's state as the panel, its window and automation all read it.
struct TeleprompterState {
  static constexpr std::size_t kScriptLimit = 1048576;
  static constexpr std::size_t kFontFamilyLimit = 128;

  std::u16string script;
  std::u16string fontFamily;
  TeleprompterWords words;
  double position = 0.0;  // in words
  bool running = false;
  double pace = 150.0;  // words per minute, 30 to 400
  double fontSize = 48.0;  // 20 to 120
  bool mirrored = false;
  std::uint64_t scriptRevision = 0;
  std::uint64_t revision = 0;
  std::uint64_t settingsRevision = 0;
  std::uint64_t finishes = 0;

  std::size_t WordCount() const { return words.starts.size(); }
};

}  // namespace rhv::app
