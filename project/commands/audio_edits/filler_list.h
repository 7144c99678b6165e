#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The filler words that removal may cut: a language list that ships with the editor, with
// enabled words and disabled suggestions, followed by the user's own words from a small JSON file
// ({"version": 1, "words": [...]}, enabled). Entries are not deduplicated across the two.
namespace rhv::project {

struct FillerListEntry {
  std::u16string word;  // one word or a phrase, trimmed, never empty
  bool enabled = true;

  friend bool operator==(const FillerListEntry&, const FillerListEntry&) = default;
};

struct FillerList {
  std::u16string language;  // the shipped list's file name without its extension ("en-US")
  std::vector<FillerListEntry> entries;
};

// Appends the entries of a text list: UTF-8, one entry a line (a byte order mark and a line's
// trailing carriage return are ignored), lines trimmed; empty lines and lines starting with "#"
// are skipped; "-" starts a disabled suggestion, "+" an enabled entry, any other line is an
// enabled entry whole. A file that cannot be opened adds nothing.
void ReadFillerListText(FillerList& list, const std::filesystem::path& path);

// The shipped list at `shippedPath` (the caller resolves where the shipped file lies), or the
// built-in words of its language when it gives no entry, then the custom words at
// `customWordsPath`, enabled.
FillerList LoadFillerList(const std::filesystem::path& shippedPath,
                          const std::filesystem::path& customWordsPath);

}  // namespace rhv::project

namespace rhv::project::commands {

// The custom words, trimmed, in order, each once (exact comparison); nothing for an empty path
// or a missing, unreadable or wrong-version file (an unusable file is set aside). `fromBackup`,
// when given, tells whether they came from the file's backup.
std::vector<std::u16string> LoadUserFillerWords(const std::filesystem::path& path,
                                                bool* fromBackup);

// Writes the words, trimmed, each once, as version 1, keeping the previous file as its backup.
// False with a sentence in `error` (when given) for an empty path or a failed write; a failed
// write leaves the previous file in place.
bool SaveUserFillerWords(const std::filesystem::path& path, const std::vector<std::u16string>& words,
                         std::u16string* error);

}  // namespace rhv::project::commands
