#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace rhv::engine {

// Computed paths by key, most recently used first, within an entry count and a byte budget.
// Paths are computed outside the lock, so two threads may compute the same one; the first to
// store it wins and the other's copy is dropped.
template <typename Key, typename Path>
class PathCache {
 public:
  static constexpr std::size_t kMaxEntries = 24;
  static constexpr std::uint64_t kBudget = 67108864;

  // `compute` gives the path and its cost in bytes.
  template <typename Compute>
  std::shared_ptr<const Path> Get(const Key& key, const Compute& compute) {
    if (auto found = Find(key)) return found;
    auto [path, cost] = compute();
    std::lock_guard lock(mutex_);
    if (auto found = FindLocked(key)) return found;
    entries_.insert(entries_.begin(), Entry{key, path, cost});
    total_ += cost;
    while (entries_.size() > kMaxEntries || (total_ > kBudget && entries_.size() >= 2)) {
      total_ -= entries_.back().cost;
      entries_.pop_back();
    }
    return path;
  }

  void Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
    total_ = 0;
  }

  std::size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Entry {
    Key key;
    std::shared_ptr<const Path> path;
    std::uint64_t cost = 0;
  };

  std::shared_ptr<const Path> Find(const Key& key) {
    std::lock_guard lock(mutex_);
    return FindLocked(key);
  }

  // A hit moves to the front.
  std::shared_ptr<const Path> FindLocked(const Key& key) {
    const auto hit = std::find_if(entries_.begin(), entries_.end(),
                                  [&](const Entry& entry) { return entry.key == key; });
    if (hit == entries_.end()) return nullptr;
    std::rotate(entries_.begin(), hit, hit + 1);
    return entries_.front().path;
  }

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t total_ = 0;
};

}  // namespace rhv::engine
