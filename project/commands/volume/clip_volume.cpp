#include "project/commands/volume/clip_volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <typeinfo>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::command_detail {

GainNudgeEdit::GainNudgeEdit(std::u16string label, std::uint64_t sequenceId,
                             std::vector<std::uint64_t> clipIds, bool up, Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      clipIds_(std::move(clipIds)),
      up_(up) {}

bool GainNudgeEdit::SameTarget(const MergeableSequenceEdit& next) const {
  if (typeid(next) != typeid(*this)) return false;
  const auto& same = static_cast<const GainNudgeEdit&>(next);
  return same.up_ == up_ && same.clipIds_ == clipIds_;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

double ClampGain(double db) {
  return std::clamp(db, kMinClipGainDb, kMaxClipGainDb);
}

// The walk of the attribute commands over audio clips only.
EditResult WalkAudioClips(Sequence& sequence, const std::vector<std::uint64_t>& ids,
                          const ClipRule& rule) {
  return WalkClips(sequence, ids, [&rule](const Clip& clip, const ClipEditor& edit) {
    return clip.kind == ClipKind::Audio && rule(clip, edit);
  });
}

std::u16string GainLabel(double db) {
  char text[64];
  std::snprintf(text, sizeof text, "Clip Volume %+.1f dB", db);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

std::int32_t ChannelCount(const MediaItem& media) {
  switch (media.interpretation.audioChannels) {
    case AudioChannelMapping::Source:
      return std::clamp(media.channelCount, 0, 64);
    case AudioChannelMapping::Mono:
    case AudioChannelMapping::Left:
    case AudioChannelMapping::Right:
      return 1;
    case AudioChannelMapping::Stereo:
      return 2;
  }
  return 0;
}

}  // namespace

bool OffsetGainCurve(Curve& gain, double deltaDb) {
  if (gain.keys.empty()) {
    const double value = ClampGain(gain.constant + deltaDb);
    if (value == gain.constant) return false;
    gain.constant = value;
    return true;
  }
  Curve moved(ClampGain(gain.constant + deltaDb));
  bool keyChanged = false;
  for (const CurveKey& key : gain.keys) {
    CurveKey shifted = key;
    shifted.value = ClampGain(key.value + deltaDb);
    keyChanged = keyChanged || shifted.value != key.value;
    moved.SetKey(shifted);
  }
  if (!keyChanged) return false;
  gain = std::move(moved);
  return true;
}

LoudnessGainPlan PlanLoudnessGain(double integratedLufs, double truePeakDbtp, double targetLufs,
                                  double ceilingDbtp) {
  LoudnessGainPlan plan;
  if (!std::isfinite(integratedLufs) || !std::isfinite(targetLufs) || integratedLufs <= -150.0) {
    return plan;
  }
  plan.gainDb = plan.wantedDb = targetLufs - integratedLufs;
  if (std::isfinite(truePeakDbtp) && truePeakDbtp > -150.0 &&
      plan.wantedDb > ceilingDbtp - truePeakDbtp) {
    plan.gainDb = ceilingDbtp - truePeakDbtp;
    plan.limited = true;
  }
  return plan;
}

std::unique_ptr<crl::Command<Project>> AdjustClipGain(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      double deltaDb) {
  if (clipIds.empty() || deltaDb == 0.0 || !std::isfinite(deltaDb)) return nullptr;
  std::vector<std::uint64_t> ids = clipIds;
  return std::make_unique<command_detail::GainNudgeEdit>(
      GainLabel(deltaDb), sequenceId, std::move(clipIds), deltaDb > 0.0,
      [ids = std::move(ids), deltaDb](Project&, Sequence& sequence) {
        return WalkAudioClips(sequence, ids, [deltaDb](const Clip& clip, const ClipEditor& edit) {
          Curve gain = clip.audio.gainDb;
          if (!OffsetGainCurve(gain, deltaDb)) return false;
          edit().audio.gainDb = std::move(gain);
          return true;
        });
      });
}

std::unique_ptr<crl::Command<Project>> SetClipGain(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   double gainDb) {
  if (clipIds.empty() || !std::isfinite(gainDb)) return nullptr;
  const double gain = ClampGain(gainDb);
  return std::make_unique<command_detail::SequenceEdit>(
      GainLabel(gain), sequenceId,
      [ids = std::move(clipIds), gain](Project&, Sequence& sequence) {
        return WalkAudioClips(sequence, ids, [gain](const Clip& clip, const ClipEditor& edit) {
          if (clip.audio.gainDb.keys.empty() && clip.audio.gainDb.constant == gain) return false;
          edit().audio.gainDb = Curve(gain);
          return true;
        });
      },
      true);
}

std::unique_ptr<crl::Command<Project>> NormalizeClipLoudness(std::uint64_t sequenceId,
                                                             std::vector<ClipGainOffset> offsets) {
  if (offsets.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Normalize Loudness", sequenceId,
      [offsets = std::move(offsets)](Project&, Sequence& sequence) {
        bool changed = false;
        for (const ClipGainOffset& offset : offsets) {
          if (offset.gainDb == 0.0 || !std::isfinite(offset.gainDb)) continue;
          changed = WalkAudioClips(sequence, {offset.clipId},
                                   [&offset](const Clip& clip, const ClipEditor& edit) {
                                     Curve gain = clip.audio.gainDb;
                                     if (!OffsetGainCurve(gain, offset.gainDb)) return false;
                                     edit().audio.gainDb = std::move(gain);
                                     return true;
                                   }) == EditResult::Applied ||
                    changed;
        }
        return changed ? EditResult::Applied : EditResult::NothingToChange;
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetClipChannelLevel(std::uint64_t sequenceId,
                                                           std::vector<std::uint64_t> clipIds,
                                                           int channel, double level) {
  if (clipIds.empty() || channel < 0 || channel > 63 || !std::isfinite(level)) return nullptr;
  const double clamped = std::clamp(level, 0.0, 1.0);
  const auto at = static_cast<std::size_t>(channel);
  return std::make_unique<command_detail::SequenceEdit>(
      u"Set Channel " +
          [channel] {
            const std::string digits = std::to_string(channel + 1);
            return std::u16string(digits.begin(), digits.end());
          }() +
          u" Level",
      sequenceId,
      [ids = std::move(clipIds), at, clamped](Project& project, Sequence& sequence) {
        return WalkAudioClips(sequence, ids, [&](const Clip& clip, const ClipEditor& edit) {
          const MediaItem* media = project.FindMedia(clip.sourceId);
          if (media == nullptr || static_cast<std::int32_t>(at) >= ChannelCount(*media)) {
            return false;
          }
          const std::vector<double>& levels = clip.audio.channelLevels;
          if ((at < levels.size() ? levels[at] : 1.0) == clamped) return false;
          std::vector<double> changed = levels;
          if (changed.size() <= at) changed.resize(at + 1, 1.0);
          changed[at] = clamped;
          // A missing entry means full level, so the list never ends with one.
          while (!changed.empty() && changed.back() == 1.0)
            changed.pop_back();
          edit().audio.channelLevels = std::move(changed);
          return true;
        });
      },
      true);
}

}  // namespace rhv::project::commands
