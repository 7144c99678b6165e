#include "media/probe_store/probe_store.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/files/atomic_publish.h"
#include "platform/json/json_file.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;
namespace fs = std::filesystem;

constexpr const char* kEntryKind = "rhv-media-probe-cache-entry";
constexpr std::uint64_t kEntryVersion = 6;

bool IsInteger(const Json& value) {
  return value.Kind() == JsonKind::kInt || value.Kind() == JsonKind::kUnsigned;
}

Json WideText(const std::u16string& text) {
  return Json(std::u16string_view(text));
}

std::int32_t Low32(const Json& value, std::int64_t fallback) {
  return static_cast<std::int32_t>(value.IntOr(fallback));
}

std::uint8_t Low8(const Json& value, std::int64_t fallback) {
  return static_cast<std::uint8_t>(value.IntOr(fallback));
}

}  // namespace

Json SourceColorToJson(const SourceColor& color) {
  Json json = Json::MakeObject();
  json.Set("matrix", static_cast<std::uint64_t>(color.matrix));
  json.Set("range", static_cast<std::uint64_t>(color.range));
  json.Set("transfer", static_cast<std::uint64_t>(color.transfer));
  json.Set("primaries", static_cast<std::uint64_t>(color.primaries));
  json.Set("bitDepth", static_cast<std::uint64_t>(color.bitDepth));
  return json;
}

Json MakeProbeCacheEntry(const crl::platform::FileIdentity& identity, std::int64_t lastWrite,
                         const rhv::project::MediaItem& item) {
  Json entry = Json::MakeObject();
  entry.Set("kind", kEntryKind);
  entry.Set("version", kEntryVersion);
  entry.Set("volumeId", identity.volume_serial);
  entry.Set("fileId", WideText(identity.file_id));
  entry.Set("fileSize", static_cast<std::uint64_t>(identity.size));
  entry.Set("lastWrite", lastWrite);
  entry.Set("changeStamp", identity.change_time);
  entry.Set("sourcePath", WideText(item.path));
  entry.Set("identityHigh", item.identityHigh);
  entry.Set("identityLow", item.identityLow);
  entry.Set("duration", item.duration);
  entry.Set("videoDuration", item.videoDuration);
  entry.Set("stillImage", item.stillImage);
  entry.Set("animatedImage", item.animatedImage);
  entry.Set("animatedImageLoopCount", static_cast<std::int64_t>(item.animatedImageLoopCount));
  Json families = Json::MakeArray();
  for (const std::u16string& family : item.fontFamilies)
    families.Append(WideText(family));
  entry.Set("fontFamilies", std::move(families));
  entry.Set("frameRateNum", item.frameRate.num);
  entry.Set("frameRateDen", item.frameRate.den);
  entry.Set("width", static_cast<std::int64_t>(item.width));
  entry.Set("height", static_cast<std::int64_t>(item.height));
  entry.Set("videoStreams", static_cast<std::int64_t>(item.videoStreams));
  entry.Set("audioStreams", static_cast<std::int64_t>(item.audioStreams));
  entry.Set("sampleRate", static_cast<std::int64_t>(item.sampleRate));
  entry.Set("channelCount", static_cast<std::int64_t>(item.channelCount));
  entry.Set("codec", WideText(item.codec));
  entry.Set("pixelFormat", WideText(item.pixelFormat));
  entry.Set("videoBitDepth", static_cast<std::int64_t>(item.videoBitDepth));
  entry.Set("codecProfile", static_cast<std::int64_t>(item.codecProfile));
  entry.Set("codecLevel", static_cast<std::int64_t>(item.codecLevel));
  entry.Set("sourceColor", SourceColorToJson(item.color));
  entry.Set("pixelAspectNum", item.pixelAspect.num);
  entry.Set("pixelAspectDen", item.pixelAspect.den);
  entry.Set("fieldOrder", static_cast<std::int64_t>(item.fieldOrder));
  entry.Set("alphaMode", static_cast<std::int64_t>(item.alphaMode));
  entry.Set("rotationDegrees", static_cast<std::int64_t>(item.rotationDegrees));
  Json metadata = Json::MakeObject();
  metadata.Set("title", WideText(item.metadata.title));
  metadata.Set("creator", WideText(item.metadata.creator));
  metadata.Set("description", WideText(item.metadata.description));
  metadata.Set("rights", WideText(item.metadata.rights));
  metadata.Set("date", WideText(item.metadata.date));
  metadata.Set("keywords", WideText(item.metadata.keywords));
  entry.Set("metadata", std::move(metadata));
  return entry;
}

