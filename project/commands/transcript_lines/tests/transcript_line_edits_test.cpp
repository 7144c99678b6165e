#include "project/commands/transcript_lines/transcript_line_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/transcript_lines/transcript_line_ops.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

// A transcript clip on T1 with the lines "one two" (frames 0 to 20) and "three four" (frames 40
// to 60, after a break at 40), and an empty transcript clip later on.
struct LinesProject : TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t transcript = 0;
  std::uint64_t empty = 0;

  LinesProject() {
    t1 = AddTrack(TrackKind::Transcript);
    transcript = Place(t1, ClipKind::Transcript, 0, 100);
    empty = Place(t1, ClipKind::Transcript, 200, 50);
    Modify(transcript, [](Clip& c) {
      c.transcript.words = {{Frames(0), Frames(10), u"one"},
                            {Frames(10), Frames(20), u"two"},
                            {Frames(40), Frames(50), u"three"},
                            {Frames(50), Frames(60), u"four"}};
      c.transcript.breakTicks = {Frames(40)};
    });
  }

  const Transcript& Stored() const { return FindClip(transcript)->transcript; }
  std::vector<std::u16string> Texts() const {
    std::vector<std::u16string> texts;
    for (const TranscriptWord& w : Stored().words)
      texts.push_back(w.text);
    return texts;
  }
  // Each word's text and source span in frames, with the breaks in frames.
  std::pair<std::vector<std::tuple<std::u16string, std::int64_t, std::int64_t>>,
            std::vector<std::int64_t>>
  Layout() const {
    std::pair<std::vector<std::tuple<std::u16string, std::int64_t, std::int64_t>>,
              std::vector<std::int64_t>>
        layout;
    for (const TranscriptWord& w : Stored().words)
      layout.first.emplace_back(w.text, w.sourceStart / testing::kFrame,
                                w.sourceEnd / testing::kFrame);
    for (std::int64_t tick : Stored().breakTicks)
      layout.second.push_back(tick / testing::kFrame);
    return layout;
  }
};

using Words = std::vector<std::u16string>;
using Ticks = std::vector<std::int64_t>;
const auto kTextsAndBreaks = [](const auto& d) {
  return std::tuple{d.Texts(), d.Stored().breakTicks, d.Stored().userEdited};
};
const auto kLayout = [](const auto& d) { return d.Layout(); };
using TranscriptLineEditsLayout = std::pair<std::vector<std::tuple<std::u16string, std::int64_t, std::int64_t>>,
                         std::vector<std::int64_t>>;

