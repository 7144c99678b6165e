#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "audio/mixing/clip_mix.h"
#include "project/animation/curve.h"

namespace rhv::engine {

// The values of clips being dragged, written by the UI thread and read by the render thread
// without a lock. Each slot keeps two versions in fixed stores of plain words and a sequence
// counter: the writer fills the version that is not current and flips; the reader copies the
// current version word by word and keeps it only when the counter did not move meanwhile. The
// stores never grow, so a reader can never read memory that a publish has freed.
class LiveClipOverrideTable {
 public:
  static constexpr size_t kSlots = 8;
  static constexpr size_t kMaxKeys = 4000;

  LiveClipOverrideTable();
  ~LiveClipOverrideTable();
  LiveClipOverrideTable(const LiveClipOverrideTable&) = delete;
  LiveClipOverrideTable& operator=(const LiveClipOverrideTable&) = delete;

  // Writer. False for clip id 0, for a ninth clip, and for a curve of more than 4000 keys (the
  // clip then keeps sounding with its stored values).
  bool Publish(uint64_t clipId, const project::Curve& gain, const project::Curve& pan,
               int64_t fadeIn, int64_t fadeOut);
  void Clear();
  // The clip ids held, written to `ids` when given; their count.
  size_t Ids(std::array<uint64_t, kSlots>* ids) const;

  // Reader: fills `target` and answers it, or null when the clip has no values here or every
  // attempt was torn by a publish. Allocates nothing once `target` was prepared.
  const LiveClipOverride* Find(uint64_t clipId, LiveClipOverride& target) const;
  // Gives the copy target's curves room for kMaxKeys keys.
  static void PrepareTarget(LiveClipOverride& target);

 private:
  struct Slot;
  std::unique_ptr<Slot[]> slots_;
};

}  // namespace rhv::engine
