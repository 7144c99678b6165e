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
// passed every per-track check before, so only the other tracks and their ids can fail.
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

  bool known_ = false;
  crl::Rational frameRate_;
  std::array<std::vector<Track>, 3> tracks_;
  // Every id of the remembered state, with the position of its track in tracks order.
  std::unordered_map<std::uint64_t, std::uint32_t> owners_;
  // Scratch space, kept to spare allocations from one call to the next.
  std::vector<std::uint8_t> changed_;
  std::vector<std::pair<std::uint64_t, std::uint32_t>> fresh_;
};

}  // namespace rhv::project
