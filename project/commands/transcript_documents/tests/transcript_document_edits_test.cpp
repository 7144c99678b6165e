#include "project/commands/transcript_documents/transcript_document_edits.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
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
using testing::kSecond;
using testing::Refuses;
using testing::TimelineProject;
using testing::WithQuickHistory;

TranscriptWord Word(std::int64_t startFrame, std::int64_t endFrame, std::u16string text) {
  return {Frames(startFrame), Frames(endFrame), std::move(text)};
}

Transcript Document(std::vector<TranscriptWord> words, std::u16string locale = u"en") {
  Transcript transcript;
  transcript.locale = std::move(locale);
  transcript.origin = TranscriptOrigin::Whisper;
  transcript.words = std::move(words);
  return transcript;
}

// Transcript track T1 with a transcript clip of "hello world" linked to an audio clip of the
// same stretch on A1 (the sequence speaks its language, captions are off); a second audio clip
// without a transcript later on A1, and a clip on V1.
struct TranscriptProject : TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t transcript = 0;
  std::uint64_t speech = 0;
  std::uint64_t loose = 0;
  // Where an import writes why it failed.
  std::shared_ptr<std::string> error = std::make_shared<std::string>();

  TranscriptProject() {
    t1 = AddTrack(TrackKind::Transcript);
    transcript = Place(t1, ClipKind::Transcript, 0, 100);
    speech = Place(audioTrackId, ClipKind::Audio, 0, 100);
    loose = Place(audioTrackId, ClipKind::Audio, 200, 50);
    const std::uint64_t link = project.NextId();
    Modify(transcript, [&](Clip& c) {
      c.transcript = Document({Word(0, 10, u"hello"), Word(10, 20, u"world")});
      c.linkGroupId = link;
    });
    Modify(speech, [&](Clip& c) { c.linkGroupId = link; });
    project.MutableSequence(sequenceId)->Detach().transcriptLocale = u"en";
    project.SetModified(false);
  }

  const Transcript& Stored(std::uint64_t clipId) const { return FindClip(clipId)->transcript; }
  void Lock(std::uint64_t trackId) {
    SetTrack(trackId, [](Track::Data& t) { t.locked = true; });
  }
  std::vector<std::u16string> WordTexts(std::uint64_t clipId) const {
    std::vector<std::u16string> texts;
    for (const TranscriptWord& w : Stored(clipId).words)
      texts.push_back(w.text);
    return texts;
  }
  // The transcript track names and each one's clip spans, so a new track and its clip show.
  std::vector<std::pair<std::u16string, std::vector<testing::Span>>> TranscriptTracks() const {
    std::vector<std::pair<std::u16string, std::vector<testing::Span>>> tracks;
    for (const Track& t : Seq()->transcriptTracks)
      tracks.emplace_back(t->name, Spans(t->id));
    return tracks;
  }
  std::tuple<bool, std::uint64_t, std::u16string> Captions() const {
    return {Seq()->captions.enabled, Seq()->captions.sourceTrack, Seq()->transcriptLocale};
  }
};

const auto kWordsAndMark = [](const auto& d) {
  return std::pair{d.WordTexts(d.transcript), d.Stored(d.transcript).userEdited};
};
const auto kBreaks = [](const auto& d) { return d.Stored(d.transcript).breakTicks; };

