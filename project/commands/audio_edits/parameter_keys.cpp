#include "project/commands/audio_edits/parameter_keys.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "project/commands/edits.h"
#include "project/commands/effects/effect_parameters.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

bool BatchFits(const ParameterKeyBatch& batch) {
  return batch.keys.size() <= kMaxGeneratedKeys &&
         std::all_of(batch.keys.begin(), batch.keys.end(),
                     [](const CurveKey& key) { return std::isfinite(key.value); });
}

// The curve a batch replaces, or null when the clip does not carry it.
Curve* TargetCurve(Clip& clip, const ParameterKeyBatch& batch) {
  if (batch.effectId == 0) return FindParamCurve(clip, batch.param);
  Effect* effect = clip.FindEffect(batch.effectId);
  if (effect == nullptr) return nullptr;
  const std::optional<ResolvedEffectParameter> resolved = ResolveEffectParameter(*effect, batch.name);
  return resolved ? resolved->curve : nullptr;
}

bool MovesPosition(const ParameterKeyBatch& batch) {
  return batch.effectId == 0 &&
         (batch.param == ParamId::PositionX || batch.param == ParamId::PositionY);
}

EditResult ReplaceKeysOf(Sequence& sequence, const std::vector<ParameterKeyBatch>& batches) {
  bool changed = false;
  bool failed = false;
  for (const ParameterKeyBatch& batch : batches) {
    const Track* track = sequence.FindTrackOfClip(batch.clipId);
    if (track == nullptr || (*track)->locked) {
      failed = true;
      continue;
    }
    Clip probe = *track->FindClip(batch.clipId);
    Curve* current = TargetCurve(probe, batch);
    if (current == nullptr) continue;
    Curve replacement(batch.constantGiven ? batch.constant : current->constant);
    for (const CurveKey& key : batch.keys)
      replacement.SetKey(key);
    // Curves compare their keys alone once keyed; the constant counts here too.
    const bool same = replacement == *current && replacement.constant == current->constant;
    if (same) continue;
    Clip& clip = *sequence.MutableClip(batch.clipId);
    const std::vector<std::int64_t> positionKeys = clip.motion.KeyTimes();
    *TargetCurve(clip, batch) = std::move(replacement);
    if (MovesPosition(batch)) clip.motion.SyncSpatialKeys(positionKeys);
    changed = true;
  }
  if (changed) return EditResult::Applied;
  return failed ? EditResult::Refused : EditResult::NothingToChange;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> ReplaceParameterKeys(std::uint64_t sequenceId,
                                                            std::vector<ParameterKeyBatch> batches,
                                                            std::u16string label) {
  if (batches.empty() || !std::all_of(batches.begin(), batches.end(), BatchFits)) return nullptr;
  if (label.empty()) label = u"Replace Keyframes";
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [batches = std::move(batches)](Project&, Sequence& sequence) {
        return ReplaceKeysOf(sequence, batches);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> AnimateFromAudio(std::uint64_t sequenceId,
                                                        std::uint64_t clipId,
                                                        const ParameterRef& target,
                                                        std::vector<CurveKey> keys,
                                                        const std::u16string& displayName) {
  if (keys.empty()) return nullptr;
  ParameterKeyBatch batch{clipId, target.param, target.effectId, target.name, std::move(keys)};
  std::u16string label =
      u"Animate " + (displayName.empty() ? std::u16string(u"Parameter") : displayName) +
      u" from Audio";
  std::vector<ParameterKeyBatch> batches;
  batches.push_back(std::move(batch));
  return ReplaceParameterKeys(sequenceId, std::move(batches), std::move(label));
}

std::unique_ptr<crl::Command<Project>> DuckUnder(std::uint64_t sequenceId,
                                                 std::vector<DuckClip> clips) {
  std::vector<ParameterKeyBatch> batches;
  for (DuckClip& clip : clips) {
    if (clip.keys.empty()) continue;
    batches.push_back(
        {clip.clipId, ParamId::Volume, 0, {}, std::move(clip.keys), clip.baseDb, true});
  }
  return ReplaceParameterKeys(sequenceId, std::move(batches), u"Duck Under");
}

}  // namespace rhv::project::commands
