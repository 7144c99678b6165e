#include "project/commands/sequence_edits/sequence_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/time/tick_math.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/conform/sequence_conform.h"
#include "project/commands/edits.h"
#include "project/commands/media_items/media_item_commands.h"

namespace rhv::project::commands {

using command_detail::EditResult;
using command_detail::ProjectEdit;

namespace {

crl::Rational Reduced(crl::Rational r) {
  constexpr std::int64_t kLowest = std::numeric_limits<std::int64_t>::min();
  if (r.den == 0 || r.num == kLowest || r.den == kLowest) return r;
  std::int64_t num = r.num;
  std::int64_t den = r.den;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const std::int64_t divisor = std::gcd(num, den);
  if (divisor > 1) {
    num /= divisor;
    den /= divisor;
  }
  return {num, den};
}

bool SameRatio(crl::Rational a, crl::Rational b) {
  return static_cast<__int128>(a.num) * b.den == static_cast<__int128>(b.num) * a.den;
}

bool SameSettings(const SequenceSettings& a, const SequenceSettings& b) {
  return a.name == b.name && SameRatio(a.frameRate, b.frameRate) &&
         SameRatio(a.pixelAspect, b.pixelAspect) && a.width == b.width && a.height == b.height &&
         a.sampleRate == b.sampleRate && a.channelCount == b.channelCount &&
         a.blendSpace == b.blendSpace && a.previewDivisor == b.previewDivisor &&
         a.pausedDivisor == b.pausedDivisor;
}

bool Within(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, ProjectEdit::Mutator mutator,
                                            bool affectsPlayback) {
  return std::make_unique<ProjectEdit>(std::move(label), std::move(mutator), affectsPlayback);
}

struct DisplayedSize {
  std::int32_t width = 0;
  std::int32_t height = 0;