const EditCase<TranscriptProject> kDocumentCases[] = {
    {"a new document is stored and marked as edited by the user",
     [](auto& d) {
       return SetTranscriptDocument(d.sequenceId, d.transcript, Document({Word(0, 5, u"hi")}), u"",
                                    false);
     },
     Applies{kWordsAndMark, std::pair{std::vector<std::u16string>{u"hi"}, true}}},
    {"a document that differs only in the edited mark",
     [](auto& d) {
       Transcript same = d.Stored(d.transcript);
       same.userEdited = true;
       return SetTranscriptDocument(d.sequenceId, d.transcript, same, u"", true);
     },
     ChangesNothing{}},
    {"a document's breaks are stored ascending and once each",
     [](auto& d) {
       Transcript next = d.Stored(d.transcript);
       next.breakTicks = {Frames(10), Frames(3), Frames(10)};
       return SetTranscriptDocument(d.sequenceId, d.transcript, next, u"", true);
     },
     Applies{kBreaks, std::vector<std::int64_t>{Frames(3), Frames(10)}}},
    {"a document on a locked track",
     [](auto& d) {
       d.Lock(d.t1);
       return SetTranscriptDocument(d.sequenceId, d.transcript, Document({}), u"", false);
     },
     Refuses{}},
    {"a document for a clip that is no transcript",
     [](auto& d) {
       return SetTranscriptDocument(d.sequenceId, d.speech, Document({}), u"", false);
     },
     Refuses{}},
    {"new words, their times put in order",
     [](auto& d) {
       return SetTranscriptWords(d.sequenceId, d.transcript,
                                 {Word(0, 10, u"one"), Word(-5, -8, u"two")}, u"");
     },
     Applies{[](const auto& d) {
               const auto& w = d.Stored(d.transcript).words;
               return std::tuple{d.WordTexts(d.transcript), w[1].sourceStart, w[1].sourceEnd,
                                 d.Stored(d.transcript).userEdited};
             },
             std::tuple{std::vector<std::u16string>{u"one", u"two"}, std::int64_t{0},
                        std::int64_t{0}, true}}},
    {"the same words",
     [](auto& d) {
       return SetTranscriptWords(d.sequenceId, d.transcript, d.Stored(d.transcript).words, u"");
     },
     ChangesNothing{}},
    {"breaks given out of order and twice are stored ascending and once each",
     [](auto& d) {
       return SetTranscriptBreaks(d.sequenceId, d.transcript, {Frames(30), Frames(10), Frames(10)},
                                  u"");
     },
     Applies{kBreaks, std::vector<std::int64_t>{Frames(10), Frames(30)}}},
    {"breaks that are the stored ones once sorted",
     [](auto& d) {
       d.Modify(d.transcript, [](Clip& c) { c.transcript.breakTicks = {Frames(2), Frames(4)}; });
       return SetTranscriptBreaks(d.sequenceId, d.transcript, {Frames(4), Frames(2)}, u"");
     },
     ChangesNothing{}},
    {"the sequence's language", [](auto& d) { return SetTranscriptLocale(d.sequenceId, 0, u"fr"); },
     Applies{[](const auto& d) { return std::get<2>(d.Captions()); }, std::u16string(u"fr")}},
    {"the sequence's own language again",
     [](auto& d) { return SetTranscriptLocale(d.sequenceId, 0, u"en"); }, ChangesNothing{}},
    {"one clip's language leaves the edited mark alone",
     [](auto& d) { return SetTranscriptLocale(d.sequenceId, d.transcript, u"de"); },
     Applies{[](const auto& d) {
               return std::pair{d.Stored(d.transcript).locale, d.Stored(d.transcript).userEdited};
             },
             std::pair{std::u16string(u"de"), false}}},
    {"the language of a clip on a locked track",
     [](auto& d) {
       d.Lock(d.t1);
       return SetTranscriptLocale(d.sequenceId, d.transcript, u"de");
     },
     Refuses{}},
};

TEST(TranscriptDocumentTest, Cases) {
  CheckEdits(kDocumentCases);
}

const auto kLinked = [](const auto& d) {
  return std::tuple{d.WordTexts(d.transcript), d.Stored(d.transcript).userEdited, d.Captions()};
};