bool ReadProbeCacheEntry(const Json& entry, const std::u16string& path,
                         const crl::platform::FileIdentity& identity, std::int64_t lastWrite,
                         MediaProbeResult* out) {
  if (out == nullptr || entry.Kind() != JsonKind::kObject) return false;
  const Json& kind = entry.Member("kind");
  if (kind.Kind() != JsonKind::kString || kind.StringOr("") != kEntryKind) return false;
  const Json& version = entry.Member("version");
  if (!IsInteger(version) || version.UnsignedOr(0) != kEntryVersion) return false;
  const Json& volume = entry.Member("volumeId");
  if (!IsInteger(volume) || volume.UnsignedOr(0) != identity.volume_serial) return false;
  if (entry.Member("fileId").WideStringOr(u"") != identity.file_id || identity.file_id.empty()) {
    return false;
  }
  const Json& size = entry.Member("fileSize");
  if (!IsInteger(size) || size.UnsignedOr(0) != static_cast<std::uint64_t>(identity.size))
    return false;
  const Json& written = entry.Member("lastWrite");
  if (!IsInteger(written) || written.IntOr(0) != lastWrite) return false;
  const Json& sourcePath = entry.Member("sourcePath");
  if (sourcePath.Kind() == JsonKind::kString && sourcePath.WideStringOr(u"") == path) {
    const Json& change = entry.Member("changeStamp");
    if (!IsInteger(change) || change.IntOr(0) != identity.change_time) return false;
  }
  if (entry.Member("frameRateDen").IntOr(0) == 0) return false;
  const Json& videoDuration = entry.Member("videoDuration");
  if (!IsInteger(videoDuration) || videoDuration.IntOr(-1) < 0) return false;
  const Json& still = entry.Member("stillImage");
  const Json& animated = entry.Member("animatedImage");
  if (still.Kind() != JsonKind::kBool || animated.Kind() != JsonKind::kBool) return false;
  const Json& loops = entry.Member("animatedImageLoopCount");
  if (!IsInteger(loops) || loops.IntOr(-2) < -1 || loops.IntOr(-2) > INT32_MAX) return false;
  const Json& families = entry.Member("fontFamilies");
  if (families.Kind() != JsonKind::kArray) return false;
  for (const Json& family : families.ArrayItems()) {
    if (family.Kind() != JsonKind::kString || family.StringOr("").empty()) return false;
  }

  rhv::project::MediaItem item;
  item.path = path;
  item.name = fs::path(path).filename().u16string();
  item.fileSize = size.UnsignedOr(0);
  item.identityHigh = entry.Member("identityHigh").UnsignedOr(0);
  item.identityLow = entry.Member("identityLow").UnsignedOr(0);
  item.sourceWriteStamp = identity.last_write_time;
  item.sourceChangeStamp = identity.change_time;
  item.duration = entry.Member("duration").IntOr(0);
  item.videoDuration = videoDuration.IntOr(0);
  item.stillImage = still.BoolOr(false);
  item.animatedImage = animated.BoolOr(false);
  item.animatedImageLoopCount = static_cast<std::int32_t>(loops.IntOr(-1));
  for (const Json& family : families.ArrayItems())
    item.fontFamilies.push_back(family.WideStringOr(u""));
  item.frameRate =
      crl::Rational{entry.Member("frameRateNum").IntOr(0), entry.Member("frameRateDen").IntOr(1)};
  item.width = Low32(entry.Member("width"), 0);
  item.height = Low32(entry.Member("height"), 0);
  item.videoStreams = Low32(entry.Member("videoStreams"), 0);
  item.audioStreams = Low32(entry.Member("audioStreams"), 0);
  item.sampleRate = Low32(entry.Member("sampleRate"), 0);
  item.channelCount = Low32(entry.Member("channelCount"), 0);
  item.codec = entry.Member("codec").WideStringOr(u"");
  item.pixelFormat = entry.Member("pixelFormat").WideStringOr(u"");
  item.videoBitDepth = Low32(entry.Member("videoBitDepth"), 0);
  item.codecProfile = Low32(entry.Member("codecProfile"), -99);
  item.codecLevel = Low32(entry.Member("codecLevel"), -99);
  const Json& color = entry.Member("sourceColor");
  item.color.matrix = static_cast<rhv::project::ColorMatrix>(
      static_cast<std::uint8_t>(color.Member("matrix").UnsignedOr(0)));
  item.color.range = static_cast<rhv::project::ColorRange>(
      static_cast<std::uint8_t>(color.Member("range").UnsignedOr(0)));
  item.color.transfer = static_cast<rhv::project::ColorTransfer>(
      static_cast<std::uint8_t>(color.Member("transfer").UnsignedOr(0)));
  item.color.primaries = static_cast<rhv::project::ColorPrimaries>(
      static_cast<std::uint8_t>(color.Member("primaries").UnsignedOr(0)));
  item.color.bitDepth = static_cast<std::uint8_t>(
      std::min<std::uint64_t>(color.Member("bitDepth").UnsignedOr(8), 255));
  const std::int64_t aspectNum = entry.Member("pixelAspectNum").IntOr(0);
  const std::int64_t aspectDen = entry.Member("pixelAspectDen").IntOr(0);
  if (aspectNum > 0 && aspectDen > 0) item.pixelAspect = crl::Rational{aspectNum, aspectDen};
  item.fieldOrder = static_cast<rhv::project::FieldOrder>(Low8(entry.Member("fieldOrder"), 1));
  item.alphaMode = static_cast<rhv::project::AlphaMode>(Low8(entry.Member("alphaMode"), 1));
  std::int64_t rotation = entry.Member("rotationDegrees").IntOr(0) % 360;
  if (rotation < 0) rotation += 360;
  item.rotationDegrees = static_cast<std::int32_t>(rotation);
  const Json& metadata = entry.Member("metadata");
  item.metadata.title = metadata.Member("title").WideStringOr(u"");
  item.metadata.creator = metadata.Member("creator").WideStringOr(u"");
  item.metadata.description = metadata.Member("description").WideStringOr(u"");
  item.metadata.rights = metadata.Member("rights").WideStringOr(u"");
  item.metadata.date = metadata.Member("date").WideStringOr(u"");
  item.metadata.keywords = metadata.Member("keywords").WideStringOr(u"");
  item.offline = false;
  item.pixelAspectKnown = true;
  *out = MediaProbeResult{path, std::move(item), {}};
  return true;
}

