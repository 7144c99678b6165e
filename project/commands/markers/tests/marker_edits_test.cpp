#include "project/commands/markers/marker_edits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/time/tick_math.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

// A marker as the tests read it: where, how long (both in ticks) and which kind.
using Placed = std::tuple<std::int64_t, std::int64_t, MarkerKind>;
using Placing = std::vector<Placed>;

constexpr MarkerKind kEdit = MarkerKind::Editorial;
constexpr MarkerKind kBeat = MarkerKind::Beat;

Marker MakeMarker(std::int64_t time, MarkerKind kind = kEdit, std::int64_t duration = 0,
                  std::uint64_t id = 0) {
  Marker marker;
  marker.id = id;
  marker.time = time;
  marker.duration = duration;
  marker.kind = kind;
  return marker;
}

// At 25 fps: an editorial marker at frame 10, a beat marker at frame 20, an editorial region at
// frame 30 lasting 5 frames.
struct MarkerProject : TimelineProject {
  std::uint64_t first = 0;
  std::uint64_t beat = 0;
  std::uint64_t region = 0;

  MarkerProject() {
    first = project.NextId();
    beat = project.NextId();
    region = project.NextId();
    Marker named = MakeMarker(Frames(30), kEdit, Frames(5), region);
    named.name = u"Scene";
    named.comment = u"wide";
    named.color = 2;
    project.MutableSequence(sequenceId)->MutableMarkers() = {
        MakeMarker(Frames(10), kEdit, 0, first), MakeMarker(Frames(20), kBeat, 0, beat), named};
    project.SetModified(false);
  }

  Placing Markers() const {
    Placing placing;
    for (const Marker& m : *Seq()->markers)
      placing.emplace_back(m.time, m.duration, m.kind);
    return placing;
  }
  // How many distinct marker ids there are, and whether the id counter is past all of them
  // (so no later id can meet one).
  std::tuple<std::size_t, bool> IdState() const {
    std::set<std::uint64_t> ids;
    for (const Marker& m : *Seq()->markers)
      ids.insert(m.id);
    return {ids.size(), !ids.empty() && *ids.rbegin() <= project->lastIssuedId};
  }
  const Marker& Get(std::uint64_t id) const {
    for (const Marker& m : *Seq()->markers) {
      if (m.id == id) return m;
    }
    static const Marker kNone;
    return kNone;
  }
};

const auto kMarkers = [](const auto& d) { return d.Markers(); };

const Placed kFirst{Frames(10), 0, kEdit};
const Placed kBeatAt20{Frames(20), 0, kBeat};
const Placed kRegion{Frames(30), Frames(5), kEdit};

const EditCase<MarkerProject> kAdds[] = {
    {"a marker between frames lands on the start of its frame",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(Frames(1) + Frames(1) / 2)); },
     Applies{kMarkers, Placing{{Frames(1), 0, kEdit}, kFirst, kBeatAt20, kRegion}}},
    {"a negative time keeps its negative frame",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(-Frames(1) / 2)); },
     Applies{kMarkers, Placing{{-Frames(1), 0, kEdit}, kFirst, kBeatAt20, kRegion}}},
    {"a span shorter than a frame becomes one frame",
     [](auto& d) {
       return AddMarker(d.sequenceId, MakeMarker(Frames(40), kEdit, Frames(1) * 3 / 10));
     },
     Applies{kMarkers, Placing{kFirst, kBeatAt20, kRegion, {Frames(40), Frames(1), kEdit}}}},
    {"a span is floored to whole frames",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(Frames(40), kEdit, Frames(3) - 1)); },
     Applies{kMarkers, Placing{kFirst, kBeatAt20, kRegion, {Frames(40), Frames(2), kEdit}}}},
    {"a beat marker on an editorial marker's frame",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(Frames(10) + 5, kBeat)); },
     Applies{kMarkers, Placing{kFirst, {Frames(10), 0, kBeat}, kBeatAt20, kRegion}}},
    {"a second editorial marker on one frame",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(Frames(10) + 5)); }, Refuses{}},
    {"a negative span", [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(0, kEdit, -1)); },
     Refuses{}},
    {"an id another marker holds is replaced by a fresh one",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(Frames(50), kEdit, 0, d.first)); },
     Applies{[](const auto& d) { return d.IdState(); }, std::tuple{std::size_t{4}, true}}},
    {"a new id of the caller's own is kept and raises the counter",
     [](auto& d) { return AddMarker(d.sequenceId, MakeMarker(Frames(50), kEdit, 0, 5000)); },
     Applies{[](const auto& d) {
               return std::tuple{d.Get(5000).time, d.IdState()};
             },
             std::tuple{Frames(50), std::tuple{std::size_t{4}, true}}}},
    {"a sequence that is not there", [](auto&) { return AddMarker(9999, MakeMarker(0)); },
     Refuses{}},
};