const EditCase<LinesProject> kCases[] = {
    {"a line between two lines starts a line and ends the one before",
     [](auto& d) {
       return InsertTranscriptLine(d.sequenceId, d.transcript, Frames(25), Frames(30), u"new one");
     },
     Applies{kTextsAndBreaks,
             std::tuple{Words{u"one", u"two", u"new one", u"three", u"four"},
                        Ticks{Frames(25), Frames(40)}, true}}},
    {"a line shorter than 1/30 s is made that long",
     [](auto& d) {
       return InsertTranscriptLine(d.sequenceId, d.transcript, Frames(70), Frames(70) + 1, u"x");
     },
     Applies{[](const auto& d) {
               const TranscriptWord& w = d.Stored().words.back();
               return std::pair{w.text, w.sourceEnd - w.sourceStart};
             },
             std::pair{std::u16string(u"x"), kMinTranscriptLineLength}}},
    {"a line on a locked track",
     [](auto& d) {
       d.SetTrack(d.t1, [](Track::Data& t) { t.locked = true; });
       return InsertTranscriptLine(d.sequenceId, d.transcript, Frames(70), Frames(80), u"x");
     },
     Refuses{}},
    {"a clip that is no transcript",
     [](auto& d) { return InsertTranscriptLine(d.sequenceId, d.clipId, 0, Frames(5), u"x"); },
     Refuses{}},
    {"merging the second line up takes its break away",
     [](auto& d) { return MergeTranscriptLineUp(d.sequenceId, d.transcript, Frames(45)); },
     Applies{kTextsAndBreaks, std::tuple{Words{u"one", u"two", u"three", u"four"}, Ticks{}, true}}},
    {"merging up before the first break",
     [](auto& d) { return MergeTranscriptLineUp(d.sequenceId, d.transcript, Frames(10)); },
     Refuses{}},
    {"merging up with stored breaks out of order takes the latest one before the time",
     [](auto& d) {
       d.Modify(d.transcript, [](Clip& c) { c.transcript.breakTicks = {Frames(50), Frames(10)}; });
       return MergeTranscriptLineUp(d.sequenceId, d.transcript, Frames(55));
     },
     Applies{[](const auto& d) { return d.Stored().breakTicks; }, Ticks{Frames(10)}}},
    {"splitting a line adds its break in order",
     [](auto& d) { return SplitTranscriptLine(d.sequenceId, d.transcript, Frames(10)); },
     Applies{kTextsAndBreaks, std::tuple{Words{u"one", u"two", u"three", u"four"},
                                         Ticks{Frames(10), Frames(40)}, true}}},
    {"splitting at a break",
     [](auto& d) { return SplitTranscriptLine(d.sequenceId, d.transcript, Frames(40)); },
     ChangesNothing{}},
    {"new text for the line nearest the time",
     [](auto& d) {
       return SetTranscriptLineText(d.sequenceId, d.transcript, Frames(33), u"drei vier fünf");
     },
     Applies{kTextsAndBreaks, std::tuple{Words{u"one", u"two", u"drei", u"vier", u"fünf"},
                                         Ticks{Frames(40)}, true}}},
    {"the line's own text",
     [](auto& d) { return SetTranscriptLineText(d.sequenceId, d.transcript, 0, u"one two"); },
     ChangesNothing{}},
    {"text for a transcript without lines",
     [](auto& d) { return SetTranscriptLineText(d.sequenceId, d.empty, 0, u"hello"); },
     Refuses{}},
    {"retiming the first line within its room",
     [](auto& d) {
       return SetTranscriptLineTimes(d.sequenceId, d.transcript, 0, Frames(2), Frames(30));
     },
     Applies{kLayout, TranscriptLineEditsLayout{{{u"one", 2, 10}, {u"two", 10, 30}, {u"three", 40, 50},
                              {u"four", 50, 60}},
                             {40}}}},
    {"retiming the second line earlier cuts the first back and moves its break",
     [](auto& d) {
       return SetTranscriptLineTimes(d.sequenceId, d.transcript, Frames(45), Frames(15),
                                     Frames(70));
     },
     Applies{kLayout, TranscriptLineEditsLayout{{{u"one", 0, 10}, {u"two", 10, 15}, {u"three", 15, 50},
                              {u"four", 50, 70}},
                             {15}}}},
    {"retiming a transcript without lines",
     [](auto& d) { return SetTranscriptLineTimes(d.sequenceId, d.empty, 0, 0, Frames(5)); },
     Refuses{}},
};

TEST(TranscriptLineEditTest, Cases) {
  CheckEdits(kCases);
}

TEST(TranscriptLineEditTest, ArgumentsThatCannotWorkMakeNoCommand) {
  EXPECT_EQ(InsertTranscriptLine(1, 2, 10, 10, u"x"), nullptr);
  EXPECT_EQ(InsertTranscriptLine(1, 0, 0, 10, u"x"), nullptr);
  EXPECT_EQ(SetTranscriptLineTimes(1, 2, 0, 10, 5), nullptr);
  EXPECT_EQ(SplitTranscriptLine(1, 0, 0), nullptr);
  EXPECT_EQ(MergeTranscriptLineUp(1, 0, 0), nullptr);
  EXPECT_EQ(SetTranscriptLineText(1, 0, 0, u""), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
