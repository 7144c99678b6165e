#include "project/commands/graphics/graphic_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "project/commands/sounds/graphic_sounds.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kSecond;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;
using testing::WithQuickHistory;

const bool kRegistered =
    RegisterGraphicSounds({{"gr_hit", u"Hit", u"/sounds/gr_hit.wav", 48000, 2, 4800, 0},
                           {"gr_tick", u"Tick", u"/sounds/gr_tick.wav", 48000, 2, 2400, 0}});

GraphicParameter Parameter(std::string id, GraphicParameterKind kind) {
  GraphicParameter parameter;
  parameter.label = std::u16string(id.begin(), id.end());
  parameter.id = std::move(id);
  parameter.type = kind;
  parameter.defaultValue.type = kind;
  return parameter;
}

GraphicParameterValue Text(std::u16string text) {
  GraphicParameterValue value;
  value.text = std::move(text);
  return value;
}

GraphicParameterValue Number(double number) {
  GraphicParameterValue value;
  value.type = GraphicParameterKind::Number;
  value.number = Curve(number);
  return value;
}

GraphicParameterValue Sound(std::string sound) {
  GraphicParameterValue value;
  value.type = GraphicParameterKind::Sound;
  value.sound = std::move(sound);
  return value;
}

// A card of four seconds: its words "title", a "size" from 0 to 100, the sound "hit" its one
// cue plays at 1 s, and a media slot "slot".
GraphicDefinition Card(std::string presetId = "card") {
  GraphicDefinition definition;
  definition.presetId = std::move(presetId);
  definition.sourceHash = std::string(64, 'c');
  definition.name = u"Card";
  definition.defaultDuration = 4 * kSecond;
  GraphicParameter title = Parameter("title", GraphicParameterKind::Text);
  title.defaultValue.text = u"Hello";
  GraphicParameter size = Parameter("size", GraphicParameterKind::Number);
  size.maximum = 100;
  size.defaultValue.number = Curve(10.0);
  GraphicParameter hit = Parameter("hit", GraphicParameterKind::Sound);
  hit.defaultValue.sound = "gr_hit";
  definition.parameters = {title, size, hit, Parameter("slot", GraphicParameterKind::Media)};
  GraphicSoundCue cue;
  cue.id = "in";
  cue.name = u"In";
  cue.soundId = "gr_hit";
  cue.parameterId = "hit";
  cue.eventTime = kSecond;
  definition.sounds = {cue};
  GraphicNode slot;
  slot.id = "slot-node";
  slot.name = u"Slot";
  slot.kind = GraphicNodeKind::Video;
  slot.parameterId = "slot";
  definition.nodes = {slot};
  return definition;
}

// The card stored once and placed on V2 over frames 50 to 150, its hit sounding on A1 at 3 s;
// a sound file without picture.
struct GraphicProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t definitionId = 0;
  std::uint64_t graphic = 0;
  std::uint64_t soundOnly = 0;

  GraphicProject() {
    v2 = AddTrack(TrackKind::Video);
    definitionId = project.AddGraphicDefinition(Card()).id;
    graphic = Place(v2, ClipKind::Graphic, 50, 100);
    Modify(graphic, [this](Clip& clip) {
      clip.sourceId = 0;
      clip.graphic.definitionId = definitionId;
    });
    const std::uint64_t sound = Place(audioTrackId, ClipKind::Audio, 75, 3);
    Modify(sound, [this](Clip& clip) {
      clip.graphicHostId = graphic;
      clip.graphicCueId = "in";
    });
    MediaItem item;
    item.path = u"/footage/voice.wav";
    item.duration = Frames(100);
    item.audioStreams = 1;
    soundOnly = project.AddMedia(item, 0).id;
    project.SetModified(false);
  }

  const Clip& Graphic() const { return *FindClip(graphic); }
  const GraphicParameterValue* OverrideOf(std::string_view id) const {
    for (const GraphicParameterOverride& o : Graphic().graphic.overrides) {
      if (o.parameterId == id) return &o.value;
    }
    return nullptr;
  }
  // The cue, sound and start of every sound clip the graphic hosts.
  std::vector<std::tuple<std::string, std::u16string, std::int64_t>> HostedSounds() const {
    std::vector<std::tuple<std::string, std::u16string, std::int64_t>> hosted;
    for (const Track& track : Seq()->audioTracks) {
      for (const ClipHandle& clip : *track->clips) {
        if (clip->graphicHostId == graphic) {
          hosted.emplace_back(clip->graphicCueId, clip->name, clip->timelineStart);
        }
      }
    }
    return hosted;
  }
};

