#include "media/import/folder_cover_cache.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/files/paths.h"
#include "platform/json/json.h"
#include "platform/json/json_file.h"
#include "platform/storage/folder_trim.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::int64_t kUnixEpochAsFileTime = 116444736000000000LL;
constexpr const char* kKind = "rhv-folder-cover";

std::u16string KeyOf(const std::u16string& folder) {
  return crl::platform::LexicallyNormalForm(folder);
}

// Marks a file as just used: every touch in the process gets a distinct, later time, so the
// order of file times is the order of use.
void Touch(const fs::path& file) {
  static std::mutex mutex;
  static std::int64_t last = 0;
  std::lock_guard lock(mutex);
  const auto since1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  std::int64_t now = since1970.count() / 100 + kUnixEpochAsFileTime;
  if (now <= last) now = last + 1;
  last = now;
  const std::int64_t unix100ns = now - kUnixEpochAsFileTime;
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = unix100ns / 10000000;
  times[1].tv_nsec = (unix100ns % 10000000) * 100;
  ::utimensat(AT_FDCWD, file.c_str(), times, 0);
}

}  // namespace

std::int64_t DirectoryModifiedTime(const std::u16string& path) {
  if (path.empty()) return 0;
  struct stat info {};
  if (::stat(fs::path(path).c_str(), &info) != 0) return 0;
  return static_cast<std::int64_t>(info.st_mtim.tv_sec) * 10000000 + info.st_mtim.tv_nsec / 100 +
         kUnixEpochAsFileTime;
}

FolderCoverCache::FolderCoverCache(std::u16string cacheFolder, std::uint64_t budget)
    : folder_(std::move(cacheFolder)), budget_(budget) {
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(fs::path(folder_), ec);
}

std::u16string FolderCoverCache::CoverFilePath(const std::u16string& folder) const {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char16_t unit : KeyOf(folder)) {
    hash ^= unit;
    hash *= 0x100000001b3ULL;
  }
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.fcover", static_cast<unsigned long long>(hash));
  return (fs::path(folder_) / name).u16string();
}

FolderCoverEntry FolderCoverCache::Load(const std::u16string& folder) {
  FolderCoverEntry invalid;
  if (folder_.empty()) return invalid;
  const fs::path file(CoverFilePath(folder));
  Json json;
  if (!crl::platform::ParseJsonFile(file, &json)) return invalid;
  const Json& kind = json.Member("kind");
  if (kind.Kind() != JsonKind::kString || kind.StringOr("") != kKind) return invalid;
  if (json.Member("version").UnsignedOr(0) != 1) return invalid;
  if (KeyOf(json.Member("folder").WideStringOr(u"")) != KeyOf(folder)) return invalid;
  const Json& stamps = json.Member("stamps");
  if (stamps.Kind() != JsonKind::kArray || stamps.Size() == 0) return invalid;
  FolderCoverEntry entry;
  for (const Json& stamp : stamps.ArrayItems()) {
    const std::u16string directory = stamp.Member("directory").WideStringOr(u"");
    const std::int64_t modified = stamp.Member("modified").IntOr(0);
    if (directory.empty() || modified == 0) return invalid;
    const std::int64_t current = DirectoryModifiedTime(directory);
    if (current == 0 || current != modified) return invalid;
    entry.stamps.push_back({directory, modified});
  }
  for (const Json& cover : json.Member("covers").ArrayItems()) {
    if (cover.Kind() != JsonKind::kString || cover.StringOr("").empty()) return invalid;
    entry.covers.push_back(cover.WideStringOr(u""));
  }
  Touch(file);
  entry.valid = true;
  return entry;
}

bool FolderCoverCache::Save(const std::u16string& folder, const FolderCoverEntry& entry,
                            std::uint64_t generation) {
  if (folder_.empty() || entry.stamps.empty()) return false;
  Json stamps = Json::MakeArray();
  for (const FolderCoverStamp& stamp : entry.stamps) {
    if (stamp.directory.empty() || stamp.modified == 0) return false;
    Json item = Json::MakeObject();
    item.Set("directory", Json(std::u16string_view(stamp.directory)));
    item.Set("modified", stamp.modified);
    stamps.Append(std::move(item));
  }
  Json covers = Json::MakeArray();
  for (const std::u16string& cover : entry.covers)
    covers.Append(Json(std::u16string_view(cover)));
  Json json = Json::MakeObject();
  json.Set("kind", kKind);
  json.Set("version", std::uint64_t{1});
  json.Set("folder", Json(std::u16string_view(folder)));
  json.Set("stamps", std::move(stamps));
  json.Set("covers", std::move(covers));

  std::lock_guard lock(mutex_);
  if (suspended_ || generation != generation_) return false;
  const fs::path file(CoverFilePath(folder));
  const std::string text = json.Dump(0);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) return false;
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) {
      out.close();
      std::error_code ec;
      fs::remove(file, ec);
      return false;
    }
  }
  Touch(file);
  if (++saves_ >= 64) Trim();
  return true;
}

void FolderCoverCache::Trim() {
  saves_ = 0;
  crl::platform::TrimFolder(fs::path(folder_), budget_, u".fcover");
}

std::uint64_t FolderCoverCache::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

void FolderCoverCache::Suspend() {
  std::lock_guard lock(mutex_);
  ++generation_;
  suspended_ = true;
}

void FolderCoverCache::Resume() {
  std::lock_guard lock(mutex_);
  suspended_ = false;
}

}  // namespace rhv::media
