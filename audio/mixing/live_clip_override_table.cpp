#include "audio/mixing/live_clip_override_table.h"

#include <bit>
#include <vector>

namespace rhv::engine {
namespace {

constexpr size_t kKeyWords = 7;  // time, value, interpolation, four handle coordinates
constexpr int kAttempts = 8;

// A curve as plain atomic words: readable while being rewritten, every torn read detected by the
// slot's counter.
struct CurveStore {
  std::atomic<uint64_t> constant{0};
  std::atomic<uint64_t> count{0};
  std::array<std::atomic<uint64_t>, LiveClipOverrideTable::kMaxKeys * kKeyWords> words{};

  void Write(const project::Curve& curve) {
    constant.store(std::bit_cast<uint64_t>(curve.constant), std::memory_order_release);
    count.store(curve.keys.size(), std::memory_order_release);
    size_t w = 0;
    for (const project::CurveKey& key : curve.keys) {
      words[w++].store(static_cast<uint64_t>(key.time), std::memory_order_release);
      words[w++].store(std::bit_cast<uint64_t>(key.value), std::memory_order_release);
      words[w++].store(static_cast<uint64_t>(static_cast<int64_t>(key.interpolation)),
                       std::memory_order_release);
      words[w++].store(std::bit_cast<uint64_t>(key.outHandleX), std::memory_order_release);
      words[w++].store(std::bit_cast<uint64_t>(key.outHandleY), std::memory_order_release);
      words[w++].store(std::bit_cast<uint64_t>(key.inHandleX), std::memory_order_release);
      words[w++].store(std::bit_cast<uint64_t>(key.inHandleY), std::memory_order_release);
    }
  }
  void Empty() {
    constant.store(0, std::memory_order_release);
    count.store(0, std::memory_order_release);
  }
  // False when the stored count is beyond the store (only a torn read can see that).
  bool Read(project::Curve& curve) const {
    const uint64_t n = count.load(std::memory_order_acquire);
    if (n > LiveClipOverrideTable::kMaxKeys) return false;
    curve.constant = std::bit_cast<double>(constant.load(std::memory_order_acquire));
    if (n == 0) {
      if (!curve.keys.empty()) curve.keys.Edit().clear();
      return true;
    }
    std::vector<project::CurveKey>& keys = curve.keys.Edit();
    keys.resize(n);
    size_t w = 0;
    for (project::CurveKey& key : keys) {
      key.time = static_cast<int64_t>(words[w++].load(std::memory_order_acquire));
      key.value = std::bit_cast<double>(words[w++].load(std::memory_order_acquire));
      key.interpolation = static_cast<project::Interpolation>(
          static_cast<int32_t>(words[w++].load(std::memory_order_acquire)));
      key.outHandleX = std::bit_cast<double>(words[w++].load(std::memory_order_acquire));
      key.outHandleY = std::bit_cast<double>(words[w++].load(std::memory_order_acquire));
      key.inHandleX = std::bit_cast<double>(words[w++].load(std::memory_order_acquire));
      key.inHandleY = std::bit_cast<double>(words[w++].load(std::memory_order_acquire));
    }
    return true;
  }
};

struct Version {
  std::atomic<uint64_t> clipId{0};
  std::atomic<bool> hasFades{false};
  std::atomic<int64_t> fadeIn{0};
  std::atomic<int64_t> fadeOut{0};
  CurveStore gain;
  CurveStore pan;
};

}  // namespace

struct LiveClipOverrideTable::Slot {
  std::atomic<int32_t> sequence{0};
  std::atomic<int32_t> current{0};
  Version versions[2];

