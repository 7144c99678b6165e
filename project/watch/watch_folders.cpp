#include "project/watch/watch_folders.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "platform/files/paths.h"
#include "platform/text/text_conversion.h"

namespace rhv::project {
namespace {

using crl::platform::Json;

// Ids and counters are written as unsigned numbers but read through the signed integer
// conversion, so only values up to the largest signed one survive a save. Ids stay below it so
// that nextId, one above the largest id, survives too.
constexpr std::uint64_t kIdLimit = std::numeric_limits<std::int64_t>::max();

// The integer a member converts to, or nothing when it does not convert. A value that converts
// gives the same answer under any fallback, so two different fallbacks tell the cases apart
// without restating the conversion rules here.
std::optional<std::int64_t> IntegerOf(const Json& value) {
  const std::int64_t first = value.IntOr(0);
  if (first != value.IntOr(-1)) return std::nullopt;
  return first;
}

std::uint64_t CounterFrom(const Json& value) {
  const std::int64_t number = value.IntOr(1);
  return number < 2 ? 1 : static_cast<std::uint64_t>(number);
}

WatchFolderFilter FilterFromText(const std::string& text) {
  if (text == "videoAndStills") return WatchFolderFilter::kVideoAndStills;
  if (text == "audio") return WatchFolderFilter::kAudio;
  return WatchFolderFilter::kAllMedia;
}

const char* FilterText(WatchFolderFilter filter) {
  switch (filter) {
    case WatchFolderFilter::kVideoAndStills:
      return "videoAndStills";
    case WatchFolderFilter::kAudio:
      return "audio";
    case WatchFolderFilter::kAllMedia:
      break;
  }
  return "allMedia";
}

std::u16string NormalizedPath(std::u16string_view path) {
  if (path.empty()) return {};
  const std::filesystem::path absolute =
      crl::platform::MakeAbsolutePath(std::filesystem::path(crl::platform::NarrowText(path)));
  return crl::platform::WidenText(absolute.native());
}

}  // namespace

bool WatchFolders::FromJson(const Json& document, std::vector<std::string>* messages) {
  if (document.Kind() != crl::platform::JsonKind::kObject) {
    if (messages) messages->push_back("Watch folders document is not an object.");
    return false;
  }
  folders.clear();
  tokens.clear();
  nextId = CounterFrom(document.Member("nextId"));
  nextToken = CounterFrom(document.Member("nextToken"));

  for (const Json& item : document.Member("folders").ArrayItems()) {
    if (item.Kind() != crl::platform::JsonKind::kObject) continue;
    WatchFolder folder;
    const std::optional<std::int64_t> id = IntegerOf(item.Member("id"));
    // Cast to unsigned, -2 would become an id that the next read refuses, so the folder would
    // change its id with every save, and the nextId above it would leave no id for the next
    // folder without one.
    if (!id || *id < 0 || static_cast<std::uint64_t>(*id) >= kIdLimit) {
      folder.id = nextId;
    } else {
      folder.id = static_cast<std::uint64_t>(*id);
    }
    folder.path = item.Member("path").WideStringOr(u"");
    folder.recursive = item.Member("recursive").BoolOr(true);
    folder.enabled = item.Member("enabled").BoolOr(true);
    folder.filter = FilterFromText(item.Member("filter").StringOr(""));
    // A default id at the limit means the ids are used up: no nextId that reads back lies
    // above it, so the entry is dropped like one with id 0.
    if (folder.path.empty() || folder.id == 0 || folder.id >= kIdLimit) continue;
    nextId = std::max(nextId, folder.id + 1);
    folders.push_back(std::move(folder));
  }
  ++revision;
  return true;
}

Json WatchFolders::ToJson() const {
  Json list = Json::MakeArray();
  for (const WatchFolder& folder : folders) {
    Json item = Json::MakeObject();
    item.Set("id", folder.id);
    item.Set("path", Json(std::u16string_view(folder.path)));
    item.Set("recursive", folder.recursive);
    item.Set("enabled", folder.enabled);
    item.Set("filter", FilterText(folder.filter));
    list.Append(std::move(item));
  }
  Json document = Json::MakeObject();
  document.Set("version", 1);
  document.Set("nextId", nextId);
  document.Set("nextToken", nextToken);
  document.Set("folders", std::move(list));
  return document;
}

const WatchFolder* WatchFolders::FindFolder(std::uint64_t id) const {
  for (const WatchFolder& folder : folders) {
    if (folder.id == id) return &folder;
  }
  return nullptr;
}

const WatchFileToken* WatchFolders::FindTokenByPath(std::u16string_view path) const {
  const std::u16string wanted = NormalizedPath(path);
  if (wanted.empty()) return nullptr;
  // Entry paths were normalised when they were added, and normalising is idempotent.
  for (const WatchFileToken& entry : tokens) {
    if (entry.path == wanted) return &entry;
  }
  return nullptr;
}

std::uint64_t WatchFolders::AddToken(std::uint64_t folderId, std::u16string_view path) {
  if (path.empty() || FindFolder(folderId) == nullptr) return 0;
  std::u16string normalized = NormalizedPath(path);
  for (WatchFileToken& entry : tokens) {
    if (entry.path == normalized) {
      entry.folderId = folderId;
      ++revision;
      return entry.token;
    }
  }
  const std::uint64_t token = nextToken++;
  tokens.push_back(WatchFileToken{token, folderId, std::move(normalized), kTokenCreated});
  ++revision;
  return token;
}

bool WatchFolders::SetTokenState(std::uint64_t token, std::int32_t state) {
  for (WatchFileToken& entry : tokens) {
    if (entry.token == token) {
      entry.state = state;
      ++revision;
      return true;
    }
  }
  return false;
}

void WatchFolders::RemoveTokensOfFolder(std::uint64_t folderId) {
  std::erase_if(tokens,
                [folderId](const WatchFileToken& entry) { return entry.folderId == folderId; });
  ++revision;
}

bool WatchFolders::IsPendingFile(const MediaPathLookup& projectHasMedia,
                                 std::u16string_view path) const {
  if (path.empty()) return false;
  const WatchFileToken* entry = FindTokenByPath(path);
  if (entry == nullptr || entry->state == kTokenCreated) return false;
  const WatchFolder* folder = FindFolder(entry->folderId);
  if (folder == nullptr || !folder->enabled) return false;
  return !(projectHasMedia && projectHasMedia(path));
}

}  // namespace rhv::project