std::optional<std::u16string> TextOf(const GraphicProject& d, std::string_view id) {
  const GraphicParameterValue* value = d.OverrideOf(id);
  return value != nullptr ? std::optional(value->text) : std::nullopt;
}

// "none" without a value of the graphic's own, else what it shows.
std::string SlotOf(const GraphicProject& d) {
  const GraphicParameterValue* value = d.OverrideOf("slot");
  if (value == nullptr) return "none";
  if (value->type != GraphicParameterKind::Media) return "not media";
  return value->mediaId == 0 ? "empty" : value->mediaId == d.avMediaId ? "picture" : "other";
}

template <typename Fixture>
void Prepare(Fixture& d, std::unique_ptr<crl::Command<Project>> command) {
  EXPECT_TRUE(command->Apply(d.project));
  d.project.SetModified(false);
}

const auto kTitle = [](const auto& d) { return TextOf(d, "title"); };
const auto kSlot = [](const auto& d) { return SlotOf(d); };
const auto kHosted = [](const auto& d) { return d.HostedSounds(); };

const EditCase<GraphicProject> kParameterCases[] = {
    {"new words for the card",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"Bye")); },
     Applies{kTitle, std::optional<std::u16string>(u"Bye")}},
    {"the package's own words become the card's",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"Hello")); },
     Applies{kTitle, std::optional<std::u16string>(u"Hello")}},
    {"the words the card has",
     [](auto& d) {
       Prepare(d, SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"Bye")));
       return SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"Bye"));
     },
     ChangesNothing{}},
    {"a number for the words",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.graphic, "title", Number(5)); },
     Refuses{}},
    {"a size beyond the package's range",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.graphic, "size", Number(500)); },
     Refuses{}},
    {"a parameter the package lacks",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.graphic, "nope", Text(u"x")); },
     Refuses{}},
    {"a parameter of a clip that is no graphic",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.clipId, "title", Text(u"x")); },
     Refuses{}},
    {"a graphic on a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"x"));
     },
     Refuses{}},
    {"another sound re-creates the graphic's sound clips",
     [](auto& d) { return SetGraphicParameter(d.sequenceId, d.graphic, "hit", Sound("gr_tick")); },
     Applies{kHosted, std::vector{std::tuple{std::string("in"), std::u16string(u"Tick"),
                                             std::int64_t{3 * kSecond}}}}},
    {"another sound while a sound clip of the graphic is locked",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return SetGraphicParameter(d.sequenceId, d.graphic, "hit", Sound("gr_tick"));
     },
     Refuses{}},
    {"words back to the package's",
     [](auto& d) {
       Prepare(d, SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"Bye")));
       return ResetGraphicParameter(d.sequenceId, d.graphic, "title");
     },
     Applies{kTitle, std::optional<std::u16string>()}},
    {"a parameter that has the package's value",
     [](auto& d) { return ResetGraphicParameter(d.sequenceId, d.graphic, "title"); },
     ChangesNothing{}},
    {"a reset of a parameter the package lacks",
     [](auto& d) { return ResetGraphicParameter(d.sequenceId, d.graphic, "nope"); }, Refuses{}},
    {"the sound back to the package's",
     [](auto& d) {
       Prepare(d, SetGraphicParameter(d.sequenceId, d.graphic, "hit", Sound("gr_tick")));
       return ResetGraphicParameter(d.sequenceId, d.graphic, "hit");
     },
     Applies{kHosted, std::vector{std::tuple{std::string("in"), std::u16string(u"Hit"),
                                             std::int64_t{3 * kSecond}}}}},
    {"a picture in the slot",
     [](auto& d) { return FillSlot(d.sequenceId, d.graphic, "slot", {d.avMediaId}); },
     Applies{kSlot, std::string("picture")}},
    {"a file without picture in the slot",
     [](auto& d) { return FillSlot(d.sequenceId, d.graphic, "slot", {d.soundOnly}); }, Refuses{}},
    {"a file the project lacks in the slot",
     [](auto& d) { return FillSlot(d.sequenceId, d.graphic, "slot", {9999}); }, Refuses{}},
    {"a picture in a parameter that is no slot",
     [](auto& d) { return FillSlot(d.sequenceId, d.graphic, "title", {d.avMediaId}); },
     Refuses{}},
    {"a slot never filled is cleared to an empty value of its own",
     [](auto& d) { return ClearSlot(d.sequenceId, d.graphic, "slot"); },
     Applies{kSlot, std::string("empty")}},
    {"a cleared slot cleared again",
     [](auto& d) {
       Prepare(d, ClearSlot(d.sequenceId, d.graphic, "slot"));
       return ClearSlot(d.sequenceId, d.graphic, "slot");
     },
     ChangesNothing{}},
};

