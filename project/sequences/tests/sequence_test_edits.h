#pragma once

#include <cstdint>
#include <functional>

#include "project/records/effect.h"
#include "project/sequences/sequence.h"

// Small edits that the sequence tests make on their fixtures.
namespace rhv::project {

inline Effect MakeEffect(std::uint64_t id, std::int32_t type) {
  Effect effect;
  effect.id = id;
  effect.type = EffectType{type};
  return effect;
}

inline void Remove(Sequence& s, std::uint64_t trackId, std::uint64_t clipId) {
  if (Track* track = s.MutableTrack(trackId)) track->RemoveClip(clipId);
}

inline void Touch(Sequence& s, std::uint64_t clipId, const std::function<void(Clip&)>& edit) {
  if (Clip* clip = s.MutableClip(clipId)) edit(*clip);
}

}  // namespace rhv::project
