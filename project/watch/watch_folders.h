#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"

namespace rhv::project {

// Which media a watch folder picks up. Stored as a 32-bit number; numbers outside the three
// known ones are kept as they are and written as "allMedia".
enum class WatchFolderFilter : std::int32_t {
  kAllMedia = 0,
  kVideoAndStills = 1,
  kAudio = 2,
};

struct WatchFolder {
  std::uint64_t id = 0;  // never 0 in a document
  std::u16string path;   // never empty in a document
  bool recursive = true;
  bool enabled = true;
  WatchFolderFilter filter = WatchFolderFilter::kAllMedia;
};

// One media file found by a folder scan. Lives only while the program runs.
struct WatchFileToken {
  std::uint64_t token = 0;
  std::uint64_t folderId = 0;
  std::u16string path;     // absolute and lexically normal
  std::int32_t state = 0;  // kTokenCreated or kTokenRegistered
};

// The watch folders with their settings, the counters that hand out folder ids and file
// tokens, and the files that the latest folder scans found. Its holder changes and reads it from
// one thread at a time; the file is written from the value that ToJson produced, so the document
// itself is never shared with the writer thread.
//
// The folder list is edited by its holder directly; `revision` counts the reads and the changes
// made through the operations below.
class WatchFolders {
 public:
  static constexpr std::int32_t kTokenCreated = 0;
  // The folder indexing registered the file in its latest scan.
  static constexpr std::int32_t kTokenRegistered = 1;

  // Answers whether the open project already holds a media item with exactly this path.
  using MediaPathLookup = std::function<bool(std::u16string_view path)>;

  std::uint64_t nextId = 1;     // never below 1
  std::uint64_t nextToken = 1;  // never below 1; stored so that no token is handed out twice
  std::uint64_t revision = 0;
  std::vector<WatchFolder> folders;    // in insertion order
  std::vector<WatchFileToken> tokens;  // in insertion order; not stored in the file

  // Replaces the folders and counters with those of `document` and empties the token list.
  // False, with the document unchanged and "Watch folders document is not an object." appended
  // to `messages` (when given), when `document` is not an object. Malformed members take their
  // defaults, and so does an id that is negative or not below 2^63 - 1 (larger ids, or the nextId
  // above them, would not read back once saved). Folders without a path or with id 0 are
  // dropped, and so are those whose default id would reach that limit.
  bool FromJson(const crl::platform::Json& document, std::vector<std::string>* messages = nullptr);
  crl::platform::Json ToJson() const;

  // Null when no folder has the id. Valid until the folder list changes.
  const WatchFolder* FindFolder(std::uint64_t id) const;
  // The first token entry for the path, compared case-sensitively after both are made absolute
  // and lexically normal; null when there is none. Valid until the token list changes.
  const WatchFileToken* FindTokenByPath(std::u16string_view path) const;

  // The file's token: its existing one (now attributed to `folderId`, so a file keeps its token
  // when another folder finds it again) or a fresh one from nextToken. 0, changing nothing, when
  // no folder has the id or the path is empty.
  std::uint64_t AddToken(std::uint64_t folderId, std::u16string_view path);
  bool SetTokenState(std::uint64_t token, std::int32_t state);
  void RemoveTokensOfFolder(std::uint64_t folderId);

  // True when a scan of an existing, enabled folder registered the file and the project has no
  // media item with `path` (looked up as passed, not normalised).
  bool IsPendingFile(const MediaPathLookup& projectHasMedia, std::u16string_view path) const;
};

}  // namespace rhv::project
