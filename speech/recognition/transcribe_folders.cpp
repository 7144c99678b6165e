#include "speech/recognition/transcribe_folders.h"

#include <chrono>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/process_token.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

bool IsRunFolderName(std::string_view name) {
  if (name.size() != 12 || !name.starts_with("run-")) return false;
  for (const char c : name.substr(4)) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool IsWorkFileName(std::string_view name) {
  return name.starts_with("job-") || name.starts_with("whisper-");
}

std::string RunFolderName() {
  const std::u16string& token = crl::platform::ProcessToken();
  return "run-" + std::string(token.begin(), token.end());
}

}  // namespace

fs::path TranscribeWorkFolder(const SpeechInstallation& installation) {
  if (installation.tempFolder.empty()) return {};
  return installation.tempFolder / "rhv-transcribe";
}

fs::path TranscribeRunFolder(const SpeechInstallation& installation) {
  const fs::path work = TranscribeWorkFolder(installation);
  if (work.empty()) return {};
  const fs::path run = work / RunFolderName();
  std::error_code ec;
  fs::create_directories(run, ec);
  if (!fs::is_directory(fs::symlink_status(run, ec))) return {};
  return run;
}

std::optional<std::string> PruneTranscribeWorkFolder(const SpeechInstallation& installation,
                                                     std::int32_t hours) {
  const fs::path run = TranscribeRunFolder(installation);
  std::error_code ec;
  if (!run.empty()) {
    std::vector<fs::path> files;
    for (fs::directory_iterator it(run, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const fs::file_status status = it->symlink_status(ec);
      if (!ec && !fs::is_directory(status) && IsWorkFileName(it->path().filename().string()))
        files.push_back(it->path());
    }
    if (ec) return ec.message();
    for (const fs::path& file : files) {
      std::error_code ignored;
      fs::remove(file, ignored);
    }
  }
  const fs::path work = TranscribeWorkFolder(installation);
  if (work.empty() || !fs::is_directory(fs::symlink_status(work, ec))) return std::nullopt;
  const auto now = fs::file_time_type::clock::now();
  const auto age = std::chrono::hours(hours);
  std::vector<fs::path> old;
  for (fs::directory_iterator it(work, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (!run.empty() && path.filename() == run.filename()) continue;
    std::error_code statusError;
    const fs::file_status status = it->symlink_status(statusError);
    if (statusError) continue;
    const bool runFolder = fs::is_directory(status) && IsRunFolderName(name);
    const bool workFile = !fs::is_directory(status) && IsWorkFileName(name);
    if (!runFolder && !workFile) continue;
    const fs::file_time_type written = it->last_write_time(statusError);
    if (!statusError && now - written >= age) old.push_back(path);
  }
  if (ec) return ec.message();
  for (const fs::path& path : old) {
    std::error_code ignored;
    // remove_all removes a link inside a folder as a link; it never walks through it.
    fs::remove_all(path, ignored);
  }
  return std::nullopt;
}

}  // namespace rhv::media
