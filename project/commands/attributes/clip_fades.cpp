#include "project/commands/attributes/clip_fades.h"

#include <algorithm>
#include <set>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

EditResult SetFade(Sequence& sequence, std::uint64_t clipId, bool fadeIn, std::int64_t length) {
  if (FindUnlockedClip(sequence, clipId) == nullptr) return EditResult::Refused;
  const Clip& current = *sequence.FindClip(clipId);
  const std::int64_t other = fadeIn ? current.fadeOut : current.fadeIn;
  const std::int64_t room =
      std::max<std::int64_t>(CheckedSub(current.timelineDuration, other).value_or(0), 0);
  const std::int64_t wanted = length < 0 ? 0 : std::min(length, room);
  const std::int64_t present = fadeIn ? current.fadeIn : current.fadeOut;
  const std::int64_t beyond = fadeIn ? current.fadeInOffset : current.fadeOutBeyond;
  if (wanted == present && beyond == 0) return EditResult::NothingToChange;
  Clip& clip = *FindEditableClip(sequence, clipId).clip;
  (fadeIn ? clip.fadeIn : clip.fadeOut) = wanted;
  (fadeIn ? clip.fadeInOffset : clip.fadeOutBeyond) = 0;
  return EditResult::Applied;
}

EditResult SetPlayback(Sequence& sequence, const std::vector<std::uint64_t>& ids, int playCount,
                       bool pingPong) {
  std::set<std::uint64_t> seen;
  bool changed = false;
  for (std::uint64_t id : ids) {
    if (!seen.insert(id).second) continue;
    const Clip* found = FindUnlockedClip(sequence, id);
    if (found == nullptr || found->kind != ClipKind::Video ||
        found->animatedImage.cycleDuration <= 0) {
      continue;
    }
    if (found->animatedImage.playCount == playCount && found->animatedImage.pingPong == pingPong) {
      continue;
    }
    ClipAnimatedImage& loop = FindEditableClip(sequence, id).clip->animatedImage;
    loop.playCount = playCount;
    loop.pingPong = pingPong;
    changed = true;
  }
  return changed ? EditResult::Applied : EditResult::NothingToChange;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetClipFade(std::uint64_t sequenceId, std::uint64_t clipId,
                                                   bool fadeIn, std::int64_t length) {
  return std::make_unique<command_detail::SequenceEdit>(
      fadeIn ? u"Fade In" : u"Fade Out", sequenceId,
      [clipId, fadeIn, length](Project&, Sequence& sequence) {
        return SetFade(sequence, clipId, fadeIn, length);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> SetAnimatedImagePlayback(std::uint64_t sequenceId,
                                                                std::vector<std::uint64_t> clipIds,
                                                                int playCount, bool pingPong) {
  if (clipIds.empty() || static_cast<unsigned>(playCount) > 1000) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Set GIF Playback", sequenceId,
      [ids = std::move(clipIds), playCount, pingPong](Project&, Sequence& sequence) {
        return SetPlayback(sequence, ids, playCount, pingPong);
      },
      true);
}

}  // namespace rhv::project::commands
