#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/context/editor_context.h"
#include "app/context/tests/editor_operation_session.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::app {
namespace {

using project::ClipKind;
using project::TrackKind;
using project::testing::Applies;
using project::testing::Refuses;
using testing::Operation;

// V1 (the bottom row) holds the small project's clip, V2 (the top row) "top", and the only audio
// track A1 "voice". The active video track is V1.
struct TracksFixture : testing::OperationSession {
  std::uint64_t sequenceId = 0;
  std::uint64_t mediaId = 0;
  std::uint64_t v1 = 0;
  std::uint64_t v2 = 0;
  std::uint64_t a1 = 0;
  std::uint64_t bottom = 0;
  std::uint64_t top = 0;
  std::uint64_t voice = 0;

  TracksFixture() {
    project::testing::TimelineProject d;
    sequenceId = d.sequenceId;
    mediaId = d.avMediaId;
    v1 = d.videoTrackId;
    a1 = d.audioTrackId;
    bottom = d.clipId;
    v2 = d.AddTrack(TrackKind::Video);
    top = d.Place(v2, ClipKind::Video, 200, 50);
    voice = d.Place(a1, ClipKind::Audio, 0, 50);
    d.project.MutableSequence(sequenceId)->SetActiveTrack(TrackKind::Video, v1);
    Open(d.project);
  }
  void Lock(std::uint64_t trackId) {
    context.MutableProject().MutableSequence(sequenceId)->MutableTrack(trackId)->Detach().locked =
        true;
    Settle();
  }
  void CloseSequence() {
    context.MutableProject().SetActiveSequenceId(0);
    Settle();
  }
  const project::MediaItem& Media() const { return *context.Project().FindMedia(mediaId); }
};

static_assert(project::testing::EditSession<TracksFixture>);

std::vector<std::u16string> TracksVideoRows(const TracksFixture& f) {
  std::vector<std::u16string> names;
  const project::Sequence& sequence = *f.context.Project().FindSequence(f.sequenceId);
  for (const project::Track& track : sequence.TracksOfKind(TrackKind::Video))
    names.push_back(track->name);
  return names;
}

// Storage order, so V2 first means V1 became the top row.
const std::vector<std::u16string> kV1OnTop{u"V2", u"V1"};

auto MoveTrackOperation(std::int32_t direction) {
  return Operation([direction](EditorContext& c) { return c.MoveTrackOfSelection(direction); });
}

auto TracksStatusIs(std::u16string text) {
  return [text](const TracksFixture& f) { EXPECT_EQ(f.context.Status(), text); };
}

const project::testing::EditCase<TracksFixture> kTrackMoves[] = {
    {"the bottom row's clip takes its track up above the top row",
     [](auto& f) {
       f.context.SetSelection({f.bottom});
       return MoveTrackOperation(-1);
     },
     Applies{TracksVideoRows, kV1OnTop}, TracksStatusIs(u"Move V1 above V2")},
    {"the first clip of the selection names the track",
     [](auto& f) {
       f.context.SetSelection({f.top, f.bottom});
       return MoveTrackOperation(+1);
     },
     Applies{TracksVideoRows, kV1OnTop}, TracksStatusIs(u"Move V2 below V1")},
    {"without a selection the active video track moves",
     [](auto& f) {
       f.context.ClearSelection();
       return MoveTrackOperation(-1);
     },
     Applies{TracksVideoRows, kV1OnTop}},
    {"a locked active track is no track to move",
     [](auto& f) {
       f.context.ClearSelection();
       f.Lock(f.v1);
       return MoveTrackOperation(-1);
     },
     Refuses{u"Select a clip or an active track first"}},
    {"a selected clip on a locked track asks to unlock it",
     [](auto& f) {
       f.Lock(f.v1);
       f.context.SetSelection({f.bottom});
       return MoveTrackOperation(-1);
     },
     Refuses{u"Unlock V1 before moving it"}},
    {"the top row cannot go further up",
     [](auto& f) {
       f.context.SetSelection({f.top});
       return MoveTrackOperation(-1);
     },
     Refuses{u"V2 is already the top row of its kind"}},
    {"the bottom row cannot go further down",
     [](auto& f) {
       f.context.SetSelection({f.bottom});
       return MoveTrackOperation(+1);
     },
     Refuses{u"V1 is already the bottom row of its kind"}},
    {"the only audio track has nowhere to go",
     [](auto& f) {
       f.context.SetSelection({f.voice});
       return MoveTrackOperation(-1);
     },
     Refuses{u"There is only one audio track, so A1 has nowhere to go"}},
    {"direction 0 does nothing and says nothing",
     [](auto& f) {
       f.context.SetSelection({f.bottom});
       return MoveTrackOperation(0);
     },
     Refuses{}},
    {"without an open sequence",
     [](auto& f) {
       f.CloseSequence();
       return MoveTrackOperation(-1);
     },
     Refuses{u"Open a sequence first"}},
};

TEST(EditorContextTracksTest, MovesTheTrackOfTheSelection) {
  project::testing::CheckEdits(kTrackMoves);
}

// Outside the edit check: the gone clip leaves the selection after the edit, so undo cannot
// give back the selection the case started with.
TEST(EditorContextTracksTest, AGoneFirstClipLeavesTheMoveToTheActiveTrack) {
  TracksFixture f;
  f.context.SetSelection({9999, f.top});
  EXPECT_TRUE(f.context.MoveTrackOfSelection(-1));
  EXPECT_EQ(TracksVideoRows(f), kV1OnTop);
  EXPECT_EQ(f.context.Status(), u"Move V1 above V2");
}

project::MediaInterpretation TracksAt30Fps() {
  project::MediaInterpretation interpretation;
  interpretation.frameRate = {30, 1};
  return interpretation;
}

project::ColorInfo TracksFullRange() {
  project::ColorInfo colour;
  colour.range = project::ColorRange::Full;
  return colour;
}

auto InterpretOperation(std::vector<std::uint64_t> ids) {
  return Operation([ids](EditorContext& c) {
    return c.InterpretFootage(ids, TracksAt30Fps(), TracksFullRange());
  });
}

const auto kTracksRateAndRange = [](const TracksFixture& f) {
  return std::make_pair(f.Media().interpretation.frameRate.num, f.Media().colorOverride.range);
};

const project::testing::EditCase<TracksFixture> kInterpretations[] = {
    {"applies to the items without an open sequence",
     [](auto& f) {
       f.CloseSequence();
       return InterpretOperation({f.mediaId});
     },
     Applies{kTracksRateAndRange, std::make_pair(std::int64_t{30}, project::ColorRange::Full)},
     TracksStatusIs(u"Interpret Footage applied")},
    {"no items", [](auto&) { return InterpretOperation({}); },
     Refuses{u"Interpret Footage could not be applied"}},
    {"an item already read that way changes nothing, silently",
     [](auto& f) {
       project::MediaItem* item = f.context.MutableProject().MutableMedia(f.mediaId);
       item->interpretation = TracksAt30Fps();
       item->colorOverride = TracksFullRange();
       f.Settle();
       return InterpretOperation({f.mediaId});
     },
     Refuses{}},
};

TEST(EditorContextTracksTest, InterpretsFootage) {
  project::testing::CheckEdits(kInterpretations);
}

}  // namespace
}  // namespace rhv::app
