#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/time/rational.h"
#include "project/sequences/sequence.h"

namespace rhv::project {

// Gives the same answer as Sequence::Validate, but remembers the tracks of the last state it
// accepted and the track holding every id of that state. A later state with the same number
// of tracks of each kind and the same frame rate is then checked by reading only the tracks
// that are no longer the very same records: a shared track record cannot have changed, and it
// passed every per-track check before, so only the other tracks and their ids can fail. Of a
// changed track whose clips changed in place (same number, same index, same transitions), only
// the clips that are no longer the same records are read, with their neighbours and the
// transitions on them, so a single-clip edit costs the same however long its track is.
//
// Holds references to the remembered track records, which also keeps them from being changed
// in place. Not thread-safe; use one per thread.
class SequenceValidator {
 public:
  bool Validate(const Sequence& sequence);
  void Forget();

 private:
  bool ValidateInFull(const Sequence& sequence);
  bool ValidateChangedTracks(const Sequence& sequence);
  // The changed clips of a track that OnlyClipsChanged allows; their ids go to added_ and those
  // of the clips they replaced to removed_.
  bool ClipsChangedValidly(const Track& before, const Track& after, const crl::Rational& frameRate,
                           std::uint32_t owner);

  bool known_ = false;
  crl::Rational frameRate_;
  std::array<std::vector<Track>, 3> tracks_;
  // Every id of the remembered state, with the position of its track in tracks order.
  std::unordered_map<std::uint64_t, std::uint32_t> owners_;
  // Scratch space, kept to spare allocations from one call to the next: whether each track
  // changed, the ids the changed tracks now hold (with their track) and those they held.
  std::vector<std::uint8_t> changed_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> added_;
  std::vector<std::uint64_t> removed_;
  std::vector<std::uint64_t> touched_;
};

}  // namespace rhv::project
