#include "automation/session/session_file.h"

#include <sys/stat.h>

#include "platform/files/file_replacement.h"
#include "platform/files/paths.h"
#include "platform/files/posix_file.h"
#include "platform/files/sibling_names.h"
#include "platform/identity/app_folders.h"
#include "platform/json/json.h"
#include "platform/json/json_file.h"

namespace crl::automation {
namespace {

bool IsSessionNonce(std::string_view nonce) {
  if (nonce.size() != 64) return false;
  for (const char c : nonce) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> AppSessionFilePath() {
  const std::optional<platform::AppFolderPaths> folders = platform::AppDataFolders();
  if (!folders || folders->dataDir.empty()) return std::nullopt;
  return folders->dataDir / kSessionFileName;
}

bool WriteSessionFile(const std::filesystem::path& path, const AutomationSession& session) {
  platform::Json file = platform::Json::MakeObject();
  file.Set("endpoint", session.endpoint);
  file.Set("nonce", session.nonce);
  file.Set("process_id", session.processId);
  file.Set("schema_version", session.schemaVersion);
  file.Set("transport", "crl-link-local-user");
  const std::filesystem::path temporary = platform::UniqueTemporarySiblingPath(path);
  if (temporary.empty()) return false;
  platform::UniqueFd fd = platform::CreateFileReplacingName(temporary, 0600);
  if (!fd.valid()) return false;
  // The nonce is what lets a process speak to the editor: never readable by anyone else, whatever
  // the umask.
  const bool written = fchmod(fd.get(), 0600) == 0 && platform::WriteAll(fd.get(), file.Dump(2));
  if (!fd.Close() || !written) {
    std::filesystem::remove(temporary);
    return false;
  }
  return platform::CommitTemporaryFile(temporary, path, platform::BackupPathOf(path));
}

bool ReadSessionFile(const std::filesystem::path& path, AutomationSession* out,
                     std::string* error) {
  const auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  platform::Json file;
  std::string readError;
  if (!platform::ParseJsonFile(path, &file, &readError) ||
      file.Kind() != platform::JsonKind::kObject) {
    return fail(readError.empty() ? "automation session file is not a JSON object" : readError);
  }
  AutomationSession session;
  session.schemaVersion = file.Member("schema_version").IntOr(0);
  session.processId = file.Member("process_id").UnsignedOr(0);
  session.nonce = file.Member("nonce").StringOr("");
  session.endpoint = file.Member("endpoint").StringOr("");
  if (session.schemaVersion != 1 || session.processId == 0 || !IsSessionNonce(session.nonce) ||
      session.endpoint.empty()) {
    return fail("automation session file has invalid required fields");
  }
  if (out != nullptr) *out = std::move(session);
  return true;
}

void RemoveSessionFileIfOwned(const std::filesystem::path& path, std::string_view nonce) {
  AutomationSession session;
  if (!ReadSessionFile(path, &session) || session.nonce != nonce) return;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

}  // namespace crl::automation
