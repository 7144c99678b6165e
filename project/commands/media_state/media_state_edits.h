#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Facts about media found outside the user's editing: reachability, probed properties, a
// rewritten file's identity, optimized copies and stabilization analyses. They are applied once
// to the open project and never enter the undo history, so undoing a user's edit never steps
// back over what the disk says.
namespace rhv::project {

namespace commands {

// The file an update was worked out for. An update that carries one applies to an item only
// while the item still names exactly that file; one relinked meanwhile is left alone.
struct MediaFileIdentity {
  std::u16string path;
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::int64_t fileSize = 0;
  std::int64_t sourceWriteStamp = 0;
  std::int64_t sourceChangeStamp = 0;
};

struct MediaAvailabilityUpdate {
  std::uint64_t mediaId = 0;
  bool offline = false;
  std::int32_t offlineReason = 0;
  std::optional<MediaFileIdentity> expected;
};

struct MediaGeometryUpdate {
  std::uint64_t mediaId = 0;
  crl::Rational pixelAspect{1, 1};
  FieldOrder fieldOrder = FieldOrder::Source;
  AlphaMode alphaMode = AlphaMode::Source;
  std::int32_t rotationDegrees = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::optional<MediaFileIdentity> expected;
};

struct MediaIdentityUpdate {
  std::uint64_t mediaId = 0;
  std::uint64_t identityHigh = 0;
  std::uint64_t identityLow = 0;
  std::int64_t fileSize = 0;
  std::int64_t sourceWriteStamp = 0;
  std::int64_t sourceChangeStamp = 0;
  std::int64_t duration = 0;
  std::int32_t sampleRate = 0;
  std::int32_t channelCount = 0;
};

// What an applied update changed, read by the caller afterwards.
struct MediaUpdateCounts {
  std::int32_t changed = 0;
  std::int32_t cameOnline = 0;
};

// What the three one-way updates share: applied once, never undone, and the program is drawn
// again after them.
class OneWayMediaEdit : public crl::Command<Project> {
 public:
  explicit OneWayMediaEdit(std::u16string label) : label_(std::move(label)) {}
  const std::u16string& Label() const override { return label_; }
  bool Revert(Project&) override { return false; }
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return true; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 16; }

 private:
  std::u16string label_;
};

class MediaAvailabilityEdit : public OneWayMediaEdit {
 public:
  MediaAvailabilityEdit(std::vector<MediaAvailabilityUpdate> updates,
                        std::shared_ptr<MediaUpdateCounts> counts);
  bool Apply(Project& project) override;

 private:
  std::vector<MediaAvailabilityUpdate> updates_;
  std::shared_ptr<MediaUpdateCounts> counts_;
};

class MediaGeometryEdit : public OneWayMediaEdit {
 public:
  MediaGeometryEdit(std::vector<MediaGeometryUpdate> updates,
                    std::shared_ptr<MediaUpdateCounts> counts);
  bool Apply(Project& project) override;

 private:
  std::vector<MediaGeometryUpdate> updates_;
  std::shared_ptr<MediaUpdateCounts> counts_;
};

class MediaIdentityEdit : public OneWayMediaEdit {
 public:
  explicit MediaIdentityEdit(MediaIdentityUpdate update)
      : OneWayMediaEdit(u"Update Media Identity"), update_(update) {}
  bool Apply(Project& project) override;

 private:
  MediaIdentityUpdate update_;
};

// Empty when there is nothing to apply and nobody to count for.
std::unique_ptr<crl::Command<Project>> MakeMediaAvailabilityEdit(
    std::vector<MediaAvailabilityUpdate> updates, std::shared_ptr<MediaUpdateCounts> counts);
std::unique_ptr<crl::Command<Project>> MakeMediaGeometryEdit(
    std::vector<MediaGeometryUpdate> updates, std::shared_ptr<MediaUpdateCounts> counts);
// Empty for media id 0.
std::unique_ptr<crl::Command<Project>> MakeMediaIdentityEdit(MediaIdentityUpdate update);
// A negative width or height is stored as 0.
std::unique_ptr<crl::Command<Project>> MakeOptimizedMediaEdit(
    std::uint64_t mediaId, std::u16string path, OptimizedMediaState state, std::int32_t width,
    std::int32_t height, std::u16string codec, std::u16string error);
// Empty for media id 0.
std::unique_ptr<crl::Command<Project>> MakeStabilizationEdit(
    std::uint64_t mediaId, std::int32_t state, std::optional<MediaStabilization> analysis,
    std::u16string message);

// Two analyses are the same when every field is, the sample block compared by identity (an
// analysis replaces its samples whole).
bool SameStabilization(const std::optional<MediaStabilization>& a,
                       const std::optional<MediaStabilization>& b);

}  // namespace commands

namespace command_detail {

// The optimized copy's six fields; Revert puts back those from before the first apply.
class OptimizedMediaEdit : public crl::Command<Project> {
 public:
  struct Fields {
    std::u16string path;
    OptimizedMediaState state = OptimizedMediaState::NotRequested;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::u16string codec;
    std::u16string error;
  };

  OptimizedMediaEdit(std::uint64_t mediaId, Fields fields);
  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return false; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 16; }

 private:
  std::u16string label_ = u"Update Optimized Media";
  std::uint64_t mediaId_ = 0;
  Fields fields_;
  std::optional<Fields> previous_;
};

// A stabilization state, analysis and message. The program is drawn again only when the analysis
// itself changed, not when only the state or the message moved.
class StabilizationEdit : public crl::Command<Project> {
 public:
  struct Fields {
    std::int32_t state = 0;
    std::optional<MediaStabilization> analysis;
    std::u16string message;
  };

  StabilizationEdit(std::uint64_t mediaId, Fields fields);
  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return changed_; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 16; }

 private:
  std::u16string label_ = u"Analyze Stabilization";
  std::uint64_t mediaId_ = 0;
  Fields fields_;
  bool changed_ = false;
  std::optional<Fields> previous_;
};

}  // namespace command_detail
}  // namespace rhv::project
