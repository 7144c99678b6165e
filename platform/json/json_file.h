#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/json/json.h"

namespace crl::platform {

// How a careful load of a JSON file ended. The numbers are compared by callers, who treat
// Loaded and Restored alike and fall back to defaults for the rest.
enum class JsonFileStatus : int {
  NotFound = 0,    // neither the file nor its backup exists (or no output value was given)
  Loaded = 1,      // the file was read and accepted
  Restored = 2,    // the document came from the ".bak" backup
  Canceled = 3,    // the caller's cancel callback stopped the work
  Unreadable = 4,  // the file (and its backup, if any) could not be used; copies were set aside
};

struct JsonFileLoad {
  JsonFileStatus status = JsonFileStatus::NotFound;
  std::string error;        // what went wrong with the file itself; empty when unused or fine
  std::string backupError;  // the same for its backup
};

using JsonCancelCallback = std::function<bool()>;
using JsonAcceptCallback = std::function<bool(const Json&)>;

// The largest file read by default. The program's own JSON files are far smaller, and the value
// built from a text takes several times the text's size in memory, so a larger file is refused
// unread rather than risk exhausting memory.
inline constexpr std::uint64_t kDefaultMaxJsonFileBytes = std::uint64_t{64} << 20;

// Reads and parses a whole file of at most `maxBytes`. Errors: "canceled", "file not found",
// "cannot open file", "file too large (more than N bytes)", or a reader message with its byte
// position. The error text is written only on failure.
bool ParseJsonFile(const std::filesystem::path& path, Json* out, std::string* error = nullptr,
                   const JsonCancelCallback& cancel = {},
                   std::uint64_t maxBytes = kDefaultMaxJsonFileBytes);

// The loader for the program's versioned JSON files: tries the file, falls back to its ".bak",
// puts a good backup back in place of a damaged file, and keeps a ".unreadable" copy of each
// file it could not use. `accept` lets the caller refuse a document (usually by its "version");
// a document refused that way is never overwritten and is always copied aside first. A file over
// `maxBytes` counts as unreadable but is not copied aside: a copy would cost as much disk as the
// file, which may be a huge sparse one. `out` is assigned only for Loaded and Restored.
JsonFileLoad ReadJsonFile(const std::filesystem::path& path, Json* out,
                          const JsonAcceptCallback& accept = {},
                          const JsonCancelCallback& cancel = {},
                          std::uint64_t maxBytes = kDefaultMaxJsonFileBytes);

// Writes the value's text (indent as for Json::Dump) through a temporary sibling, keeping the
// previous content as ".bak"; unchanged content leaves the file alone.
bool WriteJsonFile(const std::filesystem::path& path, const Json& value, int indent);

// Keeps a copy of an unusable file under its name plus ".unreadable". Only the first copy is
// kept, so repeated failed loads do not overwrite the evidence of the first damage; the copy
// appears whole or not at all.
void SetAsideUnreadable(const std::filesystem::path& path);

}  // namespace crl::platform
