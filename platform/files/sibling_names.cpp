#include "platform/files/sibling_names.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files/paths.h"
#include "platform/files/process_token.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

constexpr std::size_t kMaxStemUnits = 160;
constexpr std::size_t kMaxFileNameBytes = 255;

std::atomic<std::uint64_t> g_unique_name_counter{0};
std::atomic<std::uint64_t> g_temporary_counter{0};

std::u16string NumberText(std::uint64_t value, int base) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
  return WidenText(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

// The token followed by a fresh counter value; hexadecimal keeps the result a run of
// lower-case hex digits, the form IsTemporarySiblingOf accepts.
std::u16string UniqueTemporaryTag() {
  return ProcessToken() + NumberText(++g_temporary_counter, 16);
}

bool IsLowerHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// `name` is `prefix`, one or more lower-case hexadecimal digits and `suffix`.
bool IsHexBetween(std::string_view name, std::string_view prefix, std::string_view suffix) {
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(), IsLowerHexDigit);
}

bool IsForbiddenInName(char16_t c) {
  return c < 0x20 || std::u16string_view(u"\"*/:<>?\\|").find(c) != std::u16string_view::npos;
}

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// Drops the last character, both halves of a surrogate pair together.
void DropLastCharacter(std::u16string& text) {
  const bool pair =
      text.size() >= 2 && IsLowSurrogate(text.back()) && IsHighSurrogate(text[text.size() - 2]);
  text.resize(text.size() - (pair ? 2 : 1));
}

}  // namespace

std::filesystem::path TemporarySiblingPath(const std::filesystem::path& target) {
  if (target.empty()) return {};
  return InsertBeforeExtension(target, u".tmp-" + ProcessToken());
}

std::filesystem::path UniqueTemporarySiblingPath(const std::filesystem::path& target) {
  if (target.empty()) return {};
  return InsertBeforeExtension(target, u".tmp-" + UniqueTemporaryTag());
}

std::filesystem::path UniqueRecoveryPath(const std::filesystem::path& target) {
  if (target.empty()) return {};
  return AppendToPath(target, u".recovery-" + UniqueTemporaryTag() + u".tmp");
}

bool IsTemporarySiblingOf(const std::filesystem::path& candidate,
                          const std::filesystem::path& target) {
  if (candidate.empty() || target.empty()) return false;
  if (MakeAbsolutePath(candidate.parent_path()).compare(MakeAbsolutePath(target.parent_path())) !=
      0) {
    return false;
  }
  const std::string name = candidate.filename().native();
  return IsHexBetween(name, target.stem().native() + ".tmp-", target.extension().native()) ||
         IsHexBetween(name, target.filename().native() + ".recovery-", ".tmp");
}

std::filesystem::path MakeUniqueFileName(const std::filesystem::path& near,
                                         std::u16string_view stem, std::u16string_view extension) {
  std::u16string name(stem);
  for (char16_t& c : name) {
    if (IsForbiddenInName(c)) c = u'_';
  }
  while (!name.empty() && (name.back() == u' ' || name.back() == u'.'))
    name.pop_back();
  if (name.empty()) name = u"media";
  if (name.size() > kMaxStemUnits) {
    // A cut between the halves of a surrogate pair would leave half a character.
    const bool splits_pair = IsLowSurrogate(name[kMaxStemUnits]);
    name.resize(splits_pair ? kMaxStemUnits - 1 : kMaxStemUnits);
  }

  std::u16string ext(extension);
  if (!ext.empty() && ext.front() != u'.') ext.insert(ext.begin(), u'.');
  const std::string suffix =
      NarrowText(u"-" + ProcessToken() + u"-" + NumberText(++g_unique_name_counter, 10) + ext);

  std::string narrow_name = NarrowText(name);
  while (!name.empty() && narrow_name.size() + suffix.size() > kMaxFileNameBytes) {
    DropLastCharacter(name);
    narrow_name = NarrowText(name);
  }
  return near.parent_path() / (narrow_name + suffix);
}

}  // namespace crl::platform
