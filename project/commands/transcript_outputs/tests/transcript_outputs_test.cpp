#include "project/commands/transcript_outputs/transcript_outputs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::kSecond;
using testing::Refuses;
using testing::TimelineProject;

// A transcript clip at 10 s on T1, of 100 frames of its source from the start, with the lines
// "hello world" (source frames 0 to 20) and "second line" (from the break at source frame 50).
struct TitlesProject : TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t transcript = 0;

  TitlesProject() {
    t1 = AddTrack(TrackKind::Transcript);
    transcript = Place(t1, ClipKind::Transcript, 250, 100);
    Modify(transcript, [](Clip& c) {
      c.transcript.words = {{Frames(0), Frames(10), u"hello"},
                            {Frames(10), Frames(20), u"world"},
                            {Frames(50), Frames(60), u"second"},
                            {Frames(60), Frames(70), u"line"}};
      c.transcript.breakTicks = {Frames(50)};
    });
  }

  // Every clip of the track: its kind, name and first frame.
  std::vector<std::tuple<ClipKind, std::u16string, std::int64_t>> Titles(
      std::uint64_t trackId) const {
    std::vector<std::tuple<ClipKind, std::u16string, std::int64_t>> titles;
    const Track* track = Seq().FindTrack(trackId);
    if (track == nullptr) return titles;
    for (const ClipHandle& clip : *(*track)->clips)
      titles.emplace_back(clip->kind, clip->name, clip->timelineStart / testing::kFrame);
    return titles;
  }
  std::uint64_t SecondVideoTrack() const { return TrackAt(TrackKind::Video, 1); }
};

using Titles = std::vector<std::tuple<ClipKind, std::u16string, std::int64_t>>;

TitleText Template() {
  TitleText look;
  look.fontFamily = u"Template Sans";
  return look;
}

const EditCase<TitlesProject> kCases[] = {
    {"no destination makes a new video track with a title per line",
     [](auto& d) { return MakeTitlesFromTranscript(d.sequenceId, d.transcript, 0, Template()); },
     Applies{[](const auto& d) {
               return std::pair{d.NameAt(TrackKind::Video, 1), d.Titles(d.SecondVideoTrack())};
             },
             std::pair{std::u16string(u"V2"), Titles{{ClipKind::Title, u"hello world", 250},
                                                     {ClipKind::Title, u"second line", 300}}}},
     [](const auto& d) {
       const Clip& first = d.ClipAt(d.SecondVideoTrack(), 0);
       EXPECT_EQ(first.title.fontFamily, u"Template Sans");
       EXPECT_EQ(first.title.text, u"hello world");
       EXPECT_EQ(first.linkGroupId, 0u);
       EXPECT_EQ(first.sourceOut, first.timelineDuration);
     }},
    {"titles under the lines give way",
     [](auto& d) {
       const std::uint64_t v2 = d.AddTrack(TrackKind::Video);
       d.Place(v2, ClipKind::Title, 240, 20);
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, v2, Template());
     },
     Applies{[](const auto& d) { return d.Titles(d.SecondVideoTrack()); },
             Titles{{ClipKind::Title, u"", 240},
                    {ClipKind::Title, u"hello world", 250},
                    {ClipKind::Title, u"second line", 300}}}},
    {"a title cut in pieces by the lines gives each piece its own effects",
     [](auto& d) {
       const std::uint64_t v2 = d.AddTrack(TrackKind::Video);
       const std::uint64_t wide = d.Place(v2, ClipKind::Title, 240, 160);
       const std::uint64_t effectId = d.project.NextId();
       d.Modify(wide, [effectId](Clip& c) { c.effects = {testing::BareEffect(1, effectId)}; });
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, v2, Template());
     },
     Applies{[](const auto& d) {
               std::set<std::uint64_t> effectIds;
               std::size_t effects = 0;
               for (const ClipHandle& clip : *d.TrackById(d.SecondVideoTrack())->clips) {
                 for (const Effect& effect : clip->effects) {
                   effectIds.insert(effect.id);
                   ++effects;
                 }
               }
               return std::pair{effects, effectIds.size()};
             },
             std::pair{std::size_t{3}, std::size_t{3}}}},
    {"a video clip under a line",
     [](auto& d) {
       d.Place(d.videoTrackId, ClipKind::Video, 255, 10);
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, d.videoTrackId, Template());
     },
     Refuses{}},
    {"a locked destination",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, d.videoTrackId, Template());
     },
     Refuses{}},
    {"a destination that is no video track",
     [](auto& d) {
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, d.audioTrackId, Template());
     },
     Refuses{}},
    {"a clip that is no transcript",
     [](auto& d) { return MakeTitlesFromTranscript(d.sequenceId, d.clipId, 0, Template()); },
     Refuses{}},
    {"a transcript without words",
     [](auto& d) {
       d.Modify(d.transcript, [](Clip& c) { c.transcript = {}; });
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, 0, Template());
     },
     Refuses{}},
    {"captions of the same transcript are switched off, keeping their source",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().captions = {true, d.t1, 0};
       d.project.SetModified(false);
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, 0, Template());
     },
     Applies{[](const auto& d) {
               return std::pair{d.Seq()->captions.enabled, d.Seq()->captions.sourceTrack == d.t1};
             },
             std::pair{false, true}}},
    {"a cue's own look: a caption preset, or bold and alignment on the template",
     [](auto& d) {
       d.Modify(d.transcript, [](Clip& c) {
         TranscriptCueStyleOverride preset;
         preset.sourceStart = 0;
         preset.preset = 4;
         TranscriptCueStyleOverride bold;
         bold.sourceStart = Frames(50);
         bold.hasBold = true;
         bold.bold = true;
         bold.align = 3;
         c.transcript.cueStyleOverrides = {preset, bold};
       });
       return MakeTitlesFromTranscript(d.sequenceId, d.transcript, 0, Template());
     },
     Applies{[](const auto& d) {
               const Clip& first = d.ClipAt(d.SecondVideoTrack(), 0);
               const Clip& second = d.ClipAt(d.SecondVideoTrack(), 1);
               return std::tuple{first.title.fontFamily == u"Template Sans", second.title.bold,
                                 second.title.align, second.title.fontFamily};
             },
             std::tuple{false, true, TextAlign::Right, std::u16string(u"Template Sans")}}},
};