const EditCase<TranscriptProject> kApplyCases[] = {
    {"the same result on the linked transcript",
     [](auto& d) {
       return ApplyTranscript(d.sequenceId, d.speech, d.Stored(d.transcript), 0, false);
     },
     ChangesNothing{}},
    {"the same result with captions asked for while they are off",
     [](auto& d) {
       return ApplyTranscript(d.sequenceId, d.speech, d.Stored(d.transcript), 0, true);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Seq()->captions.enabled, d.Seq()->captions.sourceTrack == d.t1,
                                 d.FindClip(d.transcript)->enabled};
             },
             std::tuple{true, true, true}}},
    {"the same result over a document the user edited",
     [](auto& d) {
       d.Modify(d.transcript, [](Clip& c) { c.transcript.userEdited = true; });
       return ApplyTranscript(d.sequenceId, d.speech, d.Stored(d.transcript), 0, false);
     },
     Applies{kLinked,
             std::tuple{std::vector<std::u16string>{u"hello", u"world"}, false,
                        std::tuple{false, std::uint64_t{0}, std::u16string(u"en")}}}},
    {"a new result in another language",
     [](auto& d) {
       return ApplyTranscript(d.sequenceId, d.speech, Document({Word(0, 9, u"hola")}, u"es"), 0,
                              false);
     },
     Applies{kLinked, std::tuple{std::vector<std::u16string>{u"hola"}, false,
                                 std::tuple{false, std::uint64_t{0}, std::u16string(u"es")}}}},
    {"a clip without a transcript gets one on a new track, linked to it",
     [](auto& d) {
       return ApplyTranscript(d.sequenceId, d.loose, Document({Word(0, 9, u"late")}), 0, false);
     },
     Applies{[](const auto& d) { return d.TranscriptTracks(); },
             std::vector<std::pair<std::u16string, std::vector<testing::Span>>>{
                 {u"Transcript 1", {testing::FrameSpan(0, 100)}},
                 {u"Transcript 2", {testing::FrameSpan(200, 50)}}}},
     [](const auto& d) {
       const Clip& made = d.LastClipOf(d.Seq()->transcriptTracks.back()->id);
       EXPECT_NE(d.FindClip(d.loose)->linkGroupId, 0u);
       EXPECT_EQ(made.linkGroupId, d.FindClip(d.loose)->linkGroupId);
       EXPECT_EQ(made.transcript.words.size(), 1u);
       EXPECT_FALSE(made.transcript.userEdited);
     }},
    {"a video clip", [](auto& d) { return ApplyTranscript(d.sequenceId, d.clipId, {}, 0, false); },
     Refuses{}},
    {"an audio clip on a locked track",
     [](auto& d) {
       d.Lock(d.audioTrackId);
       return ApplyTranscript(d.sequenceId, d.speech, Document({}), 0, false);
     },
     Refuses{}},
    {"a linked transcript on a locked track",
     [](auto& d) {
       d.Lock(d.t1);
       return ApplyTranscript(d.sequenceId, d.speech, Document({}), 0, false);
     },
     Refuses{}},
};

TEST(ApplyTranscriptTest, Cases) {
  CheckEdits(kApplyCases);
}

const EditCase<TranscriptProject> kAddCases[] = {
    {"a clip shorter than a frame is one frame long",
     [](auto& d) {
       return AddTranscriptClip(d.sequenceId, d.t1, Frames(300) + 7, testing::kFrame / 2);
     },
     Applies{[](const auto& d) { return d.Spans(d.t1); },
             std::vector<testing::Span>{testing::FrameSpan(0, 100), testing::FrameSpan(300, 1)}}},
    {"an unknown track adds a transcript track",
     [](auto& d) { return AddTranscriptClip(d.sequenceId, 999, 0, Frames(10)); },
     Applies{[](const auto& d) { return d.TranscriptTracks(); },
             std::vector<std::pair<std::u16string, std::vector<testing::Span>>>{
                 {u"Transcript 1", {testing::FrameSpan(0, 100)}},
                 {u"Transcript 2", {testing::FrameSpan(0, 10)}}}}},
    {"a span that is taken",
     [](auto& d) { return AddTranscriptClip(d.sequenceId, d.t1, Frames(50), Frames(10)); },
     Refuses{}},
    {"a video track",
     [](auto& d) { return AddTranscriptClip(d.sequenceId, d.videoTrackId, Frames(500), kSecond); },
     Refuses{}},
    {"a locked track",
     [](auto& d) {
       d.Lock(d.t1);
       return AddTranscriptClip(d.sequenceId, d.t1, Frames(500), kSecond);
     },
     Refuses{}},
};

TEST(AddTranscriptClipTest, Cases) {
  CheckEdits(kAddCases);
}

exporting::CaptionTrack Cues(std::vector<exporting::CaptionCue> cues) {
  return {std::move(cues)};
}

