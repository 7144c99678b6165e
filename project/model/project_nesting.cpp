#include <algorithm>
#include <unordered_map>

#include "project/model/project.h"

namespace rhv::project {

namespace {

// A chain of this many sequences is the longest allowed: the outermost has depth 8.
constexpr std::int32_t kMaxNestingDepth = 8;

// Depth-first nesting depths with one memo for the whole project. A sequence in progress that
// is met again contains itself.
class NestingDepths {
 public:
  NestingDepths(const Project& project, std::uint64_t parentId, std::uint64_t childId)
      : project_(project), parentId_(parentId), childId_(childId) {}

  // The depth, or -1 when it cannot be computed.
  std::int32_t DepthOf(const Sequence& sequence) {
    const auto known = states_.find(sequence->id);
    if (known != states_.end()) return known->second;
    // Any chain longer than the deepest allowed one fails somewhere above, so the search never
    // needs to go deeper, whatever a file holds.
    if (inProgress_ > kMaxNestingDepth) return -1;
    states_[sequence->id] = -1;
    ++inProgress_;
    std::int32_t depth = 0;
    for (const Track* track : sequence.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips) {
        if (clip->sourceId == 0) continue;
        const Sequence* child = project_.FindSequence(clip->sourceId);
        if (clip->kind == ClipKind::Nested) {
          if (child == nullptr) return Fail();
        } else if (clip->kind != ClipKind::Audio || child == nullptr) {
          continue;
        }
        if (!AddChild(*child, depth)) return Fail();
      }
    }
    if (sequence->id == parentId_) {
      const Sequence* child = project_.FindSequence(childId_);
      if (child == nullptr || !AddChild(*child, depth)) return Fail();
    }
    --inProgress_;
    states_[sequence->id] = depth;
    return depth;
  }

 private:
  bool AddChild(const Sequence& child, std::int32_t& depth) {
    const std::int32_t childDepth = DepthOf(child);
    if (childDepth < 0 || childDepth >= kMaxNestingDepth) return false;
    depth = std::max(depth, childDepth + 1);
    return true;
  }

  // The sequence stays marked in progress: the whole answer is false anyway.
  std::int32_t Fail() { return -1; }

  const Project& project_;
  std::uint64_t parentId_;
  std::uint64_t childId_;
  // -1 while in progress (or failed), else the depth.
  std::unordered_map<std::uint64_t, std::int32_t> states_;
  std::int32_t inProgress_ = 0;
};

}  // namespace

bool Project::CanNestSequence(std::uint64_t parentId, std::uint64_t childId) const {
  if (parentId == 0 || childId == 0 || parentId == childId) return false;
  return NestingIsValid(parentId, childId);
}

bool Project::NestingIsValid(std::uint64_t parentId, std::uint64_t childId) const {
  if ((parentId == 0) != (childId == 0)) return false;
  if (parentId != 0 && (FindSequence(parentId) == nullptr || FindSequence(childId) == nullptr)) {
    return false;
  }
  NestingDepths depths(*this, parentId, childId);
  for (const Sequence& sequence : *data_->sequences) {
    if (depths.DepthOf(sequence) < 0) return false;
  }
  return true;
}

NestedSourceState Project::CheckNestedSource(const Sequence& sequence, const Clip& clip) const {
  if (clip.sourceId == 0) return NestedSourceState::kNotNested;
  const Sequence* source = FindSequence(clip.sourceId);
  if (clip.kind != ClipKind::Nested && (clip.kind != ClipKind::Audio || source == nullptr)) {
    return NestedSourceState::kNotNested;
  }
  if (clip.sourceId == sequence->id) return NestedSourceState::kNotNested;
  if (source == nullptr) return NestedSourceState::kMissing;
  const std::int64_t duration = source->Duration();
  if (clip.sourceOut > duration) return NestedSourceState::kChanged;
  if (clip.nestedSourceDuration == 0 || clip.nestedSourceDuration == duration) {
    return NestedSourceState::kMatches;
  }
  return NestedSourceState::kChanged;
}

std::vector<SequenceUse> Project::SequenceUses(std::uint64_t sequenceId) const {
  std::vector<SequenceUse> uses;
  if (sequenceId == 0) return uses;
  const bool isSequence = FindSequence(sequenceId) != nullptr;
  for (const Sequence& user : *data_->sequences) {
    if (user->id == sequenceId) continue;
    std::int32_t count = 0;
    for (const Track* track : user.Tracks()) {
      for (const ClipHandle& clip : *(*track)->clips) {
        const bool nests =
            clip->kind == ClipKind::Nested || (clip->kind == ClipKind::Audio && isSequence);
        if (nests && clip->sourceId == sequenceId) ++count;
      }
    }
    if (count > 0) uses.push_back({user->id, user->settings.name, count});
  }
  return uses;
}

}  // namespace rhv::project