MediaProbeCache::MediaProbeCache(WriteHook writeHook) : writeHook_(std::move(writeHook)) {
  crl::platform::WorkerPool<MaintenanceJob, bool>::Options options;
  options.workerCount = 1;
  options.queueCapacity = 8;
  options.replacePending = true;
  options.threadName = "probe-cache";
  maintenance_ = std::make_unique<crl::platform::WorkerPool<MaintenanceJob, bool>>(
      options, [this](MaintenanceJob job, std::uint64_t) -> std::optional<bool> {
        std::lock_guard lock(mutex_);
        if (job.generation == generation_ && scannedGeneration_ != generation_) {
          Rescan();
          scannedGeneration_ = generation_;
        }
        return std::nullopt;
      });
}

MediaProbeCache::~MediaProbeCache() {
  maintenance_.reset();
}

std::u16string MediaProbeCache::EntryName(std::uint64_t volumeSerial, std::u16string_view fileId) {
  std::uint64_t hash = 0x14650fb0739d0383ULL;
  for (int i = 0; i < 8; ++i) {
    hash ^= (volumeSerial >> (8 * i)) & 0xFF;
    hash *= 0x100000001b3ULL;
  }
  for (const char16_t unit : fileId) {
    hash ^= unit;
    hash *= 0x100000001b3ULL;
  }
  char name[24];
  std::snprintf(name, sizeof name, "%016llx.json", static_cast<unsigned long long>(hash));
  return crl::platform::WidenText(name);
}

void MediaProbeCache::SetFolder(std::u16string folder, std::uint64_t budget) {
  std::uint64_t generation = 0;
  {
    std::lock_guard lock(mutex_);
    folder_ = folder.empty() ? fs::path() : fs::path(folder) / "probes";
    budget_ = budget;
    generation = ++generation_;
  }
  maintenance_->Submit(MaintenanceJob{generation}, generation);
}

fs::path MediaProbeCache::EntryPath(const crl::platform::FileIdentity& identity) const {
  return folder_ / fs::path(EntryName(identity.volume_serial, identity.file_id));
}

void MediaProbeCache::RescanIfStale() {
  if (scannedGeneration_ == generation_) return;
  Rescan();
  scannedGeneration_ = generation_;
}

