#include <algorithm>
#include <string>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/commands/sequence_edits/sequence_commands.h"

namespace rhv::app {

namespace {

// Every track of the sequence in display order: video, transcript, then audio.
template <typename Visit>
void ForEachSequenceTrack(const project::Sequence& sequence, Visit visit) {
  for (const auto* list : {&sequence->videoTracks, &sequence->transcriptTracks,
                           &sequence->audioTracks}) {
    for (const project::Track& track : *list) visit(track);
  }
}

std::u16string SequenceCountText(std::int64_t value) {
  return crl::platform::WidenText(std::to_string(value));
}

}  // namespace

std::u16string EditorContext::NextNestName() const {
  for (std::int64_t n = 1;; ++n) {
    std::u16string digits = SequenceCountText(n);
    if (digits.size() < 2) digits.insert(digits.begin(), u'0');
    const std::u16string name = u"Nest " + digits;
    const bool taken = std::any_of(project_.sequences().begin(), project_.sequences().end(),
                                   [&](const auto& sequence) { return sequence->settings.name == name; });
    if (!taken) return name;
  }
}

std::vector<std::uint64_t> EditorContext::NestedClipsNeedingUpdate() const {
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return ids;
  ForEachSequenceTrack(*sequence, [&](const project::Track& track) {
    for (const project::ClipHandle& clip : *track->clips) {
      if (project_.CheckNestedSource(*sequence, *clip) == project::NestedSourceState::kChanged) {
        ids.push_back(clip->id);
      }
    }
  });
  return ids;
}

bool EditorContext::UpdateNestedClips(std::vector<std::uint64_t> clipIds) {
  const project::Sequence* sequence = ActiveSequence();
  if (project_->activeSequenceId == 0 && sequence == nullptr) return false;
  if (sequence != nullptr) {
    const auto shares = [](const project::Clip& a, const project::Clip& b) {
      return (a.linkGroupId != 0 && a.linkGroupId == b.linkGroupId) ||
             (a.groupId != 0 && a.groupId == b.groupId);
    };
    // A listed clip brings the clips linked or grouped with it.
    std::vector<std::uint64_t> widened = clipIds;
    if (!clipIds.empty()) {
      ForEachSequenceTrack(*sequence, [&](const project::Track& track) {
        for (const project::ClipHandle& clip : *track->clips) {
          if (std::find(widened.begin(), widened.end(), clip->id) != widened.end()) continue;
          for (const std::uint64_t id : clipIds) {
            const project::Clip* given = sequence->FindClip(id);
            if (given != nullptr && shares(*given, *clip)) {
              widened.push_back(clip->id);
              break;
            }
          }
        }
      });
    }
    const auto considered = [&](std::uint64_t id) {
      return clipIds.empty() || std::find(widened.begin(), widened.end(), id) != widened.end();
    };
    std::vector<const project::Clip*> locked;
    ForEachSequenceTrack(*sequence, [&](const project::Track& track) {
      if (!track->locked) return;
      for (const project::ClipHandle& clip : *track->clips) {
        if (considered(clip->id)) locked.push_back(&*clip);
      }
    });
    std::size_t stale = 0;
    std::size_t blocked = 0;
    const project::Sequence* unreachable = nullptr;
    ForEachSequenceTrack(*sequence, [&](const project::Track& track) {
      for (const project::ClipHandle& clip : *track->clips) {
        if (!considered(clip->id) ||
            project_.CheckNestedSource(*sequence, *clip) != project::NestedSourceState::kChanged) {
          continue;
        }
        ++stale;
        const bool isBlocked =
            track->locked || std::any_of(locked.begin(), locked.end(), [&](const project::Clip* l) {
              return shares(*l, *clip);
            });
        if (isBlocked) {
          ++blocked;
          continue;
        }
        const project::Sequence* nested = project_.FindSequence(clip->sourceId);
        if (unreachable == nullptr && nested != nullptr && clip->sourceIn >= nested->Duration()) {
          unreachable = nested;
        }
      }
    });
    if (stale > 0 && blocked == stale) {
      SetStatus(u"Those nested clips are on locked tracks. Unlock the track to update them.");
      return false;
    }
    if (unreachable != nullptr) {
      const std::u16string& name = (*unreachable)->settings.name;
      SetStatus(u"Nested sequence \"" + name +
                u"\" no longer reaches the source range used by a nested clip. Trim or replace "
                u"the clip, or restore content to " +
                name + u".");
      return false;
    }
  }
  return ExecuteCommand(project::commands::SyncNestedClips(project_->activeSequenceId, clipIds),
                        u"A nested clip could not be updated without overlapping the clip after "
                        u"it. Make room for it first.",
                        u"Every nested clip already matches its sequence") == crl::kCommandApplied;
}

std::u16string EditorContext::DescribeSequenceUse(std::uint64_t sequenceId) const {
  const std::vector<project::SequenceUse> uses = project_.SequenceUses(sequenceId);
  if (uses.empty()) return {};
  const project::Sequence* sequence = project_.FindSequence(sequenceId);
  std::u16string text = sequence != nullptr ? (*sequence)->settings.name : u"That sequence";
  text += u" is nested in ";
  for (std::size_t i = 0; i < uses.size(); ++i) {
    if (i > 0) text += i + 1 == uses.size() ? u" and " : u", ";
    text += uses[i].name + u" (" + SequenceCountText(uses[i].count) +
            (uses[i].count == 1 ? u" clip)" : u" clips)");
  }
  return text + u".";
}

std::u16string EditorContext::DeletionBlockerText(project::DeletionBlock kind,
                                                  std::uint64_t sequenceId,
                                                  std::uint64_t trackId) const {
  if (kind == project::DeletionBlock::kEverySequence) {
    return u"A project keeps at least one sequence. Move or create a sequence outside the "
           u"selected folder, then delete it.";
  }
  if (kind != project::DeletionBlock::kLockedTrack) return {};
  const project::Sequence* sequence = project_.FindSequence(sequenceId);
  const project::Track* track = sequence != nullptr ? sequence->FindTrack(trackId) : nullptr;
  return (track != nullptr ? (*track)->name : u"A track") + u" in " +
         (sequence != nullptr ? (*sequence)->settings.name : u"A sequence") +
         u" is locked and holds clips made from the selected project items. Unlock that track, "
         u"then delete them.";
}

bool EditorContext::RequestConfirmation(std::u16string title, std::u16string message,
                                        std::u16string confirmLabel,
                                        std::function<void()> onConfirm) {
  if (!confirmation_) return false;
  confirmation_(std::move(title), std::move(message), std::move(confirmLabel),
                std::move(onConfirm));
  return true;
}

}  // namespace rhv::app
