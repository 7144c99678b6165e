#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace crl::automation {

// What "automation-session.json" in the data folder holds: where a running editor listens. Only
// this file carries the nonce, and the socket's name derives from it, so a client that cannot
// read the file (mode 0600) cannot find the endpoint.
struct AutomationSession {
  std::int64_t schemaVersion = 1;
  std::uint64_t processId = 0;  // never 0 in a valid file
  std::string nonce;            // exactly 64 hexadecimal digits
  std::string endpoint;         // the socket path the endpoint listens on
};

inline constexpr std::string_view kSessionFileName = "automation-session.json";

// The data folder joined with the file name; nothing when the data folder is unavailable.
std::optional<std::filesystem::path> AppSessionFilePath();

// Writes the file (indent 2, members in key order, "transport" "crl-link-local-user") with mode
// 0600 through a temporary sibling, keeping the previous file as ".bak" (also 0600). True when
// the file now holds the session.
bool WriteSessionFile(const std::filesystem::path& path, const AutomationSession& session);

// True for a valid session file; `out` is filled only then. Errors: the JSON file reader's own
// texts, "automation session file is not a JSON object" or "automation session file has invalid
// required fields".
bool ReadSessionFile(const std::filesystem::path& path, AutomationSession* out,
                     std::string* error = nullptr);

// Deletes the file only while it is a valid session file carrying exactly `nonce`, so a file that
// a newer instance wrote stays.
void RemoveSessionFileIfOwned(const std::filesystem::path& path, std::string_view nonce);

}  // namespace crl::automation
