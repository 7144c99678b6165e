#include "media/bytes/source_byte_cache.h"

#include <fcntl.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/files/paths.h"
#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kWarmChunkBytes = 262144;

void AppendNumber(std::u16string& text, long long value) {
  for (const char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
}

void AppendNumber(std::u16string& text, unsigned long long value) {
  for (const char c : std::to_string(value)) text.push_back(static_cast<char16_t>(c));
}

fs::path PathOf(std::u16string_view path) { return fs::path(crl::platform::NarrowText(path)); }

// The identity a read compares before and after: a size the identity could not give is the size
// the folder listing gave.
crl::platform::FileIdentity IdentityWithSize(const fs::path& path, std::uint64_t size) {
  crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(path);
  if (identity.size <= 0) identity.size = static_cast<std::int64_t>(size);
  return identity;
}

bool ReadWhole(const fs::path& path, std::vector<std::uint8_t>& bytes) {
  crl::platform::UniqueFd file = crl::platform::OpenRegularFile(path, O_RDONLY);
  if (!file.valid()) return false;
  const std::optional<std::size_t> got =
      crl::platform::ReadUpTo(file.get(), reinterpret_cast<char*>(bytes.data()), bytes.size());
  return got && *got == bytes.size();
}

// Reads the head of a file through one fixed buffer, so the system caches it; nothing is kept.
bool WarmHead(const fs::path& path, std::uint64_t count) {
  crl::platform::UniqueFd file = crl::platform::OpenRegularFile(path, O_RDONLY);
  if (!file.valid()) return false;
  std::vector<char> scratch(kWarmChunkBytes);
  while (count > 0) {
    const std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(count, kWarmChunkBytes));
    const std::optional<std::size_t> got = crl::platform::ReadUpTo(file.get(), scratch.data(), chunk);
    if (!got || *got != chunk) return false;
    count -= chunk;
  }
  return true;
}

}  // namespace

// Room promised to one read in progress: counted as reserved until committed as an entry or
// given back.
class SourceByteCache::Reservation {
 public:
  Reservation(SourceByteCache& cache, std::uint64_t size) : cache_(cache), size_(size) {}
  ~Reservation() {
    if (size_ == 0) return;
    std::lock_guard lock(cache_.entryMutex_);
    cache_.bytesReserved_ -= std::min(cache_.bytesReserved_, size_);
  }
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;

  // Turns the reserved room into the entry; false when the entry is refused.
  bool Commit(const std::u16string& key, SharedMediaBytes bytes) {
    std::lock_guard lock(cache_.entryMutex_);
    if (cache_.bytesReserved_ < size_) return false;
    cache_.bytesReserved_ -= size_;
    const std::uint64_t size = size_;
    size_ = 0;
    return cache_.InsertLocked(key, std::move(bytes), size);
  }

 private:
  SourceByteCache& cache_;
  std::uint64_t size_;
};

SourceByteCache::SourceByteCache(std::uint64_t budget) : budget_(budget), requestedBudget_(budget) {
  budgetThread_ =
      crl::platform::StartThread({"source-budget", crl::platform::ThreadPriority::BelowNormal},
                                 [this] { BudgetThreadMain(); });
}

SourceByteCache::~SourceByteCache() {
  {
    std::lock_guard lock(budgetThreadMutex_);
    stop_ = true;
  }
  budgetWake_.notify_all();
  if (budgetThread_.joinable()) budgetThread_.join();
}

std::u16string SourceByteCache::MakeKey(std::u16string_view path,
                                        const crl::platform::FileIdentity& id) {
  std::u16string key = crl::platform::LexicallyNormalForm(path);
  key.push_back(u'#');
  AppendNumber(key, static_cast<unsigned long long>(std::max<std::int64_t>(id.size, 0)));
  key.push_back(u'#');
  AppendNumber(key, static_cast<long long>(id.last_write_time));
  key.push_back(u'#');
  AppendNumber(key, static_cast<long long>(id.change_time));
  if (id.valid) {
    key.push_back(u'#');
    AppendNumber(key, static_cast<unsigned long long>(id.volume_serial));
    key.push_back(u'#');
    key += id.file_id;
  }
  return key;
}

SharedMediaBytes SourceByteCache::FindLocked(const std::u16string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    ++misses_;
    return nullptr;
  }
  it->second.lastUse = ++clock_;
  ++hits_;
  return it->second.bytes;
}

bool SourceByteCache::TouchLocked(const std::u16string& key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  it->second.lastUse = ++clock_;
  return true;
}

bool SourceByteCache::RoomForLocked(std::uint64_t cost) const {
  // Written as subtractions that cannot wrap.
  return budget_ != 0 && bytesReserved_ <= budget_ && cost <= budget_ - bytesReserved_ &&
         bytesUsed_ <= budget_ - bytesReserved_ - cost;
}

void SourceByteCache::EvictOldestLocked() {
  auto victim = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
    return a.second.lastUse < b.second.lastUse;
  });
  bytesUsed_ -= std::min(bytesUsed_, victim->second.size);
  entries_.erase(victim);
  ++evictions_;
}

void SourceByteCache::MakeRoomLocked(std::uint64_t cost) {
  while (!entries_.empty() && !RoomForLocked(cost)) EvictOldestLocked();
}

void SourceByteCache::TrimLocked() { MakeRoomLocked(0); }

bool SourceByteCache::InsertLocked(const std::u16string& key, SharedMediaBytes bytes,
                                   std::uint64_t cost) {
  if (cost == 0 || budget_ == 0 || cost > budget_) return false;
  if (auto it = entries_.find(key); it != entries_.end()) {
    bytesUsed_ -= std::min(bytesUsed_, it->second.size);
    entries_.erase(it);
  }
  MakeRoomLocked(cost);
  if (!RoomForLocked(cost)) return false;
  bytesUsed_ += cost;
  entries_[key] = Entry{std::move(bytes), cost, ++clock_};
  TrimLocked();
  return true;
}

