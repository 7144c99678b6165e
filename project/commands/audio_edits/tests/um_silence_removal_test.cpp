#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "project/commands/audio_edits/auto_edit.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::kSecond;
using testing::PlacedTransition;
using testing::Refuses;
using testing::Span;
using testing::FrameSpan;
using testing::TimelineProject;

AutoEditRange Cut(double fromSeconds, double toSeconds) {
  return {static_cast<std::int64_t>(fromSeconds * kSecond),
          static_cast<std::int64_t>(toSeconds * kSecond), AutoEditRangeKind::Silence, {}};
}

AutoEditSettings Kinds(bool silence, bool fillers, bool repeats, std::int64_t soften = 0) {
  AutoEditSettings settings;
  settings.removeSilence = silence;
  settings.removeFillers = fillers;
  settings.removeRepeats = repeats;
  settings.softenFrames = soften;
  return settings;
}

// Speech: picture on V1 and sound on A1 linked over 0 to 20 s (the SmallProject clip grown), a
// transcript on T1 linked with them; music alone on A2 over the same 20 s.
struct Speech : TimelineProject {
  std::uint64_t sound = 0;
  std::uint64_t words = 0;
  std::uint64_t a2 = 0;
  std::uint64_t music = 0;
  std::uint64_t t1 = 0;

  Speech() {
    project.MutableSequence(sequenceId)->MutableTrack(videoTrackId)->RemoveClip(clipId);
    clipId = Place(videoTrackId, ClipKind::Video, 0, 500);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 500);
    t1 = AddTrack(TrackKind::Transcript);
    words = Place(t1, ClipKind::Transcript, 0, 500);
    a2 = AddTrack(TrackKind::Audio);
    music = Place(a2, ClipKind::Audio, 0, 500);
    for (const std::uint64_t id : {clipId, sound, words})
      Modify(id, [](Clip& c) { c.linkGroupId = 5; });
    Modify(words, [](Clip& c) {
      c.transcript.words = {{Frames(25), Frames(50), u"before"}, {Frames(400), Frames(420), u"after"}};
    });
  }

  std::vector<std::u16string> WordsOn(std::size_t index) const {
    std::vector<std::u16string> texts;
    for (const TranscriptWord& w : ClipAt(t1, index).transcript.words)
      texts.push_back(w.text);
    return texts;
  }
};

const EditCase<Speech> kRemovalCases[] = {
    {"a linked picture and sound lose 10 to 12 s and close up; the right pieces share a new link",
     [](auto& d) { return UmSilenceRemoval(d.sequenceId, {d.sound}, Kinds(true, false, false), {Cut(10, 12)}); },
     Applies{[](const auto& d) {
               const Clip& rightPicture = d.ClipAt(d.videoTrackId, 1);
               const Clip& rightSound = d.ClipAt(d.audioTrackId, 1);
               const bool newLink = rightPicture.linkGroupId != 0 &&
                                    rightPicture.linkGroupId == rightSound.linkGroupId &&
                                    rightPicture.linkGroupId != d.ClipAt(d.videoTrackId, 0).linkGroupId;
               return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), newLink,
                                 d.WordsOn(1)};
             },
             std::tuple{std::vector<Span>{FrameSpan(0, 250), FrameSpan(250, 200)},
                        std::vector<Span>{FrameSpan(0, 250), FrameSpan(250, 200)}, true,
                        std::vector<std::u16string>{u"after"}}}},
    {"two ranges: later material moves by both, the middle by the first; music stays",
     [](auto& d) {
       return UmSilenceRemoval(d.sequenceId, {d.clipId}, Kinds(true, true, false),
                               {Cut(5, 7), Cut(2, 3), Cut(6, 6.5)});
     },
     Applies{[](const auto& d) { return std::pair{d.Spans(d.audioTrackId), d.Spans(d.a2)}; },
             std::pair{std::vector<Span>{FrameSpan(0, 50), FrameSpan(50, 50),
                                         FrameSpan(100, 325)},
                       std::vector<Span>{FrameSpan(0, 500)}}}},
    {"softened cuts get a dissolve centred on each new picture cut, sound none",
     [](auto& d) {
       return UmSilenceRemoval(d.sequenceId, {d.sound}, Kinds(true, false, false, 2),
                               {Cut(2, 3), Cut(10, 12)});
     },
     Applies{[](const auto& d) {
               std::vector<std::pair<std::int64_t, std::int64_t>> cuts;
               for (const PlacedTransition& t : d.Transitions(d.videoTrackId))
                 cuts.emplace_back(t.cut, t.duration);
               return std::pair{cuts, d.Transitions(d.audioTrackId).size()};
             },
             std::pair{std::vector<std::pair<std::int64_t, std::int64_t>>{
                           {Frames(50), Frames(2)}, {Frames(225), Frames(2)}},
                       std::size_t{0}}}},
    {"a clip whose track was locked after planning",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return UmSilenceRemoval(d.sequenceId, {d.clipId}, Kinds(true, false, false), {Cut(1, 2)});
     },
     Refuses{}},
    {"a clip that vanished",
     [](auto& d) { return UmSilenceRemoval(d.sequenceId, {424242}, Kinds(true, false, false), {Cut(1, 2)}); },
     Refuses{}},
    {"ranges past every clip cut nothing",
     [](auto& d) { return UmSilenceRemoval(d.sequenceId, {d.music}, Kinds(true, false, false), {Cut(30, 31)}); },
     ChangesNothing{}},
};

TEST(UmSilenceRemovalTest, Cases) {
  CheckEdits(kRemovalCases);
}

TEST(UmSilenceRemovalTest, LabelsFollowTheSettings) {
  struct Row {
    AutoEditSettings settings;
    std::u16string label;
  };
  const Row rows[] = {
      {Kinds(true, false, false), u"Remove Silence"},
      {Kinds(false, true, false), u"Remove Filler Words"},
      {Kinds(false, false, true), u"Remove Repeated Words"},
      {Kinds(true, true, false), u"Um/Silence Removal"},
      {Kinds(false, false, false), u"Um/Silence Removal"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(UmSilenceRemoval(1, {2}, row.settings, {Cut(1, 2)})->Label(), row.label);
  EXPECT_EQ(UmSilenceRemoval(1, {}, Kinds(true, false, false), {Cut(1, 2)}), nullptr);
  EXPECT_EQ(UmSilenceRemoval(1, {2}, Kinds(true, false, false), {}), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
