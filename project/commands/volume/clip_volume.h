#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "project/animation/curve.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// The range every stored gain is kept in, in decibels.
inline constexpr double kMinClipGainDb = -60.0;
inline constexpr double kMaxClipGainDb = 12.0;

// One clip's measured loudness offset.
struct ClipGainOffset {
  std::uint64_t clipId = 0;
  double gainDb = 0.0;
};

// The gain that brings a measured loudness to a target, lowered when the true peak would pass
// the ceiling.
struct LoudnessGainPlan {
  double gainDb = 0.0;
  double wantedDb = 0.0;
  bool limited = false;

  friend bool operator==(const LoudnessGainPlan&, const LoudnessGainPlan&) = default;
};

// Adds the delta to the constant and to every key, each kept within the gain range; true when
// anything changed. A keyed curve changes only when one of its keys does.
bool OffsetGainCurve(Curve& gain, double deltaDb);

LoudnessGainPlan PlanLoudnessGain(double integratedLufs, double truePeakDbtp, double targetLufs,
                                  double ceilingDbtp);

// The commands below change audio clips on unlocked tracks and pass over every other clip; none
// refuses. No command for no clips, and none for a number that is not finite.
// Nudges the gain, keys included; nudges of one selection in one direction merge into one step.
// Labelled "Clip Volume " and the delta as "+1.0 dB".
std::unique_ptr<crl::Command<Project>> AdjustClipGain(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      double deltaDb);
// A constant gain, clamped into the range, replacing any keys.
std::unique_ptr<crl::Command<Project>> SetClipGain(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   double gainDb);
// Each clip's own offset; offsets of 0 or not finite are passed over. "Normalize Loudness".
std::unique_ptr<crl::Command<Project>> NormalizeClipLoudness(std::uint64_t sequenceId,
                                                             std::vector<ClipGainOffset> offsets);
// The linear level (clamped to 0..1) of one source channel, 0 to 63, of channels the clip's
// media has. "Set Channel N Level".
std::unique_ptr<crl::Command<Project>> SetClipChannelLevel(std::uint64_t sequenceId,
                                                           std::vector<std::uint64_t> clipIds,
                                                           int channel, double level);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// A gain nudge that folds the next nudge of the same clips in the same direction.
class GainNudgeEdit : public MergeableSequenceEdit {
 public:
  GainNudgeEdit(std::u16string label, std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds,
                bool up, Mutator mutator);

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::vector<std::uint64_t> clipIds_;
  bool up_ = false;
};

}  // namespace rhv::project::command_detail
