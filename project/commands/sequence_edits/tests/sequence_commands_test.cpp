#include "project/commands/sequence_edits/sequence_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

SequenceSettings Settings(std::u16string name = u"Cut", crl::Rational rate = {25, 1}) {
  SequenceSettings settings;
  settings.name = std::move(name);
  settings.frameRate = rate;
  return settings;
}

// "Sequence 01" (25 fps, 1920x1080, the clip on V1, the playhead inside frame 10, which at 24 fps
// lies in frame 9) and a second,
// easy sequence "Story" that nests the first.
struct SequencesProject : TimelineProject {
  std::uint64_t story = 0;
  std::uint64_t nested = 0;

  SequencesProject() {
    story = project.AddSequence(u"Story", {25, 1}, 1920, 1080, 48000, SequenceKind::Easy, 0)->id;
    Sequence& outer = *project.MutableSequence(story);
    Clip clip = testing::FrameClip(project.NextId(), ClipKind::Nested, 0, 100, sequenceId);
    nested = clip.id;
    EXPECT_TRUE(outer.MutableTrack(outer->videoTracks.front()->id)->InsertClip(clip));
    project.MutableSequence(sequenceId)->Detach().playhead = Frames(10) + 7;
    project.SetModified(false);
  }
  const Sequence& Other() const { return *project.FindSequence(story); }
};

const EditCase<SequencesProject> kCases[] = {
    {"a new sequence becomes the active one",
     [](auto&) {
       return CreateSequence(Settings(u" Cut ", {60, 2}), SequenceKind::Timeline, 0);
     },
     Applies{[](const auto& d) {
               const Sequence& last = d.project.sequences().back();
               return std::tuple{last->settings.name, last->settings.frameRate.num,
                                 d.project->activeSequenceId == last->id};
             },
             std::tuple{std::u16string(u"Cut"), std::int64_t{30}, true}}},
    {"a new sequence in a folder that is not there",
     [](auto&) { return CreateSequence(Settings(), SequenceKind::Timeline, 9999); }, Refuses{}},
    {"the only sequence nobody nests is deleted, the nesting clip goes",
     [](auto& d) { return DeleteSequence(d.sequenceId, NestedClipPolicy::RemoveNestedClips); },
     Applies{
         [](const auto& d) {
           return std::tuple{d.project.sequences().size(), d.Other().FindClip(d.nested) == nullptr};
         },
         std::tuple{std::size_t{1}, true}}},
    {"a nested sequence kept for its users",
     [](auto& d) { return DeleteSequence(d.sequenceId, NestedClipPolicy::RefuseIfUsed); },
     Refuses{}},
    {"the last sequence",
     [](auto& d) {
       d.project.RemoveProjectItems({}, {d.story}, {});
       d.project.SetModified(false);
       return DeleteSequence(d.sequenceId, NestedClipPolicy::RemoveNestedClips);
     },
     Refuses{}},
    {"a rename trims", [](auto& d) { return RenameSequence(d.story, u"  Final "); },
     Applies{[](const auto& d) { return d.Other()->settings.name; }, std::u16string(u"Final")}},
    {"the present name framed by blanks",
     [](auto& d) { return RenameSequence(d.story, u" Story "); }, ChangesNothing{}},
    {"an easy sequence made ordinary", [](auto& d) { return ConvertEasySequenceToPro(d.story); },
     Applies{[](const auto& d) { return d.Other()->kind; }, SequenceKind::Timeline}},
    {"an ordinary sequence made ordinary",
     [](auto& d) { return ConvertEasySequenceToPro(d.sequenceId); }, Refuses{}},
    {"the same settings written otherwise",
     [](auto& d) {
       SequenceSettings settings = d.Seq()->settings;
       settings.frameRate = {50, 2};
       return SetSequenceSettings(d.sequenceId, settings);
     },
     ChangesNothing{}},
    {"a new rate moves the playhead to its frame's start",
     [](auto& d) {
       SequenceSettings settings = d.Seq()->settings;
       settings.frameRate = {24, 1};
       return SetSequenceSettings(d.sequenceId, settings);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Seq()->settings.frameRate.num, d.Seq()->playhead};
             },
             std::tuple{std::int64_t{24}, std::int64_t{254016000000} / 24 * 9}}},
    {"a new size rescales the clips",
     [](auto& d) {
       d.Modify(d.clipId, [](Clip& c) { c.motion.Reset(1920, 1080); });
       SequenceSettings settings = d.Seq()->settings;
       settings.width = 1280;
       settings.height = 720;
       return SetSequenceSettings(d.sequenceId, settings);
     },
     Applies{[](const auto& d) { return d.FindClip(d.clipId)->motion.positionX.constant; }, 640.0}},
};