TEST(MarkerEditsTest, AddOne) {
  CheckEdits(kAdds);
}

const EditCase<MarkerProject> kBatches[] = {
    {"two markers on one frame: only the first is added, negative times go to 0",
     [](auto& d) {
       return AddMarkers(d.sequenceId, {MakeMarker(-Frames(3)), MakeMarker(5)}, false);
     },
     Applies{kMarkers, Placing{{0, 0, kEdit}, kFirst, kBeatAt20, kRegion}}},
    {"markers all already there",
     [](auto& d) {
       return AddMarkers(d.sequenceId, {MakeMarker(Frames(10)), MakeMarker(Frames(30))}, false);
     },
     ChangesNothing{}},
    {"the same beats again in place of the beats",
     [](auto& d) {
       return AddMarkers(d.sequenceId, {MakeMarker(Frames(20), kBeat, 0, d.beat)}, true);
     },
     ChangesNothing{}},
    {"new beats in place of the old ones",
     [](auto& d) {
       return AddMarkers(d.sequenceId,
                         {MakeMarker(Frames(12), kBeat), MakeMarker(Frames(24), kBeat)}, true);
     },
     Applies{kMarkers, Placing{kFirst, {Frames(12), 0, kBeat}, {Frames(24), 0, kBeat}, kRegion}}},
    {"ids repeated within the batch and with the list are made unique",
     [](auto& d) {
       return AddMarkers(
           d.sequenceId,
           {MakeMarker(Frames(50), kEdit, 0, 777), MakeMarker(Frames(51), kEdit, 0, 777),
            MakeMarker(Frames(52), kEdit, 0, d.first)},
           false);
     },
     Applies{[](const auto& d) { return d.IdState(); }, std::tuple{std::size_t{6}, true}}},
    {"a negative span anywhere in the batch",
     [](auto& d) {
       return AddMarkers(d.sequenceId, {MakeMarker(Frames(50)), MakeMarker(0, kEdit, -1)}, false);
     },
     Refuses{}},
};

TEST(MarkerEditsTest, AddBatch) {
  CheckEdits(kBatches);
}

const EditCase<MarkerProject> kChanges[] = {
    {"clear all", [](auto& d) { return ClearMarkers(d.sequenceId, std::nullopt); },
     Applies{kMarkers, Placing{}}},
    {"clear the beats", [](auto& d) { return ClearMarkers(d.sequenceId, kBeat); },
     Applies{kMarkers, Placing{kFirst, kRegion}}},
    {"clear beats where there are none",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)
           ->MutableMarkers()
           .erase(d.project.MutableSequence(d.sequenceId)->MutableMarkers().begin() + 1);
       d.project.SetModified(false);
       return ClearMarkers(d.sequenceId, kBeat);
     },
     Refuses{}},
    {"clear an empty list",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->MutableMarkers().clear();
       d.project.SetModified(false);
       return ClearMarkers(d.sequenceId, std::nullopt);
     },
     Refuses{}},
    {"move past another marker keeps the order",
     [](auto& d) { return MoveMarker(d.sequenceId, d.first, Frames(40) + 3); },
     Applies{kMarkers, Placing{kBeatAt20, kRegion, {Frames(40), 0, kEdit}}}},
    {"move to a negative time puts it at 0",
     [](auto& d) { return MoveMarker(d.sequenceId, d.region, -Frames(4)); },
     Applies{kMarkers, Placing{{0, Frames(5), kEdit}, kFirst, kBeatAt20}}},
    {"move within its own frame",
     [](auto& d) { return MoveMarker(d.sequenceId, d.first, Frames(10) + 9); }, ChangesNothing{}},
    {"move onto a marker of its kind",
     [](auto& d) { return MoveMarker(d.sequenceId, d.first, Frames(30)); }, Refuses{}},
    {"move onto a beat marker's frame",
     [](auto& d) { return MoveMarker(d.sequenceId, d.first, Frames(20)); },
     Applies{kMarkers, Placing{kBeatAt20, {Frames(20), 0, kEdit}, kRegion}}},
    {"move a beat marker", [](auto& d) { return MoveMarker(d.sequenceId, d.beat, 0); }, Refuses{}},
    {"move a marker that is not there", [](auto& d) { return MoveMarker(d.sequenceId, 9999, 0); },
     Refuses{}},
    {"delete a beat marker", [](auto& d) { return RemoveMarker(d.sequenceId, d.beat); },
     Applies{kMarkers, Placing{kFirst, kRegion}}},
    {"delete a marker that is not there", [](auto& d) { return RemoveMarker(d.sequenceId, 9999); },
     Refuses{}},
    {"delete several, one id naming none",
     [](auto& d) {
       return RemoveMarkers(d.sequenceId, {d.region, 9999});
     },
     Applies{kMarkers, Placing{kFirst, kBeatAt20}}},
    {"delete ids that name none",
     [](auto& d) {
       return RemoveMarkers(d.sequenceId, {9998, 9999});
     },
     Refuses{}},
};

