#include "media/analyses/queues/analysis_queues.h"

#include <chrono>

#include "media/analyses/scenes/scene_color_analysis.h"

namespace rhv::media {

namespace {

bool SameRatio(const crl::Rational& a, const crl::Rational& b) {
  return static_cast<__int128>(a.num) * b.den == static_cast<__int128>(b.num) * a.den;
}

std::int64_t SteadyClockMicroseconds() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SceneColorKey MakeSceneColorKey(const rhv::project::MediaItem& item, std::uint64_t ownerToken) {
  SceneColorKey key;
  key.ownerToken = ownerToken;
  rhv::project::MediaItem& f = key.facts;
  const bool optimized = item.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !item.optimizedPath.empty();
  f.path = optimized ? item.optimizedPath : item.path;
  f.identityHigh = item.identityHigh;
  f.identityLow = item.identityLow;
  f.fileSize = item.fileSize;
  f.sourceWriteStamp = item.sourceWriteStamp;
  f.sourceChangeStamp = item.sourceChangeStamp;
  f.duration = item.duration;
  f.videoDuration = item.videoDuration;
  f.frameRate = item.frameRate;
  f.width = item.width;
  f.height = item.height;
  f.videoStreams = item.videoStreams;
  f.codec = item.codec;
  f.pixelFormat = item.pixelFormat;
  f.videoBitDepth = item.videoBitDepth;
  f.codecProfile = item.codecProfile;
  f.codecLevel = item.codecLevel;
  f.stillImage = item.stillImage;
  f.pixelAspect = item.pixelAspect;
  f.fieldOrder = item.fieldOrder;
  f.alphaMode = item.alphaMode;
  f.rotationDegrees = item.rotationDegrees;
  f.interpretation = item.interpretation;
  f.color = item.color;
  f.colorOverride = item.colorOverride;
  return key;
}

bool operator==(const SceneColorKey& a, const SceneColorKey& b) {
  const rhv::project::MediaItem& x = a.facts;
  const rhv::project::MediaItem& y = b.facts;
  const auto& i = x.interpretation;
  const auto& j = y.interpretation;
  return a.ownerToken == b.ownerToken && x.path == y.path && x.identityHigh == y.identityHigh &&
         x.identityLow == y.identityLow && x.fileSize == y.fileSize &&
         x.sourceWriteStamp == y.sourceWriteStamp && x.sourceChangeStamp == y.sourceChangeStamp &&
         x.duration == y.duration && x.videoDuration == y.videoDuration &&
         SameRatio(x.frameRate, y.frameRate) && x.width == y.width && x.height == y.height &&
         x.videoStreams == y.videoStreams && x.codec == y.codec && x.pixelFormat == y.pixelFormat &&
         x.videoBitDepth == y.videoBitDepth && x.codecProfile == y.codecProfile &&
         x.codecLevel == y.codecLevel && x.stillImage == y.stillImage &&
         SameRatio(x.pixelAspect, y.pixelAspect) && x.fieldOrder == y.fieldOrder &&
         x.alphaMode == y.alphaMode && x.rotationDegrees == y.rotationDegrees &&
         SameRatio(i.frameRate, j.frameRate) && SameRatio(i.pixelAspect, j.pixelAspect) &&
         i.fieldOrder == j.fieldOrder && i.alpha == j.alpha && i.rotation == j.rotation &&
         i.audioChannels == j.audioChannels && i.audioStreamIndex == j.audioStreamIndex &&
         x.color == y.color && x.colorOverride == y.colorOverride;
}

SceneColorQueue::SceneColorQueue(Analysis analysis)
    : queue_(analysis ? std::move(analysis)
                      : Analysis([](const rhv::project::MediaItem& item,
                                    const std::atomic<bool>& cancel, std::string* error) {
                          return AnalyzeSceneColors(item, &cancel, error);
                        }),
             kPendingLimit, {"scene colours", crl::platform::ThreadPriority::BelowNormal}) {}

bool SceneColorQueue::Request(std::uint64_t mediaId, const rhv::project::MediaItem& item,
                              std::uint64_t ownerToken) {
  if (mediaId == 0 || item.videoStreams < 1 || item.stillImage) return false;
  return queue_.Submit(mediaId, ownerToken, MakeSceneColorKey(item, ownerToken), item);
}

bool operator==(const StabilizeKey& a, const StabilizeKey& b) {
  return a.ownerToken == b.ownerToken && a.input.path == b.input.path &&
         a.input.duration == b.input.duration &&
         SameRatio(a.input.frameRate, b.input.frameRate) && a.input.width == b.input.width &&
         a.input.height == b.input.height;
}

StabilizeQueue::StabilizeQueue(Analysis analysis, Clock clock)
    : analysis_(std::move(analysis)), clock_(clock ? std::move(clock) : Clock(SteadyClockMicroseconds)) {
  queue_ = std::make_unique<AnalysisWorkerQueue<StabilizeKey, StabilizeInput, StabilizationMotion>>(
      [this](const StabilizeInput& input, const std::atomic<bool>& cancel, std::string* error) {
        if (analysis_) return analysis_(input, cancel, error, &pauseUntil_, &progress_);
        return AnalyzeStabilizationMotion(input.path, input.duration, input.frameRate.num,
                                          input.frameRate.den, input.width, input.height, cancel,
                                          error, &pauseUntil_, &progress_);
      },
      kPendingLimit, crl::platform::ThreadOptions{"stabilize", crl::platform::ThreadPriority::Normal},
      [this] { progress_ = 0.0f; });
}

bool StabilizeQueue::Request(std::uint64_t mediaId, std::u16string path, std::int64_t duration,
                             crl::Rational frameRate, std::int32_t width, std::int32_t height,
                             std::uint64_t ownerToken) {
  if (mediaId == 0 || path.empty()) return false;
  StabilizeInput input{std::move(path), duration, frameRate, width, height};
  const StabilizeKey key{ownerToken, input};
  return queue_->Submit(mediaId, ownerToken, key, std::move(input));
}

}  // namespace rhv::media
