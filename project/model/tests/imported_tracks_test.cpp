#include "project/model/imported_tracks.h"

#include <gtest/gtest.h>

#include <vector>

namespace rhv::project {
namespace {

std::vector<Track> Tracks(std::vector<std::uint64_t> ids) {
  std::vector<Track> tracks;
  for (std::uint64_t id : ids)
    tracks.emplace_back(id, TrackKind::Video, u"Video");
  return tracks;
}

TEST(ImportedTracksTest, PairsByPositionUpToTheShorterGroup) {
  using Map = std::unordered_map<std::uint64_t, std::uint64_t>;
  struct Case {
    const char* what;
    Map before;
    std::vector<std::uint64_t> source, destination;
    Map after;
  };
  const std::vector<Case> cases = {
      {"empty source", {}, {}, {10, 11}, {}},
      {"empty destination", {}, {1, 2}, {}, {}},
      {"extra destination tracks stay unmapped", {}, {1}, {10, 11}, {{1, 10}}},
      {"extra source tracks stay unmapped", {}, {1, 2, 3}, {10, 11}, {{1, 10}, {2, 11}}},
      {"an id met again takes the last pairing", {{1, 99}, {5, 50}}, {1}, {10}, {{1, 10}, {5, 50}}},
  };
  for (const Case& c : cases) {
    Map map = c.before;
    MapImportedTracks(map, Tracks(c.source), Tracks(c.destination));
    EXPECT_EQ(map, c.after) << c.what;
  }
}

}  // namespace
}  // namespace rhv::project
