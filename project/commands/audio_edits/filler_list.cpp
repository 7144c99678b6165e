#include "project/commands/audio_edits/filler_list.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "platform/json/json_file.h"
#include "platform/text/text_conversion.h"
#include "platform/text/text_scan.h"
#include "project/commands/audio_edits/filler_words.h"

namespace rhv::project {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::u16string TrimmedWord(std::u16string_view text) {
  return std::u16string(crl::platform::text_scan::TrimWhiteSpace(text));
}

void AddListLine(FillerList& list, std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::u16string wide = crl::platform::WidenText(line);
  std::u16string_view text = crl::platform::text_scan::TrimWhiteSpace(wide);
  if (text.empty() || text.front() == u'#') return;
  bool enabled = true;
  if (text.front() == u'-' || text.front() == u'+') {
    enabled = text.front() == u'+';
    text = crl::platform::text_scan::TrimWhiteSpace(text.substr(1));
  }
  if (!text.empty()) list.entries.push_back({std::u16string(text), enabled});
}

}  // namespace

void ReadFillerListText(FillerList& list, const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string_view rest(bytes);
  if (rest.starts_with(kByteOrderMark)) rest.remove_prefix(kByteOrderMark.size());
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    AddListLine(list, rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
}

FillerList LoadFillerList(const std::filesystem::path& shippedPath,
                          const std::filesystem::path& customWordsPath) {
  FillerList list;
  list.language = shippedPath.stem().u16string();
  ReadFillerListText(list, shippedPath);
  if (list.entries.empty()) {
    for (const std::u16string& word : commands::DefaultFillerWords(list.language))
      list.entries.push_back({word, true});
  }
  for (std::u16string& word : commands::LoadUserFillerWords(customWordsPath, nullptr))
    list.entries.push_back({std::move(word), true});
  return list;
}

}  // namespace rhv::project

namespace rhv::project::commands {
namespace {

bool IsIntegerOne(const crl::platform::Json& value) {
  return (value.Kind() == crl::platform::JsonKind::kInt ||
          value.Kind() == crl::platform::JsonKind::kUnsigned) &&
         value.IntOr(0) == 1;
}

}  // namespace

std::vector<std::u16string> LoadUserFillerWords(const std::filesystem::path& path,
                                                bool* fromBackup) {
  if (fromBackup != nullptr) *fromBackup = false;
  std::vector<std::u16string> words;
  if (path.empty()) return words;
  crl::platform::Json document;
  const crl::platform::JsonFileLoad load =
      crl::platform::ReadJsonFile(path, &document, [](const crl::platform::Json& value) {
        return value.Kind() == crl::platform::JsonKind::kObject &&
               IsIntegerOne(value.Member("version")) &&
               value.Member("words").Kind() == crl::platform::JsonKind::kArray;
      });
  if (load.status != crl::platform::JsonFileStatus::Loaded &&
      load.status != crl::platform::JsonFileStatus::Restored) {
    return words;
  }
  if (fromBackup != nullptr) *fromBackup = load.status == crl::platform::JsonFileStatus::Restored;
  for (const crl::platform::Json& item : document.Member("words").ArrayItems()) {
    if (item.Kind() != crl::platform::JsonKind::kString) continue;
    std::u16string word = TrimmedWord(item.WideStringOr(u""));
    if (word.empty() || std::find(words.begin(), words.end(), word) != words.end()) continue;
    words.push_back(std::move(word));
  }
  return words;
}

bool SaveUserFillerWords(const std::filesystem::path& path, const std::vector<std::u16string>& words,
                         std::u16string* error) {
  if (path.empty()) {
    if (error != nullptr) *error = u"There is nowhere to save custom filler words.";
    return false;
  }
  std::error_code ignored;
  std::filesystem::create_directories(path.parent_path(), ignored);
  std::vector<std::u16string> kept;
  crl::platform::Json list = crl::platform::Json::MakeArray();
  for (const std::u16string& raw : words) {
    std::u16string word = TrimmedWord(raw);
    if (word.empty() || std::find(kept.begin(), kept.end(), word) != kept.end()) continue;
    list.Append(crl::platform::Json(std::u16string_view(word)));
    kept.push_back(std::move(word));
  }
  crl::platform::Json document = crl::platform::Json::MakeObject();
  document.Set("version", 1);
  document.Set("words", std::move(list));
  if (!crl::platform::WriteJsonFile(path, document, 2)) {
    if (error != nullptr) *error = u"Could not save custom filler words.";
    return false;
  }
  return true;
}

}  // namespace rhv::project::commands