void SourceByteCache::Park(const std::u16string& key, SharedMediaBytes bytes) {
  if (!bytes) return;
  std::lock_guard lock(handOffMutex_);
  handOff_[key] = std::move(bytes);
}

SharedMediaBytes SourceByteCache::Unpark(const std::u16string& key) {
  std::lock_guard lock(handOffMutex_);
  auto it = handOff_.find(key);
  if (it == handOff_.end()) return nullptr;
  SharedMediaBytes bytes = std::move(it->second);
  handOff_.erase(it);
  return bytes;
}

SharedMediaBytes SourceByteCache::Take(std::u16string_view path) {
  const std::u16string key = MakeKey(path, crl::platform::QueryFileIdentity(PathOf(path)));
  SharedMediaBytes bytes;
  {
    std::lock_guard lock(entryMutex_);
    bytes = FindLocked(key);
  }
  SharedMediaBytes parked = Unpark(key);
  return bytes ? bytes : parked;
}

void SourceByteCache::Invalidate(std::u16string_view path) {
  const std::u16string key = MakeKey(path, crl::platform::QueryFileIdentity(PathOf(path)));
  SharedMediaBytes dropped;  // released after the lock
  {
    std::lock_guard lock(entryMutex_);
    if (auto it = entries_.find(key); it != entries_.end()) {
      bytesUsed_ -= std::min(bytesUsed_, it->second.size);
      dropped = std::move(it->second.bytes);
      entries_.erase(it);
    }
  }
  Unpark(key);
}

void SourceByteCache::RequestBudget(std::uint64_t budget) {
  requestedBudget_.store(budget);
  {
    std::lock_guard lock(budgetThreadMutex_);
    wake_ = true;
  }
  budgetWake_.notify_one();
}

void SourceByteCache::SetBudget(std::uint64_t budget) {
  std::lock_guard lock(entryMutex_);
  budget_ = budget;
  TrimLocked();
}

SourceByteCacheStats SourceByteCache::Stats() const {
  SourceByteCacheStats stats;
  stats.requestedBudget = requestedBudget_.load();
  std::lock_guard lock(entryMutex_);
  stats.bytesUsed = bytesUsed_;
  stats.entries = entries_.size();
  stats.hits = hits_;
  stats.misses = misses_;
  stats.evictions = evictions_;
  return stats;
}

void SourceByteCache::Clear() {
  std::unordered_map<std::u16string, Entry> entries;
  std::unordered_map<std::u16string, SharedMediaBytes> handOff;
  {
    std::lock_guard lock(entryMutex_);
    entries.swap(entries_);
    bytesUsed_ = 0;
  }
  std::lock_guard lock(handOffMutex_);
  handOff.swap(handOff_);
}

void SourceByteCache::SetReservedHookForTesting(std::function<void()> hook) {
  std::lock_guard lock(entryMutex_);
  reservedHook_ = std::move(hook);
}

void SourceByteCache::BudgetThreadMain() {
  for (;;) {
    {
      std::unique_lock lock(budgetThreadMutex_);
      budgetWake_.wait(lock, [this] { return wake_ || stop_; });
      if (stop_) return;
      wake_ = false;
    }
    SetBudget(requestedBudget_.load());
  }
}

bool ReadSourceFileBytes(SourceByteCache& cache, std::u16string_view path, std::uint64_t limit) {
  const fs::path file = PathOf(path);
  std::error_code ec;
  const std::uintmax_t listed = fs::file_size(file, ec);  // refuses folders, FIFOs and devices
  if (ec || listed == 0) return false;
  const std::uint64_t size = listed;
  cache.SetBudget(cache.RequestedBudget());

  const crl::platform::FileIdentity before = IdentityWithSize(file, size);
  const std::u16string key = SourceByteCache::MakeKey(path, before);
  SharedMediaBytes resident;
  std::uint64_t budget = 0;
  std::function<void()> hook;
  {
    std::lock_guard lock(cache.entryMutex_);
    if (cache.TouchLocked(key)) resident = cache.FindLocked(key);
    budget = cache.budget_;
    hook = cache.reservedHook_;
  }
  if (resident) {
    cache.Park(key, std::move(resident));
    return true;
  }

  if (limit != 0 && limit < size) {
    if (budget == 0 || budget < limit) return false;
    return WarmHead(file, limit);
  }

  std::optional<SourceByteCache::Reservation> reservation;
  {
    std::lock_guard lock(cache.entryMutex_);
    if (cache.budget_ >= size) {
      cache.MakeRoomLocked(size);
      if (cache.RoomForLocked(size)) {
        cache.bytesReserved_ += size;
        reservation.emplace(cache, size);
      }
    }
  }
  if (!reservation) return false;
  if (hook) hook();

  std::shared_ptr<MediaBytes> bytes;
  try {
    bytes = std::make_shared<MediaBytes>(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!ReadWhole(file, *bytes)) return false;

  const crl::platform::FileIdentity after = IdentityWithSize(file, size);
  if (after.size != before.size || after.last_write_time != before.last_write_time ||
      after.change_time != before.change_time) {
    return false;
  }

  {
    std::lock_guard lock(cache.entryMutex_);
    if (auto it = cache.entries_.find(key); it != cache.entries_.end()) resident = it->second.bytes;
  }
  if (resident) {
    // Another read of the same file finished first.
    cache.Park(key, std::move(resident));
    return true;
  }
  SharedMediaBytes shared = std::move(bytes);
  if (!reservation->Commit(key, shared)) return false;
  cache.Park(key, std::move(shared));
  return true;
}

}  // namespace rhv::media