TEST(SequenceCommandsTest, Cases) {
  CheckEdits(kCases);
}

TEST(SequenceCommandsTest, SettingsCheck) {
  const std::tuple<const char*, SequenceSettings, bool> table[] = {
      {"blank name", Settings(u"  "), false},
      {"0 fps", Settings(u"S", {0, 1}), false},
      {"241 fps", Settings(u"S", {241, 1}), false},
      {"240 fps", Settings(u"S", {240, 1}), true},
      {"no denominator", Settings(u"S", {25, 0}), false},
      {"width 15",
       [] {
         auto s = Settings();
         s.width = 15;
         return s;
       }(),
       false},
      {"width 16384",
       [] {
         auto s = Settings();
         s.width = 16384;
         s.height = 16;
         return s;
       }(),
       true},
      {"height 16385",
       [] {
         auto s = Settings();
         s.height = 16385;
         return s;
       }(),
       false},
      {"7999 Hz",
       [] {
         auto s = Settings();
         s.sampleRate = 7999;
         return s;
       }(),
       false},
      {"8000 Hz",
       [] {
         auto s = Settings();
         s.sampleRate = 8000;
         return s;
       }(),
       true},
      {"384000 Hz",
       [] {
         auto s = Settings();
         s.sampleRate = 384000;
         return s;
       }(),
       true},
      {"384001 Hz",
       [] {
         auto s = Settings();
         s.sampleRate = 384001;
         return s;
       }(),
       false},
      {"0 channels",
       [] {
         auto s = Settings();
         s.channelCount = 0;
         return s;
       }(),
       false},
      {"8 channels",
       [] {
         auto s = Settings();
         s.channelCount = 8;
         return s;
       }(),
       true},
      {"9 channels",
       [] {
         auto s = Settings();
         s.channelCount = 9;
         return s;
       }(),
       false},
      {"no pixel aspect",
       [] {
         auto s = Settings();
         s.pixelAspect = {0, 1};
         return s;
       }(),
       false},
  };
  for (const auto& [name, settings, valid] : table) {
    SequenceSettings copy = settings;
    EXPECT_EQ(NormalizeSequenceSettings(copy), valid) << name;
    EXPECT_EQ(CreateSequence(settings, SequenceKind::Timeline, 0) != nullptr, valid) << name;
  }
  SequenceSettings halves = Settings(u"S", {60, 2});
  ASSERT_TRUE(NormalizeSequenceSettings(halves));
  EXPECT_EQ(halves.frameRate, (crl::Rational{30, 1}));
}

// Three 1920x1080 stills, the second stored upright and turned by the file.
struct StillsProject : SequencesProject {
  std::vector<std::uint64_t> stills;

  StillsProject() {
    for (int i = 0; i < 3; ++i) {
      MediaItem item;
      item.path = u"/stills/" + std::u16string(1, static_cast<char16_t>(u'a' + i)) + u".png";
      item.videoStreams = 1;
      item.stillImage = true;
      item.width = i == 1 ? 1080 : 1920;
      item.height = i == 1 ? 1920 : 1080;
      item.rotationDegrees = i == 1 ? -270 : 0;
      stills.push_back(project.AddMedia(item, 0).id);
    }
    project.SetModified(false);
  }
};

const auto kImageSequence = [](const auto& d) {
  const Sequence& last = d.project.sequences().back();
  const auto& clips = *last->videoTracks.front()->clips;
  return std::tuple{last->kind, last->settings.width, clips.size(),
                    clips.empty() ? 0 : clips.back()->timelineStart};
};

