#include "export/job/export_source_preread.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "media/bytes/source_byte_cache.h"
#include "platform/threads/thread_start.h"

namespace rhv::exporting {

std::uint64_t PreReadSourceFiles(media::SourceByteCache* cache,
                                 const std::vector<std::u16string>& paths) {
  if (cache == nullptr || cache->RequestedBudget() == 0 || paths.empty()) return 0;
  const unsigned reported = std::thread::hardware_concurrency();
  std::size_t threads = reported < 2 ? 1 : reported < 4 ? reported : 4;
  threads = std::min(threads, paths.size());
  std::atomic<std::size_t> next{0};
  std::atomic<std::uint64_t> loaded{0};
  const auto work = [&] {
    for (std::size_t i = next.fetch_add(1); i < paths.size(); i = next.fetch_add(1)) {
      if (media::ReadSourceFileBytes(*cache, paths[i], 0)) loaded.fetch_add(1);
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (std::size_t t = 0; t < threads; ++t) {
    pool.push_back(crl::platform::StartThread({"export-preread"}, work));
  }
  for (std::thread& thread : pool) thread.join();
  return loaded.load();
}

}  // namespace rhv::exporting