TEST(MarkerEditsTest, ClearMoveDelete) {
  CheckEdits(kChanges);
}

const auto kDetails = [](const auto& d) {
  const Marker& m = d.Get(d.region);
  return std::tuple{m.name, m.comment, m.color, m.time, m.duration};
};
using Details =
    std::tuple<std::u16string, std::u16string, std::int32_t, std::int64_t, std::int64_t>;

const EditCase<MarkerProject> kDetailEdits[] = {
    {"without a duration the span stays",
     [](auto& d) { return SetMarkerDetails(d.sequenceId, d.region, u"Act", u"", 4, std::nullopt); },
     Applies{kDetails, Details{u"Act", u"", 4, Frames(30), Frames(5)}}},
    {"a zero duration makes a point marker",
     [](auto& d) { return SetMarkerDetails(d.sequenceId, d.region, u"Scene", u"wide", 2, 0); },
     Applies{kDetails, Details{u"Scene", u"wide", 2, Frames(30), 0}}},
    {"a duration is aligned",
     [](auto& d) {
       return SetMarkerDetails(d.sequenceId, d.region, u"Scene", u"wide", 2, Frames(8) + 7);
     },
     Applies{kDetails, Details{u"Scene", u"wide", 2, Frames(30), Frames(8)}}},
    {"the same details",
     [](auto& d) {
       return SetMarkerDetails(d.sequenceId, d.region, u"Scene", u"wide", 2, Frames(5) + 1);
     },
     ChangesNothing{}},
    {"a negative duration",
     [](auto& d) { return SetMarkerDetails(d.sequenceId, d.region, u"", u"", 0, -1); }, Refuses{}},
    {"a beat marker",
     [](auto& d) { return SetMarkerDetails(d.sequenceId, d.beat, u"x", u"", 0, std::nullopt); },
     Refuses{}},
};

TEST(MarkerEditsTest, Details) {
  CheckEdits(kDetailEdits);
}

TEST(MarkerEditsTest, Alignment) {
  const crl::Rational ntsc{30000, 1001};
  const std::int64_t frame = Frames(1);
  const std::tuple<std::int64_t, crl::Rational, std::int64_t, std::int64_t> table[] = {
      // time or span, rate, aligned time, aligned span
      {frame * 3 / 2, crl::Rational{25, 1}, frame, frame},
      {-1, crl::Rational{25, 1}, -frame, 0},
      {0, crl::Rational{25, 1}, 0, 0},
      {1, crl::Rational{25, 1}, 0, frame},
      {frame * 7, crl::Rational{0, 1}, 0, 0},
      {frame * 7, crl::Rational{25, 0}, 0, 0},
      // One second at 29.97 fps lies in frame 29.
      {254016000000, ntsc, crl::FrameStartTicks(29, ntsc), crl::FrameStartTicks(29, ntsc)},
  };
  for (const auto& [value, rate, time, span] : table) {
    EXPECT_EQ(AlignMarkerTime(value, rate), time) << value;
    EXPECT_EQ(AlignMarkerDuration(value, rate), span) << value;
  }
}

TEST(MarkerEditsTest, Labels) {
  const std::tuple<std::unique_ptr<crl::Command<Project>>, std::u16string> table[] = {
      {AddMarker(1, Marker{}), u"Add Marker"},
      {AddMarkers(1, {}, true), u"Mark Beats"},
      {AddMarkers(1, {}, false), u"Add Markers"},
      {ClearMarkers(1, kBeat), u"Clear Legacy Beat Markers"},
      {ClearMarkers(1, kEdit), u"Clear All Markers"},
      {ClearMarkers(1, std::nullopt), u"Clear All Markers"},
      {MoveMarker(1, 2, 0), u"Move Marker"},
      {RemoveMarker(1, 2), u"Delete Marker"},
      {RemoveMarkers(1, {2}), u"Delete Marker"},
      {RemoveMarkers(1, {2, 3}), u"Delete Markers"},
      {SetMarkerDetails(1, 2, u"", u"", 0, std::nullopt), u"Edit Marker"},
  };
  for (const auto& [command, label] : table) {
    EXPECT_EQ(command->Label(), label);
    EXPECT_FALSE(command->AffectsPlayback());
  }
}

}  // namespace
}  // namespace rhv::project::commands