const EditCase<StillsProject> kStills[] = {
    {"one still per frame, a turned frame matching the others",
     [](auto& d) {
       return CreateImageSequence(d.stills, {12, 1}, u" Flip ", 0);
     },
     Applies{kImageSequence, std::tuple{SequenceKind::ImageSequence, 1920, std::size_t{3},
                                        std::int64_t{254016000000} / 12 * 2}}},
    {"the same frames at the same rate again",
     [](auto& d) {
       EXPECT_TRUE(CreateImageSequence(d.stills, {24, 2}, u"Flip", 0)->Apply(d.project));
       d.project.SetModified(false);
       return CreateImageSequence(d.stills, {12, 1}, u"Flip", 0);
     },
     ChangesNothing{}},
    {"a frame of another size",
     [](auto& d) {
       d.project.MutableMedia(d.stills[2])->width = 1280;
       d.project.SetModified(false);
       return CreateImageSequence(d.stills, {12, 1}, u"Flip", 0);
     },
     Refuses{}},
    {"a frame that is not a still",
     [](auto& d) {
       return CreateImageSequence({d.stills[0], d.mediaId}, {12, 1}, u"Flip", 0);
     },
     Refuses{}},
};

TEST(SequenceCommandsTest, ImageSequences) {
  CheckEdits(kStills);
  EXPECT_EQ(CreateImageSequence({5}, {12, 1}, u"x", 0), nullptr);
  EXPECT_EQ(CreateImageSequence({5, 6}, {1, 2}, u"x", 0), nullptr);
  EXPECT_EQ(CreateImageSequence({5, 6}, {241, 1}, u"x", 0), nullptr);
  EXPECT_EQ(CreateImageSequence({5, 6}, {12, 1}, u"  ", 0), nullptr);
  EXPECT_EQ(CreateImageSequence({5, 6}, {12, 1}, u"x", 0)->Label(), u"Import Image Sequence");
}

// The new sequence's name, and its first picture and sound clips' lengths and link.
const auto kFromMedia = [](const auto& d) {
  const Sequence& last = d.project.sequences().back();
  const auto& video = *last->videoTracks.front()->clips;
  const auto& audio = *last->audioTracks.front()->clips;
  const bool linked = video.size() == 1 && audio.size() == 1 && video[0]->linkGroupId != 0 &&
                      video[0]->linkGroupId == audio[0]->linkGroupId;
  return std::tuple{last->settings.name, video.size(), audio.size(), linked};
};

const EditCase<SequencesProject> kFromMediaCases[] = {
    {"picture and sound placed and linked",
     [](auto& d) { return CreateSequenceFromMedia(d.avMediaId, 0, nullptr); },
     Applies{kFromMedia,
             std::tuple{std::u16string(u"interview"), std::size_t{1}, std::size_t{1}, true}}},
    {"a name a sequence has already gets a number",
     [](auto& d) {
       d.project.AddSequence(u"interview", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0);
       d.project.SetModified(false);
       return CreateSequenceFromMedia(d.avMediaId, 0, nullptr);
     },
     Applies{kFromMedia,
             std::tuple{std::u16string(u"interview 2"), std::size_t{1}, std::size_t{1}, true}}},
    {"sound only",
     [](auto& d) {
       d.project.MutableMedia(d.avMediaId)->videoStreams = 0;
       d.project.SetModified(false);
       return CreateSequenceFromMedia(d.avMediaId, 0, nullptr);
     },
     Refuses{}},
    {"an offline item",
     [](auto& d) {
       d.project.MutableMedia(d.avMediaId)->offline = true;
       d.project.SetModified(false);
       return CreateSequenceFromMedia(d.avMediaId, 0, nullptr);
     },
     Refuses{}},
};

TEST(SequenceCommandsTest, FromMedia) {
  CheckEdits(kFromMediaCases);
  EXPECT_EQ(CreateSequenceFromMedia(0, 0, nullptr), nullptr);
  SequencesProject d;
  auto cell = std::make_shared<std::uint64_t>(0);
  ASSERT_TRUE(CreateSequenceFromMedia(d.avMediaId, 0, cell)->Apply(d.project));
  EXPECT_EQ(*cell, d.project.sequences().back()->id);
  EXPECT_EQ(d.project->activeSequenceId, *cell);
}

