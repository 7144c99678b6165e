#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/queue/program_frame_queue.h"

// The parts of a program frame queue that its public methods and its worker thread share.
namespace rhv::engine {

struct ProgramFrameQueue::Counters {
  std::atomic<std::uint64_t> renderingSerial{0};
  std::atomic<std::uint64_t> framesDecoded{0};
  std::atomic<std::uint64_t> supersededRequests{0};
  std::atomic<std::uint64_t> completedRequests{0};
  std::atomic<std::uint64_t> decoderOpens{0};
  std::atomic<std::uint64_t> decoderReuses{0};
  std::atomic<std::uint64_t> openUsTotal{0};
  std::atomic<std::uint64_t> seekDecodeUsTotal{0};
  std::atomic<std::uint64_t> convertUsTotal{0};
  std::atomic<std::uint64_t> compositeUsTotal{0};
  std::atomic<std::uint64_t> requestUsTotal{0};
  std::atomic<std::uint32_t> openUsLast{0};
  std::atomic<std::uint32_t> seekDecodeUsLast{0};
  std::atomic<std::uint32_t> convertUsLast{0};
  std::atomic<std::uint32_t> compositeUsLast{0};
  std::atomic<std::uint32_t> totalUsLast{0};
  std::atomic<std::uint64_t> coarseAnswers{0};
  std::atomic<std::uint64_t> coarseWanted{0};
  std::atomic<std::uint64_t> coarseEligible{0};
  std::atomic<std::uint64_t> titleRasterizes{0};
  std::atomic<std::uint64_t> graphicRasterizes{0};
  std::atomic<std::uint64_t> effectCacheHits{0};
  std::atomic<std::uint64_t> effectCacheMisses{0};
  std::atomic<std::uint64_t> cacheEvictions{0};
  std::atomic<std::uint64_t> nearFramesStored{0};
  std::atomic<std::uint64_t> titleCacheEntries{0};
  std::atomic<std::uint64_t> titleCacheBytes{0};
  std::atomic<std::uint64_t> graphicCacheEntries{0};
  std::atomic<std::uint64_t> graphicCacheBytes{0};
  std::atomic<std::uint64_t> effectCacheEntries{0};
  std::atomic<std::uint64_t> effectCacheBytes{0};
  std::atomic<std::uint64_t> colorMatteCacheEntries{0};
  std::atomic<std::uint64_t> colorMatteCacheBytes{0};
};

// What the worker copies out of the queue under the lock for each request.
struct ProgramFrameQueue::Settings {
  std::shared_ptr<crl::ui::GraphicsDevice> device;
  rhv::media::SourceByteCache* sourceBytes = nullptr;
  rhv::media::DecodedFrameStore* decodedFrames = nullptr;
  rhv::media::ProgramFrameCache* frameCache = nullptr;
  rhv::media::AudioAnalysisStore* assets = nullptr;
  const rhv::media::CutoutQueue* cutoutCache = nullptr;
  std::int32_t background = 0;
  bool allowLargerPassThrough = false;
  std::uint64_t framesAhead = 1;
  std::vector<std::uint64_t> matteViewClips;
  std::uint64_t omittedClipId = 0;
  std::uint64_t omittedEffectId = 0;
};

// The request being played, to be rendered again at the next time while there is room.
struct ProgramFrameQueue::Continuation {
  ProgramFrameRequest request;
};

}  // namespace rhv::engine
