#include "audio/mix/audio_signature.h"

#include <bit>
#include <unordered_set>

#include "audio/mix/audio_mix.h"
#include "catalog/effects/effect_types.h"

namespace rhv::engine {
namespace {

constexpr uint64_t kOffsetBasis = 0x14650fb0739d0383ull;
constexpr uint64_t kPrime = 0x100000001b3ull;

struct Hash {
  uint64_t h = kOffsetBasis;
  void Absorb(uint64_t v) { h = (h ^ v) * kPrime; }
  void Absorb(double v) { Absorb(std::bit_cast<uint64_t>(v)); }
  void Absorb(bool v) { Absorb(uint64_t{v ? 1u : 0u}); }
  void Absorb(int64_t v) { Absorb(static_cast<uint64_t>(v)); }
  void Absorb(int32_t v) { Absorb(static_cast<uint64_t>(static_cast<int64_t>(v))); }

  void AbsorbClip(const project::Clip& clip) {
    Absorb(clip.id);
    for (const project::Effect& effect : clip.effects) {
      if (!project::IsAudioEffect(effect.type)) continue;
      Absorb(static_cast<int32_t>(effect.type));
      Absorb(effect.id);
      Absorb(effect.enabled);
      for (const project::EffectParam& param : effect.params) {
        for (const char16_t unit : param.name)
          Absorb(uint64_t{unit});
        const project::Curve& curve = param.value;
        Absorb(!curve.keys.empty());
        if (curve.keys.empty()) {
          Absorb(curve.constant);
          continue;
        }
        Absorb(static_cast<uint64_t>(curve.keys.size()));
        for (const project::CurveKey& key : curve.keys) {
          Absorb(key.time);
          Absorb(key.value);
          Absorb(static_cast<int32_t>(key.interpolation));
          Absorb(key.outHandleX);
          Absorb(key.outHandleY);
          Absorb(key.inHandleX);
          Absorb(key.inHandleY);
        }
      }
    }
  }
};

void Content(Hash& hash, const project::Project& project, const project::Sequence& sequence,
             std::unordered_set<uint64_t>& visited, int depth) {
  const bool any_solo = AnyAudioTrackSoloed(sequence);
  const auto heard = [any_solo](const project::Track& track) {
    return IsTrackHeard(track, any_solo);
  };
  const auto descend = [&](uint64_t sequenceId) {
    const project::Sequence* nested = project.FindSequence(sequenceId);
    if (nested == nullptr || depth >= kMaxNestingDepth || visited.count(sequenceId) != 0) return;
    visited.insert(sequenceId);
    Content(hash, project, *nested, visited, depth + 1);
    visited.erase(sequenceId);
  };
  for (const project::Track& track : sequence->audioTracks) {
    if (!heard(track)) continue;
    for (const project::ClipHandle& clip : *track->clips) {
      if (!clip->enabled || clip->kind != project::ClipKind::Audio) continue;
      hash.AbsorbClip(*clip);
      descend(clip->sourceId);
    }
  }
  for (const project::Track& track : sequence->videoTracks) {
    if (!heard(track)) continue;
    for (const project::Transition& transition : *track->transitions) {
      if (transition.soundId.empty()) continue;
      hash.Absorb(transition.id);
      hash.Absorb(transition.soundMediaId);
      hash.Absorb(transition.cutPoint);
      for (const char byte : transition.soundId) {
        hash.Absorb(uint64_t{static_cast<unsigned char>(byte)});
      }
    }
    for (const project::ClipHandle& clip : *track->clips) {
      if (!clip->enabled || clip->kind != project::ClipKind::Nested || clip->nestedAudioOnTrack) {
        continue;
      }
      hash.AbsorbClip(*clip);
      descend(clip->sourceId);
    }
  }
}

}  // namespace

uint64_t TrackAudioSignature(const project::Sequence& sequence) {
  Hash hash;
  for (const auto* group : {&sequence->audioTracks, &sequence->videoTracks}) {
    for (const project::Track& track : *group) {
      hash.Absorb(track->id);
      const uint64_t code = (track->muted ? (track->soloed ? 6u : 2u) : (track->soloed ? 4u : 0u)) |
                            (track->enabled ? 1u : 0u);
      hash.Absorb(code);
    }
  }
  return hash.h;
}

uint64_t SequenceAudioSignature(const project::Project& project,
                                const project::Sequence& sequence) {
  Hash hash;
  std::unordered_set<uint64_t> visited{sequence->id};
  Content(hash, project, sequence, visited, 0);
  return hash.h;
}

}  // namespace rhv::engine
