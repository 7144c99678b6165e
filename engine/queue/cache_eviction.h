#pragma once

#include <cstdint>
#include <vector>

namespace rhv::engine {

// One entry of a renderer cache as the trimming sees it.
struct CacheEntryUse {
  std::uint64_t key = 0;
  std::uint64_t lastUse = 0;  // frame counter of its last use
  std::uint64_t bytes = 0;
};

// The keys to evict at frame `frame`: every entry unused for more than `maxAge` frames, then,
// while the rest exceed `budget` bytes, the least recently used (ties by key), never one used in
// this very frame.
std::vector<std::uint64_t> ChooseEvictions(const std::vector<CacheEntryUse>& entries,
                                           std::uint64_t frame, std::uint64_t budget,
                                           std::uint64_t maxAge);

}  // namespace rhv::engine
