#include "project/commands/titles/title_commands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "catalog/caption_styles/caption_layout.h"
#include "project/captions/caption_style_resolution.h"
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

// V1 holds the 100-frame video clip; V2 a title "Hello" over frames 10 to 60; A1 an audio clip.
struct TitleProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t title = 0;
  std::uint64_t audio = 0;

  TitleProject() {
    v2 = AddTrack(TrackKind::Video);
    title = Place(v2, ClipKind::Title, 10, 50);
    Modify(title, [](Clip& clip) {
      clip.sourceId = 0;
      clip.title.text = u"Hello";
      clip.name = u"Hello";
    });
    audio = Place(audioTrackId, ClipKind::Audio, 0, 50);
  }

  const Clip& Title() const { return *FindClip(title); }
};

// Every title of the sequence: its video track's place, span and name.
using PlacedTitle = std::tuple<std::size_t, Span, std::u16string>;
std::vector<PlacedTitle> Titles(const TitleProject& d) {
  std::vector<PlacedTitle> titles;
  const std::vector<Track>& tracks = d.Seq().TracksOfKind(TrackKind::Video);
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    for (const ClipHandle& clip : *tracks[i]->clips) {
      if (clip->kind == ClipKind::Title) {
        titles.emplace_back(i, Span{clip->timelineStart, clip->timelineDuration}, clip->name);
      }
    }
  }
  return titles;
}

const PlacedTitle kHello{1, FrameSpan(10, 50), u"Hello"};

TitleText Styled(std::u16string text, double fontSize) {
  TitleText style;
  style.text = std::move(text);
  style.fontSize = fontSize;
  return style;
}

TitleAnimation Animated(std::int64_t begin) {
  TitleAnimation animation;
  animation.enabled = true;
  animation.begin = begin;
  return animation;
}

const auto kTitles = [](const auto& d) { return Titles(d); };
const auto kWords = [](const auto& d) { return std::pair{d.Title().title.text, d.Title().name}; };

const EditCase<TitleProject> kAddCases[] = {
    {"a title of no length before the start lasts 5 seconds from 0, above what it meets",
     [](auto& d) { return AddTitle(d.sequenceId, 0, -3 * kSecond, 0, Styled(u"New", 72), nullptr); },
     Applies{kTitles, std::vector{kHello, PlacedTitle{2, Span{0, 5 * kSecond}, u"New"}}}},
    {"a title inside a frame starts on the frame, on the first free track above the picture",
     [](auto& d) {
       return AddTitle(d.sequenceId, 0, Frames(200) + 5, Frames(10), Styled(u"Late", 72), nullptr);
     },
     Applies{kTitles, std::vector{kHello, PlacedTitle{1, FrameSpan(200, 10), u"Late"}}}},
    {"a preset title on a given track overwrites what lies under it",
     [](auto& d) {
       return AddTitle(d.sequenceId, d.videoTrackId, Frames(50), Frames(20),
                       TitlePreset::LowerThird, u"", nullptr);
     },
     Applies{[](const auto& d) { return std::pair{Titles(d), d.Spans(d.videoTrackId)}; },
             std::pair{std::vector{PlacedTitle{0, FrameSpan(50, 20), u"Title"}, kHello},
                       std::vector{FrameSpan(0, 50), FrameSpan(50, 20), FrameSpan(70, 30)}}}},
    {"a title with empty text keeps its empty text under the name Title",
     [](auto& d) { return AddTitle(d.sequenceId, d.v2, Frames(100), 0, Styled(u"", 72), nullptr); },
     Applies{[](const auto& d) {
               const Clip& added = d.LastClipOf(d.v2);
               return std::pair{added.name, added.title.text};
             },
             std::pair{std::u16string(u"Title"), std::u16string()}}},
    {"a title on an audio track",
     [](auto& d) {
       return AddTitle(d.sequenceId, d.audioTrackId, 0, 0, Styled(u"x", 72), nullptr);
     },
     Refuses{}},
    {"a title on a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return AddTitle(d.sequenceId, d.v2, Frames(100), 0, Styled(u"x", 72), nullptr);
     },
     Refuses{}},
    {"a title on a track the sequence lacks",
     [](auto& d) { return AddTitle(d.sequenceId, 9999, 0, 0, Styled(u"x", 72), nullptr); },
     Refuses{}},
};

