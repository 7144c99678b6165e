#include "project/commands/media_state/media_state_edits.h"

#include <algorithm>
#include <utility>

namespace rhv::project {

namespace commands {
namespace {

bool IsExpectedFile(const MediaItem& item, const std::optional<MediaFileIdentity>& expected) {
  if (!expected) return true;
  return item.path == expected->path && item.identityHigh == expected->identityHigh &&
         item.identityLow == expected->identityLow &&
         static_cast<std::int64_t>(item.fileSize) == expected->fileSize &&
         item.sourceWriteStamp == expected->sourceWriteStamp &&
         item.sourceChangeStamp == expected->sourceChangeStamp;
}

bool SameRatio(crl::Rational a, crl::Rational b) {
  return static_cast<__int128>(a.num) * b.den == static_cast<__int128>(b.num) * a.den;
}

}  // namespace

bool SameStabilization(const std::optional<MediaStabilization>& a,
                       const std::optional<MediaStabilization>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return a->version == b->version && a->model == b->model && a->streamIndex == b->streamIndex &&
         SameRatio(a->frameRate, b->frameRate) && a->frameCount == b->frameCount &&
         a->analyzedWidth == b->analyzedWidth && a->analyzedHeight == b->analyzedHeight &&
         a->samples == b->samples && a->identityHigh == b->identityHigh &&
         a->identityLow == b->identityLow;
}

MediaAvailabilityEdit::MediaAvailabilityEdit(std::vector<MediaAvailabilityUpdate> updates,
                                             std::shared_ptr<MediaUpdateCounts> counts)
    : OneWayMediaEdit(u"Update Media Availability"),
      updates_(std::move(updates)),
      counts_(std::move(counts)) {}

bool MediaAvailabilityEdit::Apply(Project& project) {
  MediaUpdateCounts counts;
  for (const MediaAvailabilityUpdate& update : updates_) {
    const MediaItem* item = project.FindMedia(update.mediaId);
    if (item == nullptr || !IsExpectedFile(*item, update.expected)) continue;
    const bool comesOnline = item->offline && !update.offline;
    if (!project.SetMediaAvailability(update.mediaId, update.offline,
                                      static_cast<std::uint32_t>(update.offlineReason))) {
      continue;
    }
    ++counts.changed;
    if (comesOnline) ++counts.cameOnline;
  }
  if (counts_) *counts_ = counts;
  return counts.changed > 0;
}

MediaGeometryEdit::MediaGeometryEdit(std::vector<MediaGeometryUpdate> updates,
                                     std::shared_ptr<MediaUpdateCounts> counts)
    : OneWayMediaEdit(u"Update Media Properties"),
      updates_(std::move(updates)),
      counts_(std::move(counts)) {}

bool MediaGeometryEdit::Apply(Project& project) {
  MediaUpdateCounts counts;
  for (const MediaGeometryUpdate& update : updates_) {
    const MediaItem* item = project.FindMedia(update.mediaId);
    if (item == nullptr || !IsExpectedFile(*item, update.expected)) continue;
    if (project.SetMediaGeometry(update.mediaId, update.pixelAspect, update.fieldOrder,
                                 update.alphaMode, update.rotationDegrees, update.width,
                                 update.height)) {
      ++counts.changed;
    }
  }
  if (counts_) *counts_ = counts;
  return counts.changed > 0;
}

bool MediaIdentityEdit::Apply(Project& project) {
  return project.SetMediaIdentity(update_.mediaId, update_.identityHigh, update_.identityLow,
                                  static_cast<std::uint64_t>(update_.fileSize),
                                  update_.sourceWriteStamp, update_.sourceChangeStamp,
                                  update_.duration, update_.sampleRate, update_.channelCount);
}

std::unique_ptr<crl::Command<Project>> MakeMediaAvailabilityEdit(
    std::vector<MediaAvailabilityUpdate> updates, std::shared_ptr<MediaUpdateCounts> counts) {
  if (updates.empty() && !counts) return nullptr;
  return std::make_unique<MediaAvailabilityEdit>(std::move(updates), std::move(counts));
}

std::unique_ptr<crl::Command<Project>> MakeMediaGeometryEdit(
    std::vector<MediaGeometryUpdate> updates, std::shared_ptr<MediaUpdateCounts> counts) {
  if (updates.empty() && !counts) return nullptr;
  return std::make_unique<MediaGeometryEdit>(std::move(updates), std::move(counts));
}

std::unique_ptr<crl::Command<Project>> MakeMediaIdentityEdit(MediaIdentityUpdate update) {
  if (update.mediaId == 0) return nullptr;
  return std::make_unique<MediaIdentityEdit>(update);
}

std::unique_ptr<crl::Command<Project>> MakeOptimizedMediaEdit(
    std::uint64_t mediaId, std::u16string path, OptimizedMediaState state, std::int32_t width,
    std::int32_t height, std::u16string codec, std::u16string error) {
  return std::make_unique<command_detail::OptimizedMediaEdit>(
      mediaId, command_detail::OptimizedMediaEdit::Fields{std::move(path), state,
                                                          std::max(width, 0), std::max(height, 0),
                                                          std::move(codec), std::move(error)});
}

std::unique_ptr<crl::Command<Project>> MakeStabilizationEdit(
    std::uint64_t mediaId, std::int32_t state, std::optional<MediaStabilization> analysis,
    std::u16string message) {
  if (mediaId == 0) return nullptr;
  return std::make_unique<command_detail::StabilizationEdit>(
      mediaId,
      command_detail::StabilizationEdit::Fields{state, std::move(analysis), std::move(message)});
}

}  // namespace commands

namespace command_detail {
namespace {

OptimizedMediaEdit::Fields OptimizedOf(const MediaItem& item) {
  return {item.optimizedPath,   item.optimizedState, item.optimizedWidth,
          item.optimizedHeight, item.optimizedCodec, item.optimizedError};
}

void StoreOptimized(MediaItem& item, const OptimizedMediaEdit::Fields& fields) {
  item.optimizedPath = fields.path;
  item.optimizedState = fields.state;
  item.optimizedWidth = fields.width;
  item.optimizedHeight = fields.height;
  item.optimizedCodec = fields.codec;
  item.optimizedError = fields.error;
}

void StoreStabilization(MediaItem& item, const StabilizationEdit::Fields& fields) {
  item.stabilizationStatus = fields.state;
  item.stabilization = fields.analysis;
  item.stabilizationMessage = fields.message;
}

}  // namespace

OptimizedMediaEdit::OptimizedMediaEdit(std::uint64_t mediaId, Fields fields)
    : mediaId_(mediaId), fields_(std::move(fields)) {}

bool OptimizedMediaEdit::Apply(Project& project) {
  const MediaItem* item = project.FindMedia(mediaId_);
  if (item == nullptr) return false;
  if (!previous_) previous_ = OptimizedOf(*item);
  StoreOptimized(*project.MutableMedia(mediaId_), fields_);
  return true;
}

bool OptimizedMediaEdit::Revert(Project& project) {
  if (!previous_ || project.FindMedia(mediaId_) == nullptr) return false;
  StoreOptimized(*project.MutableMedia(mediaId_), *previous_);
  return true;
}

StabilizationEdit::StabilizationEdit(std::uint64_t mediaId, Fields fields)
    : mediaId_(mediaId), fields_(std::move(fields)) {}

bool StabilizationEdit::Apply(Project& project) {
  const MediaItem* item = project.FindMedia(mediaId_);
  if (item == nullptr) return false;
  if (!previous_)
    previous_ = Fields{item->stabilizationStatus, item->stabilization, item->stabilizationMessage};
  changed_ = !commands::SameStabilization(item->stabilization, fields_.analysis);
  StoreStabilization(*project.MutableMedia(mediaId_), fields_);
  return true;
}

bool StabilizationEdit::Revert(Project& project) {
  const MediaItem* item = project.FindMedia(mediaId_);
  if (!previous_ || item == nullptr) return false;
  changed_ = !commands::SameStabilization(item->stabilization, previous_->analysis);
  StoreStabilization(*project.MutableMedia(mediaId_), *previous_);
  return true;
}

}  // namespace command_detail
}  // namespace rhv::project