TEST(GraphicCommandsTest, Parameters) {
  ASSERT_TRUE(kRegistered);
  CheckEdits(kParameterCases);
}

// Every graphic of the sequence: its video track's place, span and whether it plays the stored
// card; then how many packages the project stores.
using PlacedGraphic = std::tuple<std::size_t, Span, bool>;
std::pair<std::vector<PlacedGraphic>, std::size_t> Graphics(const GraphicProject& d) {
  std::vector<PlacedGraphic> graphics;
  const std::vector<Track>& tracks = d.Seq().TracksOfKind(TrackKind::Video);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    for (const ClipHandle& clip : *tracks[i]->clips) {
      if (clip->kind == ClipKind::Graphic) {
        graphics.emplace_back(i, Span{clip->timelineStart, clip->timelineDuration},
                              clip->graphic.definitionId == d.definitionId);
      }
    }
  }
  return {graphics, d.project.graphicDefinitions().size()};
}

const auto kGraphics = [](const auto& d) { return Graphics(d); };
const Span kFourSecondsFrom8s{8 * kSecond, 4 * kSecond};

std::unique_ptr<crl::Command<Project>> Add(const GraphicProject& d, std::uint64_t trackId,
                                           GraphicDefinition definition, bool addTrack = false,
                                           std::int64_t duration = 0, std::int32_t position = -1) {
  return AddGraphic(d.sequenceId, trackId, 8 * kSecond + 5, std::move(definition),
                    EditMode::Overwrite, nullptr, addTrack, duration, u"", position);
}

const EditCase<GraphicProject> kAddCases[] = {
    {"a package already stored is shared",
     [](auto& d) { return Add(d, 0, Card()); },
     Applies{kGraphics,
             std::pair{std::vector<PlacedGraphic>{{1, FrameSpan(50, 100), true},
                                                  {1, kFourSecondsFrom8s, true}},
                       std::size_t{1}}}},
    {"a new package is stored under a new id",
     [](auto& d) { return Add(d, d.v2, Card("other"), false, Frames(10) + 3); },
     Applies{[](const auto& d) {
               const Clip& added = d.LastClipOf(d.v2);
               return std::tuple{Graphics(d).second, added.graphic.definitionId != d.definitionId,
                                 d.SpanOf(added.id)};
             },
             std::tuple{std::size_t{2}, true, Span{8 * kSecond, Frames(10)}}}},
    {"a package under an id another package has gets an id of its own",
     [](auto& d) {
       GraphicDefinition other = Card("other");
       other.id = d.definitionId;
       return Add(d, d.v2, other);
     },
     Applies{[](const auto& d) {
               const std::uint64_t id = d.LastClipOf(d.v2).graphic.definitionId;
               const GraphicDefinition* used = d.project.FindGraphicDefinition(id);
               return std::tuple{Graphics(d).second, id != d.definitionId,
                                 used != nullptr && used->presetId == "other"};
             },
             std::tuple{std::size_t{2}, true, true}}},
    {"a new first track takes the graphic even when a track is given",
     [](auto& d) { return Add(d, d.v2, Card(), true, 0, 0); },
     Applies{[](const auto& d) {
               return std::pair{d.Seq().TracksOfKind(TrackKind::Video).size(),
                                d.Spans(d.TrackAt(TrackKind::Video, 0))};
             },
             std::pair{std::size_t{3}, std::vector{kFourSecondsFrom8s}}}},
    {"a new last track",
     [](auto& d) { return Add(d, 0, Card(), true, 0, -1); },
     Applies{[](const auto& d) { return d.SpansAt(TrackKind::Video, 2); },
             std::vector{kFourSecondsFrom8s}}},
    {"a graphic gets the sound clips of its cues",
     [](auto& d) {
       GraphicDefinition other = Card("other");
       return AddGraphic(d.sequenceId, 0, 0, other, EditMode::Overwrite, nullptr, false, 0, u"",
                         -1);
     },
     Applies{[](const auto& d) {
               std::size_t hosted = 0;
               for (const Track& track : d.Seq()->audioTracks) {
                 for (const ClipHandle& clip : *track->clips)
                   hosted += clip->graphicHostId != 0 && clip->graphicHostId != d.graphic;
               }
               return hosted;
             },
             std::size_t{1}}},
    {"a length shorter than a frame",
     [](auto& d) { return Add(d, 0, Card(), false, Frames(1) - 1); }, Refuses{}},
    {"a package that does not hold together",
     [](auto& d) {
       GraphicDefinition nameless = Card("other");
       nameless.name.clear();
       return Add(d, 0, nameless);
     },
     Refuses{}},
    {"an audio track", [](auto& d) { return Add(d, d.audioTrackId, Card()); }, Refuses{}},
    {"a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return Add(d, d.v2, Card());
     },
     Refuses{}},
    {"a sequence that is gone",
     [](auto&) {
       return AddGraphic(9999, 0, 0, Card(), EditMode::Overwrite, nullptr, false, 0, u"", -1);
     },
     Refuses{}},
};