TEST(MakeTitlesFromTranscriptTest, Cases) {
  CheckEdits(kCases);
}

TEST(MakeTitlesFromTranscriptTest, ARangeKeepsToItsWindowAndItsEnabledFlag) {
  TitlesProject d;
  Sequence& sequence = *d.project.MutableSequence(d.sequenceId);
  sequence.Detach().captions = {true, d.t1, 0};
  ASSERT_TRUE(MakeTitlesFromTranscriptRange(d.project, sequence, d.transcript, 0, Template(),
                                            Frames(290), Frames(400), false));
  const Titles titles = d.Titles(d.SecondVideoTrack());
  ASSERT_EQ(titles, (Titles{{ClipKind::Title, u"second line", 300}}));
  EXPECT_FALSE(d.ClipAt(d.SecondVideoTrack(), 0).enabled);
  EXPECT_TRUE(d.Seq()->captions.enabled) << "disabled titles do not stand in for captions";

  const Sequence untouched = d.Seq();
  EXPECT_FALSE(MakeTitlesFromTranscriptRange(d.project, sequence, d.transcript, 0, Template(),
                                             Frames(900), Frames(950), true));
  EXPECT_TRUE(untouched.SharesDataWith(d.Seq())) << "a window without lines changes nothing";
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(WriteTranscriptFileTest, WritesTheLinesInSequenceTime) {
  TitlesProject d;
  crl::platform::testing::TempFolder folder;
  ASSERT_FALSE(folder.path().empty());
  const auto progress = std::make_shared<std::atomic<std::int64_t>>(-5);
  std::uint64_t total = 0;
  std::string error;
  ASSERT_TRUE(WriteTranscriptFile(*d.FindClip(d.transcript), folder / "words.srt", &error,
                                  std::nullopt, nullptr, progress, &total))
      << error;
  EXPECT_EQ(total, 2u);
  EXPECT_EQ(progress->load(), 2);
  const std::string text = ReadAll(folder / "words.srt");
  EXPECT_EQ(text.rfind("1\r\n00:00:10,000 --> ", 0), 0u) << text;
  EXPECT_NE(text.find("hello world\r\n"), std::string::npos);
  EXPECT_NE(text.find("2\r\n00:00:12,000 --> "), std::string::npos) << text;
}

TEST(WriteTranscriptFileTest, RefusesWithoutWritingAnything) {
  struct Case {
    const char* name;
    bool transcriptClip;
    bool cancelled;
    std::string sentence;
  };
  const Case cases[] = {
      {"a clip that is no transcript", false, false, "The clip is not a transcript."},
      {"a cancelled export", true, true, "Transcript export canceled."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TitlesProject d;
    crl::platform::testing::TempFolder folder;
    const auto cancel = std::make_shared<std::atomic<bool>>(c.cancelled);
    std::string error;
    const Clip& clip = *d.FindClip(c.transcriptClip ? d.transcript : d.clipId);
    EXPECT_FALSE(WriteTranscriptFile(clip, folder / "out.srt", &error, std::nullopt, cancel,
                                     nullptr, nullptr));
    EXPECT_EQ(error, c.sentence);
    EXPECT_TRUE(folder.Names().empty());
  }
}

}  // namespace
}  // namespace rhv::project::commands
