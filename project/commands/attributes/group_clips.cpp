#include "project/commands/attributes/group_clips.h"

#include <set>
#include <utility>

#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

EditResult Group(Project& project, Sequence& sequence, const std::vector<std::uint64_t>& ids,
                 bool group) {
  const std::uint64_t groupId = group ? project.NextId() : 0;
  bool changed = false;
  for (std::uint64_t id : ids) {
    if (sequence.FindClip(id) == nullptr) continue;
    EditableClip found = FindEditableClip(sequence, id);
    if (!found) return EditResult::Refused;
    if (found.clip->groupId == groupId) continue;
    found.clip->groupId = groupId;
    changed = true;
  }
  return changed ? EditResult::Applied : EditResult::NothingToChange;
}

// Whether the listed clips, each named once, are all the members of one link group.
bool AlreadyOneLinkGroup(const Sequence& sequence, const std::vector<std::uint64_t>& ids) {
  const std::set<std::uint64_t> listed(ids.begin(), ids.end());
  if (listed.size() != ids.size()) return false;
  std::uint64_t link = 0;
  for (std::uint64_t id : ids) {
    const Clip* clip = sequence.FindClip(id);
    if (clip == nullptr || clip->linkGroupId == 0) return false;
    if (link != 0 && clip->linkGroupId != link) return false;
    link = clip->linkGroupId;
  }
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (clip->linkGroupId == link && listed.count(clip->id) == 0) return false;
    }
  }
  return true;
}

EditResult Link(Project& project, Sequence& sequence, const std::vector<std::uint64_t>& ids) {
  for (std::uint64_t id : ids) {
    if (sequence.FindClip(id) != nullptr && FindUnlockedClip(sequence, id) == nullptr) {
      return EditResult::Refused;
    }
  }
  if (AlreadyOneLinkGroup(sequence, ids)) return EditResult::NothingToChange;
  const std::uint64_t link = project.NextId();
  bool linked = false;
  for (std::uint64_t id : ids) {
    if (sequence.FindClip(id) == nullptr) continue;
    EditableClip found = FindEditableClip(sequence, id);
    if (!found) return EditResult::Refused;
    found.clip->linkGroupId = link;
    linked = true;
  }
  return linked ? EditResult::Applied : EditResult::Refused;
}

EditResult Unlink(Sequence& sequence, const std::vector<std::uint64_t>& ids) {
  std::set<std::uint64_t> links;
  for (std::uint64_t id : ids) {
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip != nullptr && clip->linkGroupId != 0) links.insert(clip->linkGroupId);
  }
  if (links.empty()) return EditResult::NothingToChange;
  std::vector<std::uint64_t> members;
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips) {
      if (links.count(clip->linkGroupId) == 0) continue;
      if ((*track)->locked) return EditResult::Refused;
      members.push_back(clip->id);
    }
  }
  for (std::uint64_t id : members)
    FindEditableClip(sequence, id).clip->linkGroupId = 0;
  return members.empty() ? EditResult::Refused : EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> GroupClips(std::uint64_t sequenceId,
                                                  std::vector<std::uint64_t> clipIds, bool group) {
  if (clipIds.size() < (group ? 2u : 1u)) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      group ? u"Group" : u"Ungroup", sequenceId,
      [ids = std::move(clipIds), group](Project& project, Sequence& sequence) {
        return Group(project, sequence, ids, group);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> LinkClips(std::uint64_t sequenceId,
                                                 std::vector<std::uint64_t> clipIds, bool link) {
  if (clipIds.size() < (link ? 2u : 1u)) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      link ? u"Link" : u"Unlink", sequenceId,
      [ids = std::move(clipIds), link](Project& project, Sequence& sequence) {
        return link ? Link(project, sequence, ids) : Unlink(sequence, ids);
      },
      true);
}

}  // namespace rhv::project::commands
