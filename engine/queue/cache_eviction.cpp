#include "engine/queue/cache_eviction.h"

#include <algorithm>
#include <tuple>

namespace rhv::engine {

std::vector<std::uint64_t> ChooseEvictions(const std::vector<CacheEntryUse>& entries,
                                           std::uint64_t frame, std::uint64_t budget,
                                           std::uint64_t maxAge) {
  std::vector<std::uint64_t> evicted;
  std::vector<CacheEntryUse> kept;
  std::uint64_t total = 0;
  for (const CacheEntryUse& entry : entries) {
    if (entry.lastUse < frame && frame - entry.lastUse > maxAge) {
      evicted.push_back(entry.key);
    } else {
      kept.push_back(entry);
      total += entry.bytes;
    }
  }
  std::sort(kept.begin(), kept.end(), [](const CacheEntryUse& a, const CacheEntryUse& b) {
    return std::tie(a.lastUse, a.key) < std::tie(b.lastUse, b.key);
  });
  for (const CacheEntryUse& entry : kept) {
    if (total <= budget) break;
    if (entry.lastUse == frame) continue;
    evicted.push_back(entry.key);
    total -= entry.bytes;
  }
  return evicted;
}

}  // namespace rhv::engine