// 1.25 s to 2 s and 2.5 s to 4.1 s: on the 25 fps grid the clip runs from 1.24 s to 4.12 s.
exporting::CaptionTrack TwoCues() {
  return Cues({{kSecond * 5 / 4, 2 * kSecond, u"Hello there"},
               {kSecond * 5 / 2, kSecond * 41 / 10, u"General"}});
}

std::unique_ptr<crl::Command<Project>> Import(TranscriptProject& d, std::uint64_t trackId,
                                              exporting::CaptionTrack cues) {
  return ImportTranscriptSrt(d.sequenceId, trackId, "/subtitles/take.one.srt", std::move(cues),
                             d.error);
}

std::function<void(const testing::WithHistory<TranscriptProject>&)> Says(std::string sentence) {
  return [sentence](const auto& d) { EXPECT_EQ(*d.error, sentence); };
}

const EditCase<TranscriptProject> kImportCases[] = {
    {"cues become a clip on the frame grid with a line per cue",
     [](auto& d) { return Import(d, 999, TwoCues()); },
     Applies{[](const auto& d) { return d.TranscriptTracks().size(); }, std::size_t{2}},
     [](const auto& d) {
       const Clip& clip = d.LastClipOf(d.Seq()->transcriptTracks.back()->id);
       EXPECT_EQ(clip.name, u"take.one");
       EXPECT_EQ(clip.timelineStart, Frames(31));
       EXPECT_EQ(clip.timelineDuration, Frames(103) - Frames(31));
       const Transcript& t = clip.transcript;
       EXPECT_EQ(t.origin, TranscriptOrigin::Imported);
       EXPECT_TRUE(t.userEdited);
       ASSERT_EQ(t.words.size(), 3u);
       EXPECT_EQ(t.words[0].text, u"Hello");
       EXPECT_EQ(t.words[0].sourceStart, kSecond / 100);
       EXPECT_EQ(t.words[1].sourceEnd, kSecond * 2 - Frames(31));
       EXPECT_EQ(t.words[2].sourceStart, kSecond * 5 / 2 - Frames(31));
       for (const TranscriptWord& w : t.words)
         EXPECT_TRUE(w.timeInterpolated);
       EXPECT_EQ(t.breakTicks,
                 (std::vector<std::int64_t>{kSecond / 100, kSecond * 5 / 2 - Frames(31),
                                            clip.timelineDuration}));
       EXPECT_EQ(*d.error, "");
     }},
    {"cues before 0 or ending before they start are passed over",
     [](auto& d) {
       return Import(d, d.t1,
                     Cues({{-kSecond, kSecond, u"early"},
                           {Frames(150), Frames(160), u"kept"},
                           {Frames(180), Frames(170), u"inverted"}}));
     },
     Applies{[](const auto& d) { return d.Spans(d.t1); },
             std::vector<testing::Span>{testing::FrameSpan(0, 100), testing::FrameSpan(150, 10)}}},
    {"no cue left with usable times",
     [](auto& d) {
       return Import(d, d.t1, Cues({{-2 * kSecond, -kSecond, u"gone"}}));
     },
     Refuses{}, Says("The SubRip file has no usable cue times.")},
    {"cues that round to no span",
     [](auto& d) {
       return Import(d, d.t1, Cues({{Frames(150), Frames(150), u"empty"}}));
     },
     Refuses{}, Says("The SubRip file has no usable cue times.")},
    {"a span that holds a clip", [](auto& d) { return Import(d, d.t1, TwoCues()); }, Refuses{},
     Says("That time range already has a transcript. Choose another track or a different file.")},
    {"a video track", [](auto& d) { return Import(d, d.videoTrackId, TwoCues()); }, Refuses{},
     Says("Import SRT needs a transcript track.")},
    {"a locked track",
     [](auto& d) {
       d.Lock(d.t1);
       return Import(d, d.t1, TwoCues());
     },
     Refuses{}, Says("Unlock the transcript track first.")},
    {"times past the last frame boundary",
     [](auto& d) {
       return Import(d, 999, Cues({{0, std::numeric_limits<std::int64_t>::max(), u"long"}}));
     },
     Refuses{}, Says("The SubRip cue times exceed the supported timeline range.")},
};

TEST(ImportTranscriptSrtTest, Cases) {
  CheckEdits(kImportCases);
}

