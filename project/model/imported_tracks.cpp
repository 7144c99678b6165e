#include "project/model/imported_tracks.h"

#include <algorithm>

namespace rhv::project {

void MapImportedTracks(std::unordered_map<std::uint64_t, std::uint64_t>& map,
                       const std::vector<Track>& source, const std::vector<Track>& destination) {
  const std::size_t count = std::min(source.size(), destination.size());
  for (std::size_t i = 0; i < count; ++i)
    map[source[i]->id] = destination[i]->id;
}

}  // namespace rhv::project