TEST(TitleCommandsTest, AddTitle) {
  CheckEdits(kAddCases);
}

TEST(TitleCommandsTest, AddTitleReportsTheNewClip) {
  TitleProject d;
  const auto id = std::make_shared<std::uint64_t>(0);
  ASSERT_TRUE(AddTitle(d.sequenceId, d.v2, Frames(100), 0, Styled(u"x", 72), id)->Apply(d.project));
  const Clip* added = d.FindClip(*id);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->kind, ClipKind::Title);
  EXPECT_EQ(added->motion.positionX.ValueAt(0), 960.0);
}

const EditCase<TitleProject> kEditCases[] = {
    {"new words rename the clip",
     [](auto& d) { return SetTitleText(d.sequenceId, d.title, u"Bye"); },
     Applies{kWords, std::pair{std::u16string(u"Bye"), std::u16string(u"Bye")}}},
    {"no words name the clip Title",
     [](auto& d) { return SetTitleText(d.sequenceId, d.title, u""); },
     Applies{kWords, std::pair{std::u16string(), std::u16string(u"Title")}}},
    {"the words it has", [](auto& d) { return SetTitleText(d.sequenceId, d.title, u"Hello"); },
     ChangesNothing{}},
    {"words for a clip that is no title",
     [](auto& d) { return SetTitleText(d.sequenceId, d.clipId, u"Bye"); }, Refuses{}},
    {"words for a title that is gone",
     [](auto& d) { return SetTitleText(d.sequenceId, 9999, u"Bye"); }, Refuses{}},
    {"words for a title on a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return SetTitleText(d.sequenceId, d.title, u"Bye");
     },
     Refuses{}},
    {"a style keeps the title's words",
     [](auto& d) { return SetTitleStyle(d.sequenceId, d.title, Styled(u"Other", 40)); },
     Applies{[](const auto& d) { return std::tuple{d.Title().title.fontSize, kWords(d)}; },
             std::tuple{40.0, std::pair{std::u16string(u"Hello"), std::u16string(u"Hello")}}}},
    {"a style that differs only in its words",
     [](auto& d) { return SetTitleStyle(d.sequenceId, d.title, Styled(u"Other", 72)); },
     ChangesNothing{}},
    {"an animation",
     [](auto& d) { return SetTitleAnimation(d.sequenceId, d.title, Animated(5), 3); },
     Applies{[](const auto& d) { return d.Title().title.animation == Animated(5); }, true}},
    {"the animation it has",
     [](auto& d) { return SetTitleAnimation(d.sequenceId, d.title, TitleAnimation(), 0); },
     ChangesNothing{}},
    {"words, look and a length inside a frame",
     [](auto& d) {
       return UpdateTitle(d.sequenceId, d.title, Frames(20) + 3, Styled(u"Short", 50));
     },
     Applies{[](const auto& d) {
               return std::tuple{d.SpanOf(d.title), d.SourceOf(d.title), kWords(d),
                                 d.Title().title.fontSize};
             },
             std::tuple{FrameSpan(10, 20), std::pair{std::int64_t{0}, Frames(20)},
                        std::pair{std::u16string(u"Short"), std::u16string(u"Short")}, 50.0}}},
    {"the length, words and look it has",
     [](auto& d) {
       TitleText same = d.Title().title;
       return UpdateTitle(d.sequenceId, d.title, Frames(50), same);
     },
     ChangesNothing{}},
    {"a length below one frame", [](auto& d) { return UpdateTitle(d.sequenceId, d.title, 3, {}); },
     Refuses{}},
    {"a length that runs into the next title",
     [](auto& d) {
       d.Place(d.v2, ClipKind::Title, 70, 10);
       return UpdateTitle(d.sequenceId, d.title, Frames(80), Styled(u"Hello", 72));
     },
     Refuses{}},
};