  friend bool operator==(const DisplayedSize&, const DisplayedSize&) = default;
};

// The frame as it shows: widened by its pixel aspect, turned a quarter when it is rotated so.
DisplayedSize DisplayedSizeOf(const MediaItem& item) {
  const crl::Rational interpreted = item.interpretation.pixelAspect;
  const crl::Rational aspect =
      interpreted.num != 0 && interpreted.den != 0 ? interpreted : item.pixelAspect;
  const double ratio =
      aspect.num == 0 || aspect.den == 0
          ? 1.0
          : std::clamp(static_cast<double>(aspect.num) / static_cast<double>(aspect.den), 0.1,
                       10.0);
  DisplayedSize size{std::max<std::int32_t>(1, static_cast<std::int32_t>(std::llround(
                                                   std::max<std::int32_t>(1, item.width) * ratio))),
                     std::max<std::int32_t>(1, item.height)};
  const InterpretRotation rotation = item.interpretation.rotation;
  const std::int32_t degrees = ((item.rotationDegrees % 360) + 360) % 360;
  const bool quarter = rotation == InterpretRotation::Clockwise90 ||
                       rotation == InterpretRotation::Clockwise270 ||
                       (rotation == InterpretRotation::Source && (degrees == 90 || degrees == 270));
  if (quarter) std::swap(size.width, size.height);
  return size;
}

bool UsableFrame(const MediaItem* item) {
  return item != nullptr && item->videoStreams >= 1 && item->stillImage && !item->offline &&
         item->width > 0 && item->height > 0;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SyncNestedClips(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds) {
  if (sequenceId == 0) return nullptr;
  const bool one = clipIds.size() == 1;
  return std::make_unique<command_detail::SequenceEdit>(
      one ? u"Update Nested Clip" : u"Update Nested Clips", sequenceId,
      [clipIds = std::move(clipIds)](Project& project, Sequence& sequence) {
        std::unordered_set<std::uint64_t> selected(clipIds.begin(), clipIds.end());
        std::unordered_set<std::uint64_t> groups;
        for (const Track* track : sequence.Tracks()) {
          for (const auto& clip : *(*track)->clips) {
            if (!selected.contains(clip->id)) continue;
            if (clip->linkGroupId != 0) groups.insert(clip->linkGroupId);
            if (clip->groupId != 0) groups.insert(clip->groupId);
          }
        }
        const auto chosen = [&](const Clip& clip) {
          return clipIds.empty() || selected.contains(clip.id) ||
                 (clip.linkGroupId != 0 && groups.contains(clip.linkGroupId)) ||
                 (clip.groupId != 0 && groups.contains(clip.groupId));
        };
        // A clip whose link or group partner sits on a locked track stays with its partner.
        std::unordered_set<std::uint64_t> heldBack;
        for (const Track* track : sequence.Tracks()) {
          if (!(*track)->locked) continue;
          for (const auto& clip : *(*track)->clips) {
            if (!chosen(*clip)) continue;
            if (clip->linkGroupId != 0) heldBack.insert(clip->linkGroupId);
            if (clip->groupId != 0) heldBack.insert(clip->groupId);
          }
        }
        struct Update {
          std::uint64_t trackId;
          std::uint64_t clipId;
          std::int64_t sourceOut;
          std::int64_t length;
          std::int64_t sourceDuration;
        };
        std::vector<Update> updates;
        const crl::Rational rate = sequence->settings.frameRate;
        for (const Track* track : sequence.Tracks()) {
          if ((*track)->locked) continue;
          for (const auto& clip : *(*track)->clips) {
            if (!chosen(*clip) || heldBack.contains(clip->linkGroupId) ||
                heldBack.contains(clip->groupId)) {
              continue;
            }
            if (project.CheckNestedSource(sequence, *clip) != NestedSourceState::kChanged) continue;
            const Sequence* source = project.FindSequence(clip->sourceId);
            if (source == nullptr) continue;
            const std::int64_t duration = source->Duration();
            if (duration <= 0) continue;
            std::int64_t out = 0;
            if (clip->sourceIn == 0 && clip->nestedSourceDuration != 0 &&
                clip->sourceOut == clip->nestedSourceDuration) {
              out = duration;
            } else {
              out = std::min(duration, clip->sourceOut);
              if (out <= clip->sourceIn) out = std::min(clip->sourceIn + 1, duration);
              if (out <= clip->sourceIn) return EditResult::Refused;
            }
            Clip copy = *clip;
            copy.sourceOut = out;
            copy.UpdateTimelineDuration(rate);
            if (copy.timelineDuration < 1) return EditResult::Refused;
            if (copy.timelineDuration > clip->timelineDuration &&
                !track->IsRangeFree(clip->timelineStart, copy.timelineDuration, clip->id)) {
              return EditResult::Refused;
            }
            updates.push_back({(*track)->id, clip->id, out, copy.timelineDuration, duration});
          }
        }
        if (updates.empty()) return EditResult::NothingToChange;
        std::unordered_set<std::uint64_t> touched;
        for (const Update& update : updates) {
          Track* track = sequence.MutableTrack(update.trackId);
          Clip* clip = track == nullptr ? nullptr : track->MutableClip(update.clipId);
          if (clip == nullptr) return EditResult::Refused;
          clip->sourceOut = update.sourceOut;
          clip->timelineDuration = update.length;
          clip->nestedSourceDuration = update.sourceDuration;
          clip->ClampFades();
          touched.insert(update.trackId);
        }
        for (std::uint64_t id : touched) {
          Track* track = sequence.MutableTrack(id);
          track->SortClips();
          track->RepairTransitions();
        }
        return EditResult::Applied;
      },
      true);
}

std::uint64_t FindMatchingImageSequence(const Project& project,
                                        const std::vector<std::uint64_t>& mediaIds,
                                        crl::Rational frameRate) {
  if (mediaIds.size() < 2 || frameRate.num == 0 || frameRate.den == 0 ||
      crl::FrameDuration(frameRate) <= 0) {
    return 0;
  }
  for (const Sequence& sequence : project.sequences()) {
    if (sequence->kind != SequenceKind::ImageSequence ||
        !SameRatio(sequence->settings.frameRate, frameRate)) {
      continue;
    }
    for (const Track& track : sequence.TracksOfKind(TrackKind::Video)) {
      const auto& clips = *track->clips;
      if (clips.size() != mediaIds.size()) continue;
      bool same = true;
      for (std::size_t i = 0; i < clips.size() && same; ++i)
        same = clips[i]->sourceId == mediaIds[i];
      if (same) return sequence->id;
    }
  }
  return 0;
}

std::unique_ptr<crl::Command<Project>> CreateImageSequence(std::vector<std::uint64_t> mediaIds,
                                                           crl::Rational frameRate,
                                                           std::u16string name,
                                                           std::uint64_t binId) {
  const crl::Rational rate = Reduced(frameRate);
  std::u16string trimmed = TrimWhitespace(name);
  if (mediaIds.size() < 2 || trimmed.empty() || rate.num == 0 || rate.den == 0) return nullptr;
  const double fps = static_cast<double>(rate.num) / static_cast<double>(rate.den);
  if (fps < 1.0 || fps > 240.0) return nullptr;
  return Edit(
      u"Import Image Sequence",
      [mediaIds = std::move(mediaIds), rate, trimmed = std::move(trimmed),
       binId](Project& project) {
        const std::uint64_t bin = binId != 0 ? binId : project.bins().front().id;
        if (project.FindBin(bin) == nullptr) return EditResult::Refused;
        if (FindMatchingImageSequence(project, mediaIds, rate) != 0) {
          return EditResult::NothingToChange;
        }
        std::optional<DisplayedSize> size;
        std::int32_t sampleRate = 48000;
        for (std::uint64_t id : mediaIds) {
          const MediaItem* item = project.FindMedia(id);
          if (!UsableFrame(item)) return EditResult::Refused;
          const DisplayedSize shown = DisplayedSizeOf(*item);
          if (!size) {
            size = shown;
            if (item->sampleRate > 0) sampleRate = item->sampleRate;
          } else if (shown != *size) {
            return EditResult::Refused;
          }
        }
        Sequence& sequence = project.AddSequence(trimmed, rate, size->width, size->height,
                                                 sampleRate, SequenceKind::ImageSequence, bin);
        const std::uint64_t sequenceId = sequence->id;
        const std::int64_t frame = crl::FrameDuration(rate);
        std::vector<Clip> clips;
        for (std::size_t i = 0; i < mediaIds.size(); ++i) {
          const MediaItem& item = *project.FindMedia(mediaIds[i]);
          Clip clip;
          clip.id = project.NextId();
          clip.kind = ClipKind::Video;
          clip.sourceId = item.id;
          clip.sourceOut = frame;
          clip.timelineStart = static_cast<std::int64_t>(i) * frame;
          clip.timelineDuration = frame;
          clip.name = item.name;
          clip.motion.positionX = Curve(size->width / 2.0);
          clip.motion.positionY = Curve(size->height / 2.0);
          clip.motion.anchorX = Curve(item.width / 2.0);
          clip.motion.anchorY = Curve(item.height / 2.0);
          clip.motion.scale = Curve(100.0);
          clip.motion.scaleWidth = Curve(100.0);
          clip.motion.uniformScale = true;
          clip.motion.rotation = Curve(0.0);
          clips.push_back(std::move(clip));
        }
        Sequence& added = *project.MutableSequence(sequenceId);
        Track* track = added.MutableTrack(added->videoTracks.front()->id);
        return track->InsertClips(std::move(clips)) ? EditResult::Applied : EditResult::Refused;
      },
      false);
}

bool NormalizeSequenceSettings(SequenceSettings& settings) {
  settings.name = TrimWhitespace(settings.name);
  settings.frameRate = Reduced(settings.frameRate);
  settings.pixelAspect = Reduced(settings.pixelAspect);
  const crl::Rational rate = settings.frameRate;
  return !settings.name.empty() && rate.den != 0 && rate.num >= 1 &&
         static_cast<double>(rate.num) / rate.den <= 240.0 && Within(settings.width, 16, 16384) &&
         Within(settings.height, 16, 16384) && settings.pixelAspect.den != 0 &&
         settings.pixelAspect.num >= 1 && Within(settings.sampleRate, 8000, 384000) &&
         Within(settings.channelCount, 1, 8);
}

void ApplySequenceSettings(Sequence& sequence, const SequenceSettings& settings) {
  sequence.Detach().settings = settings;
}

std::u16string UniqueSequenceName(const Project& project, std::u16string_view name) {
  std::u16string base = TrimWhitespace(name);
  if (base.empty()) base = u"Sequence";
  const auto taken = [&project](const std::u16string& candidate) {
    const auto& sequences = project.sequences();
    return std::any_of(sequences.begin(), sequences.end(),
                       [&](const Sequence& s) { return s->settings.name == candidate; });
  };
  std::u16string candidate = base;
  for (std::uint64_t n = 2; taken(candidate); ++n) {
    const std::string digits = std::to_string(n);
    candidate = base + u" " + std::u16string(digits.begin(), digits.end());
  }
  return candidate;
}

std::unique_ptr<crl::Command<Project>> CreateSequence(SequenceSettings settings, SequenceKind kind,
                                                      std::uint64_t binId) {
  if (!NormalizeSequenceSettings(settings)) return nullptr;
  return Edit(
      kind == SequenceKind::Easy ? u"New Easy Sequence" : u"New Sequence",
      [settings = std::move(settings), kind, binId](Project& project) {
        if (binId != 0 && project.FindBin(binId) == nullptr) return EditResult::Refused;
        Sequence& added = project.AddSequence(settings.name, settings.frameRate, settings.width,
                                              settings.height, settings.sampleRate, kind, binId);
        ApplySequenceSettings(added, settings);
        project.SetActiveSequenceId(added->id);
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> CreateSequence(std::u16string name, crl::Rational frameRate,
                                                      std::int32_t width, std::int32_t height,
                                                      std::int32_t sampleRate, SequenceKind kind,
                                                      std::uint64_t binId) {
  SequenceSettings settings;
  settings.name = std::move(name);
  settings.frameRate = frameRate;
  settings.width = width;
  settings.height = height;
  settings.sampleRate = sampleRate;
  return CreateSequence(std::move(settings), kind, binId);
}

std::unique_ptr<crl::Command<Project>> CreateSequenceFromMedia(
    std::uint64_t mediaId, std::uint64_t binId, std::shared_ptr<std::uint64_t> newSequenceId) {
  if (mediaId == 0) return nullptr;
  return Edit(
      u"New Sequence",
      [mediaId, binId, newSequenceId](Project& project) {
        const MediaItem* found = project.FindMedia(mediaId);
        if (found == nullptr || found->offline || (found->videoStreams < 1 && !found->stillImage)) {
          return EditResult::Refused;
        }
        const MediaItem source = *found;
        const MediaItem* item = &source;
        if (binId != 0 && project.FindBin(binId) == nullptr) return EditResult::Refused;
        SequenceSettings settings = project.SequenceSettingsForMedia(*item);
        settings.name = UniqueSequenceName(project, settings.name);
        if (!NormalizeSequenceSettings(settings)) return EditResult::Refused;
        std::int64_t length = item->duration;
        if (length <= 0) {
          if (!item->stillImage) return EditResult::Refused;
          length = 1;
        }
        const bool withSound = item->audioStreams > 0;
        Sequence& added =
            project.AddSequence(settings.name, settings.frameRate, settings.width, settings.height,
                                settings.sampleRate, SequenceKind::Timeline, binId);
        ApplySequenceSettings(added, settings);
        const std::uint64_t sequenceId = added->id;
        project.SetActiveSequenceId(sequenceId);
        Sequence& sequence = *project.MutableSequence(sequenceId);
        std::vector<ClipPlacement> placements;
        const auto place = [&](TrackKind kind, ClipKind clipKind) {
          ClipPlacement placement;
          placement.trackId = sequence.TracksOfKind(kind).front()->id;
          placement.clip.kind = clipKind;
          placement.clip.sourceId = mediaId;
          placement.clip.sourceOut = length;
          placement.clip.name = item->name;
          placement.clip.UpdateTimelineDuration(settings.frameRate);
          placements.push_back(std::move(placement));
        };
        place(TrackKind::Video, ClipKind::Video);
        if (withSound) place(TrackKind::Audio, ClipKind::Audio);
        if (!PlaceClips(project, sequence, placements, EditMode::Overwrite, true, false)) {
          return EditResult::Refused;
        }
        if (newSequenceId) *newSequenceId = sequenceId;
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> DeleteSequence(std::uint64_t sequenceId,
                                                      NestedClipPolicy policy) {
  if (sequenceId == 0) return nullptr;
  return Edit(
      u"Delete Sequence",
      [sequenceId, policy](Project& project) {
        if (project.FindSequence(sequenceId) == nullptr || project.sequences().size() < 2) {
          return EditResult::Refused;
        }
        if (policy == NestedClipPolicy::RefuseIfUsed && !project.SequenceUses(sequenceId).empty()) {
          return EditResult::Refused;
        }
        return project.RemoveProjectItems({}, {sequenceId}, {}) ? EditResult::Applied
                                                                : EditResult::Refused;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> RenameSequence(std::uint64_t sequenceId,
                                                      std::u16string name) {
  std::u16string trimmed = TrimWhitespace(name);
  if (trimmed.empty()) return nullptr;
  return Edit(
      u"Rename Sequence",
      [sequenceId, trimmed = std::move(trimmed)](Project& project) {
        const Sequence* sequence = project.FindSequence(sequenceId);
        if (sequence == nullptr) return EditResult::Refused;
        if ((*sequence)->settings.name == trimmed) return EditResult::NothingToChange;
        project.MutableSequence(sequenceId)->Detach().settings.name = trimmed;
        return EditResult::Applied;
      },
      false);
}

std::unique_ptr<crl::Command<Project>> ConvertEasySequenceToPro(std::uint64_t sequenceId) {
  if (sequenceId == 0) return nullptr;
  return Edit(
      u"Convert to Pro Sequence",
      [sequenceId](Project& project) {
        const Sequence* sequence = project.FindSequence(sequenceId);
        if (sequence == nullptr || (*sequence)->kind != SequenceKind::Easy) {
          return EditResult::Refused;
        }
        project.MutableSequence(sequenceId)->Detach().kind = SequenceKind::Timeline;
        return EditResult::Applied;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetSequenceSettings(std::uint64_t sequenceId,
                                                           SequenceSettings settings) {
  if (!NormalizeSequenceSettings(settings)) return nullptr;
  return Edit(
      u"Change Sequence Settings",
      [sequenceId, settings = std::move(settings)](Project& project) {
        const Sequence* found = project.FindSequence(sequenceId);
        if (found == nullptr) return EditResult::Refused;
        if (SameSettings((*found)->settings, settings)) return EditResult::NothingToChange;
        Sequence& sequence = *project.MutableSequence(sequenceId);
        const crl::Rational oldRate = sequence->settings.frameRate;
        RescaleForFrameSize(sequence, settings.width, settings.height);
        ApplySequenceSettings(sequence, settings);
        if (!SameRatio(oldRate, settings.frameRate)) {
          ConformToFrameRate(sequence);
          const crl::Rational rate = settings.frameRate;
          sequence.Detach().playhead = std::max<std::int64_t>(
              crl::FrameStartTicks(crl::FrameIndexAt(sequence->playhead, rate), rate), 0);
        }
        project.SetModified(true);
        return EditResult::Applied;
      },
      true);
}

}  // namespace rhv::project::commands
