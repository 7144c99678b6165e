#include "project/model/media_item_edits.h"

#include <algorithm>
#include <memory>
#include <numeric>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"
#include "project/clips/stabilization_model.h"
#include "project/model/last_path_component.h"
#include "project/model/project.h"

namespace rhv::project {

namespace {

using crl::ticks::Int128;

// The largest frame-rate denominator whose frame period still fits in 64-bit ticks.
constexpr std::int64_t kMaxRateDenominator = 36310201;
constexpr std::int32_t kLastLabelColor = 9;
constexpr std::int32_t kFallbackWidth = 1920;
constexpr std::int32_t kFallbackHeight = 1080;
constexpr std::uint8_t kSampleMeasured = 255;

bool SameRatio(crl::Rational a, crl::Rational b) {
  return Int128{a.num} * b.den == Int128{b.num} * a.den;
}

std::int32_t NormalizedRotation(std::int32_t degrees) {
  const std::int32_t rest = degrees % 360;
  return rest < 0 ? rest + 360 : rest;
}

bool HasTrackedContour(const Clip& clip) {
  for (const Mask& mask : clip.masks) {
    for (const MaskContour& contour : mask.contours) {
      if (contour.tracking) return true;
    }
  }
  return false;
}

// The average spacing of the ticks as a frame rate: exact when its denominator is small enough
// for a frame period to fit in 64 bits, otherwise the nearest rate with the largest such
// denominator.
crl::Rational RateOfSpacing(std::int64_t spacing) {
  if (spacing <= 0) return {0, 1};
  const std::int64_t divisor = std::gcd(crl::kTicksPerSecond, spacing);
  const std::int64_t num = crl::kTicksPerSecond / divisor;
  const std::int64_t den = spacing / divisor;
  if (num > 0 && den >= 1 && den <= kMaxRateDenominator) return {num, den};
  const std::int64_t approximate =
      crl::MulDiv128(crl::kTicksPerSecond, kMaxRateDenominator, spacing);
  if (approximate <= 0) return {1, 1};
  const std::int64_t common = std::gcd(approximate, kMaxRateDenominator);
  return {approximate / common, kMaxRateDenominator / common};
}

}  // namespace

bool Project::RenameMedia(std::uint64_t mediaId, std::u16string name) {
  const MediaItem* item = FindMedia(mediaId);
  if (name.empty() || item == nullptr || item->name == name) return false;
  MutableMedia(mediaId)->name = std::move(name);
  SetModified(true);
  return true;
}

bool Project::RelinkMedia(std::uint64_t mediaId, MediaItem item) {
  const MediaItem* old = FindMedia(mediaId);
  if (old == nullptr || item.offline || item.path.empty()) return false;
  const std::uint64_t holder = MediaIndexByPath(item.path);
  if (holder != kNoMediaIndex && holder != data_->mediaIndexById->at(mediaId)) return false;

  // What the user set on the item survives the relink.
  item.id = old->id;
  item.name = old->name;
  item.labelColor = old->labelColor;
  item.posterFrame = old->posterFrame;
  item.interpretation = old->interpretation;
  item.colorOverride = old->colorOverride;
  // An optimized copy was made from the old file.
  item.optimizedPath.clear();
  item.optimizedCodec.clear();
  item.optimizedError.clear();
  item.optimizedState = OptimizedMediaState::NotRequested;
  item.optimizedWidth = 0;
  item.optimizedHeight = 0;
  if (item.fileName.empty()) item.fileName = LastPathComponent(item.path);
  const bool identityChanged =
      item.identityHigh != old->identityHigh || item.identityLow != old->identityLow;

  *MutableMedia(mediaId) = std::move(item);
  RebuildMediaIndexes();

  if (identityChanged) {
    // Tracked mask motion describes the old file's pictures. Only sequences and clips that
    // hold such tracking are copied; the rest stay shared with snapshots.
    for (Sequence& sequence : DetachSequences()) {
      std::vector<std::uint64_t> clipIds;
      for (const Track* track : sequence.Tracks()) {
        for (const ClipHandle& clip : *(*track)->clips) {
          if (clip->sourceId == mediaId && HasTrackedContour(*clip)) clipIds.push_back(clip->id);
        }
      }
      for (std::uint64_t clipId : clipIds) {
        Clip* clip = sequence.MutableTrackOfClip(clipId)->MutableClip(clipId);
        for (Mask& mask : clip->masks) {
          for (MaskContour& contour : mask.contours)
            contour.tracking.reset();
        }
      }
    }
  }
  SetModified(true);
  return true;
}

bool Project::SetMediaGeometry(std::uint64_t mediaId, crl::Rational pixelAspect,
                               FieldOrder fieldOrder, AlphaMode alphaMode,
                               std::int32_t rotationDegrees, std::int32_t width,
                               std::int32_t height) {
  const MediaItem* item = FindMedia(mediaId);
  if (item == nullptr) return false;
  if (pixelAspect.den == 0 || pixelAspect.num < 1) pixelAspect = {1, 1};
  if (fieldOrder == FieldOrder::Source) fieldOrder = FieldOrder::Progressive;
  if (alphaMode == AlphaMode::Source) alphaMode = AlphaMode::Straight;
  const std::int32_t rotation = NormalizedRotation(rotationDegrees);
  // A probed size fills in a size the item lacks; it never replaces a known one.
  const bool applySize =
      item->videoStreams >= 1 && (item->width <= 0 || item->height <= 0) && width > 0 && height > 0;
  if (!applySize && item->pixelAspectKnown && SameRatio(item->pixelAspect, pixelAspect) &&
      item->fieldOrder == fieldOrder && item->alphaMode == alphaMode &&
      item->rotationDegrees == rotation) {
    return false;
  }
  MediaItem& changed = *MutableMedia(mediaId);
  changed.pixelAspect = pixelAspect;
  changed.fieldOrder = fieldOrder;
  changed.alphaMode = alphaMode;
  changed.rotationDegrees = rotation;
  if (applySize) {
    changed.width = width;
    changed.height = height;
  }
  changed.pixelAspectKnown = true;
  SetModified(true);
  return true;
}

bool Project::SetMediaIdentity(std::uint64_t mediaId, std::uint64_t identityHigh,
                               std::uint64_t identityLow, std::uint64_t fileSize,
                               std::int64_t sourceWriteStamp, std::int64_t sourceChangeStamp,
                               std::int64_t duration, std::int32_t sampleRate,
                               std::int32_t channelCount) {
  const MediaItem* item = FindMedia(mediaId);
  if (item == nullptr) return false;
  if (item->identityHigh == identityHigh && item->identityLow == identityLow &&
      item->fileSize == fileSize && item->sourceWriteStamp == sourceWriteStamp &&
      item->sourceChangeStamp == sourceChangeStamp && item->duration == duration &&
      item->sampleRate == sampleRate && item->channelCount == channelCount) {
    return false;
  }
  MediaItem& changed = *MutableMedia(mediaId);
  changed.identityHigh = identityHigh;
  changed.identityLow = identityLow;
  changed.fileSize = fileSize;
  changed.sourceWriteStamp = sourceWriteStamp;
  changed.sourceChangeStamp = sourceChangeStamp;
  changed.duration = duration;
  if (sampleRate > 0) changed.sampleRate = sampleRate;
  if (channelCount > 0) changed.channelCount = channelCount;
  changed.offline = false;
  changed.offlineReason = 0;
  SetModified(true);
  return true;
}

bool Project::SetMediaLabelColor(const std::vector<std::uint64_t>& mediaIds,
                                 std::int32_t labelColor) {
  if (mediaIds.empty()) return false;
  if (static_cast<std::uint32_t>(labelColor) > static_cast<std::uint32_t>(kLastLabelColor)) {
    return false;
  }
  std::unordered_set<std::uint64_t> seen;
  for (std::uint64_t id : mediaIds) {
    if (!seen.insert(id).second || FindMedia(id) == nullptr) return false;
  }
  bool changed = false;
  for (std::uint64_t id : mediaIds) {
    if (FindMedia(id)->labelColor == labelColor) continue;
    MutableMedia(id)->labelColor = labelColor;
    changed = true;
  }
  if (changed) SetModified(true);
  return changed;
}

bool Project::SetMediaAvailability(std::uint64_t mediaId, bool offline,
                                   std::uint32_t offlineReason) {
  if (!offline) offlineReason = 0;
  const MediaItem* item = FindMedia(mediaId);
  if (item == nullptr || (item->offline == offline && item->offlineReason == offlineReason)) {
    return false;
  }
  MediaItem& changed = *MutableMedia(mediaId);
  changed.offline = offline;
  changed.offlineReason = offlineReason;
  SetModified(true);
  return true;
}

bool Project::SetMediaPosterFrame(std::uint64_t mediaId, std::int64_t posterFrame) {
  const MediaItem* item = FindMedia(mediaId);
  if (item == nullptr || item->videoStreams <= 0) return false;
  if (posterFrame != kNoPosterFrame) {
    if (item->duration <= 0) return false;
    posterFrame = std::clamp<std::int64_t>(posterFrame, 0, item->duration - 1);
  }
  if (item->posterFrame == posterFrame) return false;
  MutableMedia(mediaId)->posterFrame = posterFrame;
  SetModified(true);
  return true;
}

std::optional<MediaStabilization> StabilizationFromTrackedPath(
    const MediaItem& item, const std::optional<MediaStabilizeSamples>& samples) {
  if (!samples) return std::nullopt;
  const std::vector<std::int64_t>& ticks = samples->ticks;
  const std::size_t count = ticks.size();
  if (count < 2 || samples->x.size() != count || samples->y.size() != count) return std::nullopt;
  const std::int64_t first = ticks.front();
  const std::int64_t last = ticks.back();
  if (last <= first) return std::nullopt;

  // Ticks from a file may span more than the 64-bit range; the spacing saturates instead.
  const std::int64_t spacing =
      crl::ticks::Saturate((Int128{last} - first) / static_cast<Int128>(count - 1));
  const crl::Rational rate = RateOfSpacing(spacing);
  if (rate.num == 0 || rate.den == 0) return std::nullopt;
  const std::int64_t period = crl::MulDiv128(rate.den, crl::kTicksPerSecond, rate.num);
  if (period <= 0) return std::nullopt;

  // The frames before the first tick, to the nearest frame with halves rounded up.
  std::int64_t leading = 0;
  if (first > 0) {
    leading = static_cast<std::int64_t>((Int128{first} + period / 2) / period);
    if (leading > static_cast<std::int64_t>(count)) leading = 0;
  }

  const std::int32_t width = item.width > 0 ? item.width : kFallbackWidth;
  const std::int32_t height = item.height > 0 ? item.height : kFallbackHeight;
  auto list = std::make_shared<std::vector<StabilizationSample>>();
  list->reserve(static_cast<std::size_t>(leading) + count);
  // Frames without data stay unmeasured, so playback skips them.
  list->resize(static_cast<std::size_t>(leading));
  for (std::size_t i = 0; i < count; ++i) {
    StabilizationSample sample;
    if (i > 0) {
      sample.dx = (samples->x[i] - samples->x[i - 1]) * static_cast<float>(width);
      sample.dy = (samples->y[i] - samples->y[i - 1]) * static_cast<float>(height);
    }
    sample.valid = kSampleMeasured;
    list->push_back(sample);
  }

  MediaStabilization result;
  result.version = 1;
  result.model = kStabilizationTranslation;
  result.streamIndex = samples->streamIndex;
  result.frameRate = rate;
  result.frameCount = leading + static_cast<std::int64_t>(count);
  result.analyzedWidth = width;
  result.analyzedHeight = height;
  result.samples = std::move(list);
  result.identityHigh = item.identityHigh;
  result.identityLow = item.identityLow;
  return result;
}

}  // namespace rhv::project