TEST(TitleCommandsTest, EditTitle) {
  CheckEdits(kEditCases);
  EXPECT_EQ(UpdateTitle(1, 2, 0, {}), nullptr);
  EXPECT_EQ(UpdateTitle(0, 2, Frames(1), {}), nullptr);
  EXPECT_EQ(UpdateTitle(1, 0, Frames(1), {}), nullptr);
}

bool InCaptionStyle(const TitleProject& d) {
  const TitleText& title = d.Title().title;
  return title == MakeCaptionTitleText(ResolveCaptionStyle(d.project, d.Seq()), title.text, 1920,
                                       1080) &&
         d.Title().name == u"Hello";
}

const EditCase<TitleProject> kCaptionStyleCases[] = {
    {"a title is restyled and an audio clip passed over",
     [](auto& d) {
       return ApplyCaptionStyleToTitles(d.sequenceId, {d.title, d.audio});
     },
     Applies{[](const auto& d) { return InCaptionStyle(d); }, true}},
    {"only clips that are gone",
     [](auto& d) { return ApplyCaptionStyleToTitles(d.sequenceId, {9999}); }, Refuses{}},
    {"titles already in the style",
     [](auto& d) {
       EXPECT_TRUE(ApplyCaptionStyleToTitles(d.sequenceId, {d.title})->Apply(d.project));
       d.project.SetModified(false);
       return ApplyCaptionStyleToTitles(d.sequenceId, {d.title});
     },
     ChangesNothing{}},
    {"a title already in the style and a clip that is gone",
     [](auto& d) {
       EXPECT_TRUE(ApplyCaptionStyleToTitles(d.sequenceId, {d.title})->Apply(d.project));
       d.project.SetModified(false);
       return ApplyCaptionStyleToTitles(d.sequenceId, {d.title, 9999});
     },
     Refuses{}},
    {"no clips", [](auto& d) { return ApplyCaptionStyleToTitles(d.sequenceId, {}); },
     ChangesNothing{}},
};

TEST(TitleCommandsTest, ApplyCaptionStyleToTitles) {
  CheckEdits(kCaptionStyleCases);
  EXPECT_EQ(ApplyCaptionStyleToTitles(1, {2})->Label(), u"Apply Caption Style to 1 Title");
  EXPECT_EQ(ApplyCaptionStyleToTitles(1, {2, 3})->Label(), u"Apply Caption Style to 2 Titles");
}

TEST(TitleCommandsTest, TypingFoldsIntoOneStepPerTitleAndPart) {
  WithQuickHistory<TitleProject> d;
  for (const char16_t* text : {u"H", u"He", u"Hey"})
    d.PushApplied(SetTitleText(d.sequenceId, d.title, text));
  EXPECT_EQ(d.HistoryCount(), 1u);
  EXPECT_EQ(d.history.Commands().front()->Label(), u"Edit Title Text");
  d.PushApplied(SetTitleStyle(d.sequenceId, d.title, Styled(u"", 30)));
  EXPECT_EQ(d.HistoryCount(), 2u);
  d.PushApplied(SetTitleAnimation(d.sequenceId, d.title, Animated(1), 1));
  d.PushApplied(SetTitleAnimation(d.sequenceId, d.title, Animated(2), 2));
  EXPECT_EQ(d.HistoryCount(), 4u) << "two fields of the animation are two steps";

  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Title().title.text, u"Hey") << "the style step is undone alone";
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(kWords(d), std::pair(std::u16string(u"Hello"), std::u16string(u"Hello")));
  EXPECT_FALSE(d.Undo());
}

}  // namespace
}  // namespace rhv::project::commands
