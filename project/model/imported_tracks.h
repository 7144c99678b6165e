#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "project/tracks/track.h"

namespace rhv::project {

// Pairs one track group of an imported sequence with the same group of the destination by
// position: map[source i] = destination i for every index both lists have, overwriting an id
// already mapped. Tracks beyond the shorter list stay unmapped.
void MapImportedTracks(std::unordered_map<std::uint64_t, std::uint64_t>& map,
                       const std::vector<Track>& source, const std::vector<Track>& destination);

}  // namespace rhv::project