// Gives the nested clip in Story the source range, and Sequence 01's clip the length, in frames.
void Shape(SequencesProject& d, std::int64_t in, std::int64_t out, std::int64_t recorded,
           std::int64_t sourceFrames) {
  d.Modify(d.clipId, [sourceFrames](Clip& c) {
    c.sourceOut = Frames(sourceFrames);
    c.UpdateTimelineDuration(testing::kFps25);
  });
  Clip& nested = *d.project.MutableSequence(d.story)->MutableClip(d.nested);
  nested.sourceIn = Frames(in);
  nested.sourceOut = Frames(out);
  nested.nestedSourceDuration = Frames(recorded);
  nested.UpdateTimelineDuration(testing::kFps25);
  d.project.SetModified(false);
}

const auto kNested = [](const auto& d) {
  const Clip& c = *d.Other().FindClip(d.nested);
  return std::tuple{c.sourceOut, c.timelineDuration, c.nestedSourceDuration};
};

const EditCase<SequencesProject> kNestedCases[] = {
    {"a source that got shorter cuts the clip back",
     [](auto& d) {
       Shape(d, 0, 100, 0, 60);
       return SyncNestedClips(d.story, {});
     },
     Applies{kNested, std::tuple{Frames(60), Frames(60), Frames(60)}}},
    {"a clip that showed its whole source grows with it",
     [](auto& d) {
       Shape(d, 0, 100, 100, 150);
       return SyncNestedClips(d.story, {d.nested});
     },
     Applies{kNested, std::tuple{Frames(150), Frames(150), Frames(150)}}},
    {"growing into the next clip",
     [](auto& d) {
       Shape(d, 0, 100, 100, 150);
       Sequence& outer = *d.project.MutableSequence(d.story);
       EXPECT_TRUE(outer.MutableTrack(outer->videoTracks.front()->id)
                       ->InsertClip(testing::FrameClip(d.project.NextId(), ClipKind::Video, 120, 10,
                                                       d.mediaId)));
       d.project.SetModified(false);
       return SyncNestedClips(d.story, {});
     },
     Refuses{}},
    {"a source that ends before the clip's in point",
     [](auto& d) {
       Shape(d, 80, 100, 0, 60);
       return SyncNestedClips(d.story, {});
     },
     Refuses{}},
    {"a stale clip on a locked track",
     [](auto& d) {
       Shape(d, 0, 100, 0, 60);
       Sequence& outer = *d.project.MutableSequence(d.story);
       outer.MutableTrack(outer->videoTracks.front()->id)->Detach().locked = true;
       d.project.SetModified(false);
       return SyncNestedClips(d.story, {});
     },
     ChangesNothing{}},
    {"nothing stale", [](auto& d) { return SyncNestedClips(d.story, {}); }, ChangesNothing{}},
};

TEST(SequenceCommandsTest, NestedClips) {
  CheckEdits(kNestedCases);
  EXPECT_EQ(SyncNestedClips(0, {}), nullptr);
  EXPECT_EQ(SyncNestedClips(1, {2})->Label(), u"Update Nested Clip");
  EXPECT_EQ(SyncNestedClips(1, {})->Label(), u"Update Nested Clips");
}

TEST(SequenceCommandsTest, NamesAndLabels) {
  SequencesProject d;
  EXPECT_EQ(UniqueSequenceName(d.project, u" Story "), u"Story 2");
  d.project.AddSequence(u"Story 2", {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0);
  EXPECT_EQ(UniqueSequenceName(d.project, u"Story"), u"Story 3");
  EXPECT_EQ(UniqueSequenceName(d.project, u" "), u"Sequence");
  EXPECT_EQ(CreateSequence(Settings(), SequenceKind::Easy, 0)->Label(), u"New Easy Sequence");
  EXPECT_EQ(CreateSequence(Settings(), SequenceKind::TranscriptCut, 0)->Label(), u"New Sequence");
  EXPECT_EQ(RenameSequence(1, u" "), nullptr);
  EXPECT_EQ(DeleteSequence(0, NestedClipPolicy::RefuseIfUsed), nullptr);
  EXPECT_EQ(ConvertEasySequenceToPro(0), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