TEST(GraphicCommandsTest, AddGraphic) {
  ASSERT_TRUE(kRegistered);
  CheckEdits(kAddCases);
}

TEST(GraphicCommandsTest, EditsOfOneParameterFoldTogether) {
  ASSERT_TRUE(kRegistered);
  WithQuickHistory<GraphicProject> d;
  d.PushApplied(SetGraphicParameter(d.sequenceId, d.graphic, "size", Number(20)));
  d.PushApplied(SetGraphicParameter(d.sequenceId, d.graphic, "size", Number(30)));
  EXPECT_EQ(d.HistoryCount(), 1u);
  EXPECT_EQ(d.history.Commands().front()->Label(), u"Edit Graphic");
  d.PushApplied(SetGraphicParameter(d.sequenceId, d.graphic, "title", Text(u"x")));
  EXPECT_EQ(d.HistoryCount(), 2u);
  d.PushApplied(SetGraphicParameter(d.sequenceId, d.graphic, "hit", Sound("gr_tick")));
  d.PushApplied(SetGraphicParameter(d.sequenceId, d.graphic, "hit", Sound("gr_hit")));
  EXPECT_EQ(d.HistoryCount(), 3u) << "sound edits fold too";
  d.PushApplied(ResetGraphicParameter(d.sequenceId, d.graphic, "hit"));
  EXPECT_EQ(d.HistoryCount(), 4u) << "a reset never folds";

  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.HostedSounds().size(), 1u);
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.OverrideOf("size"), nullptr) << "both size edits are undone as one";
  EXPECT_FALSE(d.Undo());
}

TEST(GraphicCommandsTest, FactoriesRefuseWhatCanNeverApply) {
  EXPECT_EQ(AddGraphic(0, 0, 0, Card(), EditMode::Overwrite, nullptr, false, 0, u"", -1), nullptr);
  EXPECT_EQ(AddGraphic(1, 0, 0, Card(""), EditMode::Overwrite, nullptr, false, 0, u"", -1),
            nullptr);
  EXPECT_EQ(SetGraphicParameter(1, 0, "title", Text(u"x")), nullptr);
  EXPECT_EQ(SetGraphicParameter(1, 2, "", Text(u"x")), nullptr);
  EXPECT_EQ(ResetGraphicParameter(0, 2, "title"), nullptr);
  EXPECT_EQ(FillSlot(1, 2, "slot", {0}), nullptr);
  EXPECT_EQ(ClearSlot(1, 2, ""), nullptr);

  const auto label = [](bool addTrack, std::u16string given) {
    return AddGraphic(1, 0, 0, Card(), EditMode::Overwrite, nullptr, addTrack, 0, given, -1)
        ->Label();
  };
  EXPECT_EQ(label(false, u""), u"Add Graphic");
  EXPECT_EQ(label(true, u""), u"Add Track and Graphic");
  EXPECT_EQ(label(true, u"Drop"), u"Drop");
  EXPECT_EQ(SetGraphicParameter(1, 2, "title", Text(u"x"))->Label(), u"Edit Graphic");
  EXPECT_EQ(ResetGraphicParameter(1, 2, "title")->Label(), u"Reset Graphic Parameter");
  EXPECT_EQ(FillSlot(1, 2, "slot", {3})->Label(), u"Fill Slot");
  EXPECT_EQ(ClearSlot(1, 2, "slot")->Label(), u"Clear Slot");
}

}  // namespace
}  // namespace rhv::project::commands