TEST(ImportTranscriptSrtTest, NoCuesMakesNoCommand) {
  auto error = std::make_shared<std::string>();
  EXPECT_EQ(ImportTranscriptSrt(1, 2, "a.srt", {}, error), nullptr);
  EXPECT_EQ(*error, "The SubRip file contains no caption cues.");
}

TEST(ImportTranscriptSrtTest, TheMessageOutlivesTheCallersHoldOnIt) {
  TranscriptProject d;
  auto error = std::make_shared<std::string>();
  const std::weak_ptr<std::string> watched = error;
  auto command = ImportTranscriptSrt(d.sequenceId, d.t1, "a.srt", TwoCues(), std::move(error));
  ASSERT_NE(command, nullptr);
  EXPECT_FALSE(command->Apply(d.project));
  const std::shared_ptr<std::string> cell = watched.lock();
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell,
            "That time range already has a transcript. Choose another track or a different "
            "file.");
}

TEST(ImportTranscriptSrtTest, NamesTheClipAfterTheFileStem) {
  const std::pair<const char*, std::u16string> cases[] = {
      {"/a/b/interview.final.srt", u"interview.final"},
      {"plain", u"plain"},
      {"/a/..", u".."},
  };
  for (const auto& [path, name] : cases) {
    SCOPED_TRACE(path);
    TranscriptProject d;
    ASSERT_TRUE(ImportTranscriptSrt(d.sequenceId, 999, path, TwoCues(), nullptr)->Apply(d.project));
    EXPECT_EQ(d.LastClipOf(d.Seq()->transcriptTracks.back()->id).name, name);
  }
}

// Two pushes 100 ms apart: whether they leave one undo step, and the label of the first step.
struct MergeCase {
  const char* name;
  std::function<std::unique_ptr<crl::Command<Project>>(TranscriptProject&, int)> command;
  std::uint64_t steps;
  std::u16string label;
};

TEST(TranscriptMergeTest, BurstsOfOneTargetUndoTogether) {
  const auto words = [](int n) {
    return std::vector<TranscriptWord>{Word(0, 5, n == 0 ? u"first" : u"second")};
  };
  const MergeCase cases[] = {
      {"words of one clip",
       [&](auto& d, int n) {
         return SetTranscriptWords(d.sequenceId, d.transcript, words(n), u"");
       },
       1, u"Edit Transcript"},
      {"words of two clips",
       [&](auto& d, int n) {
         if (n == 0) return SetTranscriptWords(d.sequenceId, d.transcript, words(n), u"");
         d.AddTrack(TrackKind::Transcript);
         const std::uint64_t other =
             d.Place(d.Seq()->transcriptTracks.back()->id, ClipKind::Transcript, 0, 10);
         return SetTranscriptWords(d.sequenceId, other, words(n), u"");
       },
       2, u"Edit Transcript"},
      {"documents that may not merge",
       [&](auto& d, int n) {
         return SetTranscriptDocument(d.sequenceId, d.transcript, Document(words(n)), u"Typing",
                                      false);
       },
       2, u"Typing"},
      {"results with key 0",
       [&](auto& d, int n) {
         return ApplyTranscript(d.sequenceId, d.speech, Document(words(n)), 0, n == 0);
       },
       2, u"Generate Captions"},
      {"results with one key",
       [&](auto& d, int n) {
         return ApplyTranscript(d.sequenceId, d.speech, Document(words(n)), 7, n == 0);
       },
       1, u"Generate Captions"},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    WithQuickHistory<TranscriptProject> d;
    d.PushApplied(c.command(d, 0));
    d.PushApplied(c.command(d, 1));
    ASSERT_EQ(d.HistoryCount(), c.steps);
    EXPECT_EQ(d.history.Commands().front()->Label(), c.label);
    if (c.steps == 1) {
      EXPECT_EQ(d.WordTexts(d.transcript).back(), u"second");
    }
    while (d.Undo()) {
    }
    EXPECT_EQ(d.WordTexts(d.transcript), (std::vector<std::u16string>{u"hello", u"world"}));
  }
}

}  // namespace
}  // namespace rhv::project::commands