void MediaProbeCache::Rescan() {
  stats_.totalBytes = 0;
  stats_.fileCount = 0;
  if (folder_.empty()) return;
  std::error_code ec;
  const fs::file_status status = fs::status(folder_, ec);
  if (ec || !fs::exists(status)) {
    fs::create_directories(folder_, ec);
    return;
  }
  if (!fs::is_directory(status)) return;
  struct Record {
    fs::file_time_type written;
    std::uint64_t size;
    fs::path path;
  };
  std::vector<Record> records;
  fs::directory_iterator it(folder_, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code entryError;
    if (!it->is_regular_file(entryError) || entryError) continue;
    const std::uint64_t size = it->file_size(entryError);
    if (entryError) continue;
    const fs::file_time_type written = it->last_write_time(entryError);
    if (entryError) continue;
    records.push_back({written, size, it->path()});
    stats_.totalBytes += size;
    ++stats_.fileCount;
  }
  std::sort(records.begin(), records.end(),
            [](const Record& a, const Record& b) { return a.written < b.written; });
  for (const Record& record : records) {
    if (stats_.totalBytes <= budget_) break;
    if (RemoveEntryFile(record.path)) ++stats_.evictions;
  }
}

bool MediaProbeCache::RemoveEntryFile(const fs::path& path) {
  std::error_code ec;
  if (!fs::exists(path, ec) || ec) return false;
  const std::uint64_t size = fs::file_size(path, ec);
  if (ec) return false;
  if (!fs::remove(path, ec) || ec) return false;
  stats_.totalBytes -= std::min(stats_.totalBytes, size);
  if (stats_.fileCount > 0) --stats_.fileCount;
  return true;
}

bool MediaProbeCache::Lookup(const std::u16string& path, MediaProbeResult* out) {
  if (suspended_) return false;
  std::lock_guard lock(mutex_);
  if (suspended_ || out == nullptr || folder_.empty() || budget_ == 0) {
    ++stats_.misses;
    return false;
  }
  RescanIfStale();
  const crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(fs::path(path));
  if (!identity.valid) {
    ++stats_.misses;
    return false;
  }
  const fs::path entryPath = EntryPath(identity);
  Json entry;
  if (!crl::platform::ParseJsonFile(entryPath, &entry) ||
      !ReadProbeCacheEntry(entry, path, identity, identity.last_write_time, out)) {
    RemoveEntryFile(entryPath);
    ++stats_.misses;
    return false;
  }
  std::error_code ec;
  fs::last_write_time(entryPath, fs::file_time_type::clock::now(), ec);  // used: evicted last
  ++stats_.hits;
  return true;
}

bool MediaProbeCache::Store(const std::u16string& path, const MediaProbeResult& result) {
  if (!result.error.empty() || suspended_) return false;
  std::lock_guard lock(mutex_);
  if (suspended_ || folder_.empty() || budget_ == 0) return false;
  RescanIfStale();
  const crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(fs::path(path));
  if (!identity.valid) return false;
  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) return false;
  if (writeHook_) writeHook_();
  const std::string text =
      MakeProbeCacheEntry(identity, identity.last_write_time, result.item).Dump(2);
  // Replaced whole, without a backup copy: a stray ".bak" would count against the budget.
  const bool written =
      crl::platform::WriteFileAtomically(EntryPath(identity), [&](const fs::path& temporary) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.close();
        return static_cast<bool>(file);
      });
  if (!written) return false;
  ++stats_.writes;
  Rescan();
  return true;
}

std::uint64_t MediaProbeCache::Clear(const std::function<bool()>& cancel) {
  std::lock_guard lock(mutex_);
  if (folder_.empty()) return 0;
  std::uint64_t deleted = 0;
  std::error_code ec;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder_, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    std::error_code entryError;
    if (it->is_regular_file(entryError) && !entryError && it->path().extension() == ".json") {
      entries.push_back(it->path());
    }
  }
  for (const fs::path& entry : entries) {
    if (cancel && cancel()) break;
    std::error_code removeError;
    const std::uint64_t size = fs::file_size(entry, removeError);
    if (removeError) continue;
    if (fs::remove(entry, removeError) && !removeError) deleted += size;
  }
  Rescan();
  scannedGeneration_ = generation_;
  return deleted;
}

MediaProbeCache::Statistics MediaProbeCache::Stats() const {
  std::lock_guard lock(mutex_);
  return stats_;
}

}  // namespace rhv::media
