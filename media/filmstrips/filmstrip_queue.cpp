#include "media/filmstrips/filmstrip_queue.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "media/filmstrips/filmstrip_builder.h"
#include "platform/storage/folder_trim.h"
#include "platform/threads/thread_start.h"

namespace rhv::media {

namespace fs = std::filesystem;

FilmstripQueue::FilmstripQueue(std::u16string cacheFolder, std::uint64_t budget,
                               std::int32_t tilesPerStrip, Builder builder)
    : folder_(std::move(cacheFolder)),
      budget_(budget),
      tilesPerStrip_(std::clamp(tilesPerStrip, 1, kFilmstripMaxTiles)),
      builder_(std::move(builder)) {
  std::error_code ec;
  if (!folder_.empty()) fs::create_directories(fs::path(folder_), ec);
  worker_ = crl::platform::StartThread({"filmstrips", crl::platform::ThreadPriority::BelowNormal},
                                       [this] { WorkerMain(); });
}

FilmstripQueue::~FilmstripQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancelCurrent_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
}

bool FilmstripQueue::Enqueue(std::uint64_t id, const rhv::project::MediaItem& item,
                             std::uint64_t owner, bool append) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    if (!pending_.insert({owner, id}).second) return false;
    FilmstripRequest request{owner, generations_[id], id, item};
    if (append) {
      queue_.push_back(std::move(request));
    } else {
      queue_.push_front(std::move(request));
    }
  }
  wake_.notify_one();
  return true;
}

void FilmstripQueue::ForgetGeneration(std::uint64_t id) {
  if (active_.count(id) != 0) return;
  for (const auto& [owner, pendingId] : pending_) {
    if (pendingId == id) return;
  }
  for (const FilmstripRequest& request : queue_) {
    if (request.id == id) return;
  }
  generations_.erase(id);
}

void FilmstripQueue::Cancel(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  ++generations_[id];
  std::erase_if(pending_, [id](const auto& pair) { return pair.second == id; });
  std::erase_if(queue_, [id](const FilmstripRequest& r) { return r.id == id; });
  std::erase_if(completed_, [id](const FilmstripUpdate& u) { return u.id == id; });
  if (currentId_ == id && active_.count(id) != 0) cancelCurrent_ = true;
  ForgetGeneration(id);
}

void FilmstripQueue::CancelAll() {
  std::lock_guard lock(mutex_);
  std::set<std::uint64_t> ids(active_.begin(), active_.end());
  for (const auto& pair : pending_)
    ids.insert(pair.second);
  for (const FilmstripRequest& request : queue_)
    ids.insert(request.id);
  for (const FilmstripUpdate& update : completed_)
    ids.insert(update.id);
  for (const std::uint64_t id : ids)
    ++generations_[id];
  pending_.clear();
  queue_.clear();
  completed_.clear();
  if (!active_.empty()) cancelCurrent_ = true;
  std::erase_if(generations_,
                [this](const auto& entry) { return active_.count(entry.first) == 0; });
}

std::vector<FilmstripUpdate> FilmstripQueue::TakeCompleted() {
  std::vector<FilmstripUpdate> taken;
  std::lock_guard lock(mutex_);
  taken.swap(completed_);
  return taken;
}

void FilmstripQueue::RequestTrim() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    trimRequested_ = true;
  }
  wake_.notify_one();
}

bool FilmstripQueue::IsCurrent(const FilmstripRequest& request) const {
  const auto it = generations_.find(request.id);
  return it != generations_.end() && it->second == request.generation;
}

void FilmstripQueue::Finish(const FilmstripRequest& request) {
  pending_.erase({request.owner, request.id});
  active_.erase(request.id);
  if (currentId_ == request.id) currentId_ = 0;
  ForgetGeneration(request.id);
}

void FilmstripQueue::PublishTile(const FilmstripRequest& request, const FilmstripInfo& plan,
                                 const FilmstripTile& tile) {
  std::lock_guard lock(mutex_);
  if (!IsCurrent(request)) return;
  completed_.push_back(FilmstripUpdate{request.owner, request.id, plan, {tile}, false, {}});
}

void FilmstripQueue::TrimCache() {
  if (folder_.empty()) return;
  crl::platform::TrimFolder(fs::path(folder_), budget_, u".fstrip");
}

void FilmstripQueue::WorkerMain() {
  for (;;) {
    FilmstripRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || trimRequested_ || !queue_.empty(); });
      if (stopping_) return;
      if (queue_.empty()) {
        trimRequested_ = false;
        lock.unlock();
        TrimCache();
        idleTrimmed_ = true;
        continue;
      }
      request = std::move(queue_.front());
      queue_.pop_front();
      active_.insert(request.id);
      currentId_ = request.id;
      cancelCurrent_ = false;
    }
    const std::u16string path = FilmstripCachePath(folder_, request.item);
    std::int32_t available = 0;
    const std::optional<FilmstripInfo> stored = ReadFilmstripHeader(path, &available);
    if (stored && (!request.item.stillImage || stored->count == 1) && available >= stored->count &&
        stored->MatchesMedia(request.item)) {
      FilmstripUpdate update{request.owner, request.id, *stored, {}, true, {}};
      for (std::int32_t i = 0; i < available; ++i) {
        if (std::optional<FilmstripTile> tile = ReadFilmstripTile(path, i))
          update.tiles.push_back(std::move(*tile));
      }
      std::lock_guard lock(mutex_);
      if (IsCurrent(request)) completed_.push_back(std::move(update));
      Finish(request);
      continue;
    }

    FilmstripInfo plan = PlanFilmstrip(request.item, tilesPerStrip_);
    std::string error;
    bool built = false;
    const FilmstripTileCallback onTile = [&](const FilmstripTile& tile) {
      PublishTile(request, plan, tile);
    };
    try {
      built =
          builder_
              ? builder_(request.item, path, onTile, &cancelCurrent_, &error, tilesPerStrip_)
              : BuildFilmstrip(request.item, path, onTile, &cancelCurrent_, &error, tilesPerStrip_);
    } catch (const std::exception& e) {
      built = false;
      error = e.what();
    } catch (...) {
      built = false;
      error = "The filmstrip builder failed.";
    }

    // A cancelled request leaves no file behind and delivers nothing more.
    auto discard = [&] {
      std::error_code ec;
      fs::remove(fs::path(path), ec);
      std::lock_guard lock(mutex_);
      Finish(request);
    };
    bool stale = false;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      stale = !IsCurrent(request);
    }
    if (stale) {
      discard();
      continue;
    }
    TrimCache();
    std::optional<FilmstripInfo> written;
    if (built) written = ReadFilmstripHeader(path);
    std::unique_lock lock(mutex_);
    if (stopping_) return;
    if (!IsCurrent(request)) {
      lock.unlock();
      discard();
      continue;
    }
    FilmstripUpdate update{
        request.owner, request.id, plan, {}, true, built ? std::string() : error};
    if (written) update.info = *written;
    completed_.push_back(std::move(update));
    Finish(request);
  }
}

}  // namespace rhv::media
