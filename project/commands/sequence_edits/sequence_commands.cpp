#include "project/commands/sequence_edits/sequence_commands.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

#include "platform/time/tick_math.h"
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

}  // namespace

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