  // The writer's bracket: odd while it changes the slot. Every word is stored with release and
  // loaded with acquire, so a reader that sees any word of a write also sees the counter odd.
  void BeginWrite() { sequence.fetch_add(1, std::memory_order_relaxed); }
  void EndWrite() { sequence.fetch_add(1, std::memory_order_release); }
};

LiveClipOverrideTable::LiveClipOverrideTable() : slots_(std::make_unique<Slot[]>(kSlots)) {}
LiveClipOverrideTable::~LiveClipOverrideTable() = default;

bool LiveClipOverrideTable::Publish(uint64_t clipId, const project::Curve& gain,
                                    const project::Curve& pan, int64_t fadeIn, int64_t fadeOut) {
  if (clipId == 0 || gain.keys.size() > kMaxKeys || pan.keys.size() > kMaxKeys) return false;
  Slot* chosen = nullptr;
  for (size_t i = 0; i < kSlots && chosen == nullptr; ++i) {
    Slot& slot = slots_[i];
    const int32_t c = slot.current.load(std::memory_order_acquire);
    if (slot.versions[c].clipId.load(std::memory_order_acquire) == clipId) chosen = &slot;
  }
  for (size_t i = 0; i < kSlots && chosen == nullptr; ++i) {
    Slot& slot = slots_[i];
    const int32_t c = slot.current.load(std::memory_order_acquire);
    if (slot.versions[c].clipId.load(std::memory_order_acquire) == 0) chosen = &slot;
  }
  if (chosen == nullptr) return false;
  const int32_t f = 1 - chosen->current.load(std::memory_order_acquire);
  chosen->BeginWrite();
  Version& version = chosen->versions[f];
  version.gain.Write(gain);
  version.pan.Write(pan);
  version.clipId.store(clipId, std::memory_order_release);
  version.hasFades.store(fadeIn > 0 || fadeOut > 0, std::memory_order_release);
  version.fadeIn.store(fadeIn, std::memory_order_release);
  version.fadeOut.store(fadeOut, std::memory_order_release);
  chosen->current.store(f, std::memory_order_release);
  chosen->EndWrite();
  return true;
}

void LiveClipOverrideTable::Clear() {
  for (size_t i = 0; i < kSlots; ++i) {
    Slot& slot = slots_[i];
    slot.BeginWrite();
    for (Version& version : slot.versions) {
      version.clipId.store(0, std::memory_order_release);
      version.hasFades.store(false, std::memory_order_release);
      version.fadeIn.store(0, std::memory_order_release);
      version.fadeOut.store(0, std::memory_order_release);
      version.gain.Empty();
      version.pan.Empty();
    }
    slot.current.store(0, std::memory_order_release);
    slot.EndWrite();
  }
}

size_t LiveClipOverrideTable::Ids(std::array<uint64_t, kSlots>* ids) const {
  size_t count = 0;
  for (size_t i = 0; i < kSlots; ++i) {
    const Slot& slot = slots_[i];
    const int32_t c = slot.current.load(std::memory_order_acquire);
    if (c != 0 && c != 1) continue;
    const uint64_t id = slot.versions[c].clipId.load(std::memory_order_acquire);
    if (id == 0) continue;
    if (ids != nullptr) (*ids)[count] = id;
    ++count;
  }
  return count;
}

const LiveClipOverride* LiveClipOverrideTable::Find(uint64_t clipId,
                                                    LiveClipOverride& target) const {
  if (clipId == 0) return nullptr;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const Slot* candidate = nullptr;
    int32_t seen = 0;
    int32_t c = 0;
    for (size_t i = 0; i < kSlots && candidate == nullptr; ++i) {
      const Slot& slot = slots_[i];
      const int32_t sequence = slot.sequence.load(std::memory_order_acquire);
      const int32_t current = slot.current.load(std::memory_order_acquire);
      if ((sequence & 1) != 0 || (current != 0 && current != 1)) continue;
      if (slot.versions[current].clipId.load(std::memory_order_acquire) != clipId) continue;
      candidate = &slot;
      seen = sequence;
      c = current;
    }
    if (candidate == nullptr) return nullptr;
    const Version& version = candidate->versions[c];
    const bool copied =
        version.gain.Read(target.gainStorage) && version.pan.Read(target.panStorage);
    const int64_t fade_in = version.fadeIn.load(std::memory_order_acquire);
    const int64_t fade_out = version.fadeOut.load(std::memory_order_acquire);
    const uint64_t id = version.clipId.load(std::memory_order_acquire);
    if (candidate->sequence.load(std::memory_order_acquire) != seen || !copied || id != clipId) {
      continue;
    }
    target.clipId = clipId;
    target.fadeIn = fade_in;
    target.fadeOut = fade_out;
    target.gain = &target.gainStorage;
    target.pan = &target.panStorage;
    return &target;
  }
  return nullptr;
}

void LiveClipOverrideTable::PrepareTarget(LiveClipOverride& target) {
  for (project::Curve* curve : {&target.gainStorage, &target.panStorage}) {
    std::vector<project::CurveKey>& keys = curve->keys.Edit();
    keys.reserve(kMaxKeys);
    keys.clear();
  }
}

}  // namespace rhv::engine
