#include "project/commands/clipboard/clip_clipboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard/in_process_clipboard.h"
#include "platform/json/json.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using crl::platform::ClipboardBytes;
using crl::platform::ClipboardFormats;
using crl::platform::InProcessClipboard;
using crl::platform::Json;
using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::FrameClip;
using testing::Frames;
using testing::FrameSpan;
using testing::Span;
using testing::TimelineProject;

// Copied from three tracks in an order that is neither by track nor by time: a linked picture
// with an effect from V2 (row 1), its sound from A1, a transcript clip with words, and a
// second picture from V2 that starts earlier than the first.
ClipboardContents Copied() {
  ClipboardContents contents;
  contents.origin = Frames(40);
  contents.sourceSequenceId = 500;
  Clip picture = FrameClip(601, ClipKind::Video, 60, 50, 700);
  picture.linkGroupId = 650;
  Effect effect;
  effect.id = 602;
  effect.type = EffectType{3};
  picture.effects.push_back(effect);
  Clip sound = FrameClip(603, ClipKind::Audio, 60, 50, 700);
  sound.linkGroupId = 650;
  Clip speech = FrameClip(604, ClipKind::Transcript, 40, 20, 700);
  speech.transcript.words = {{.sourceStart = 0, .sourceEnd = Frames(5), .text = u"hello"}};
  const Clip early = FrameClip(605, ClipKind::Video, 40, 20, 700);
  contents.clips = {{picture, TrackKind::Video, 1, 801},
                    {sound, TrackKind::Audio, 0, 802},
                    {speech, TrackKind::Transcript, 0, 803},
                    {early, TrackKind::Video, 1, 801}};
  return contents;
}

void ExpectSameEntries(const ClipboardContents& read, const ClipboardContents& copied) {
  EXPECT_EQ(read.origin, copied.origin);
  EXPECT_EQ(read.sourceSequenceId, copied.sourceSequenceId);
  ASSERT_EQ(read.clips.size(), copied.clips.size());
  for (std::size_t i = 0; i < read.clips.size(); ++i) {
    SCOPED_TRACE(i);
    const ClipboardEntry& a = read.clips[i];
    const ClipboardEntry& b = copied.clips[i];
    EXPECT_EQ(a.trackKind, b.trackKind);
    EXPECT_EQ(a.trackIndex, b.trackIndex);
    EXPECT_EQ(a.sourceTrackId, b.sourceTrackId);
    EXPECT_EQ(a.clip.id, b.clip.id);
    EXPECT_EQ(a.clip.kind, b.clip.kind);
    EXPECT_EQ(a.clip.timelineStart, b.clip.timelineStart);
    EXPECT_EQ(a.clip.timelineDuration, b.clip.timelineDuration);
    EXPECT_EQ(a.clip.sourceId, b.clip.sourceId);
    EXPECT_EQ(a.clip.linkGroupId, b.clip.linkGroupId);
    EXPECT_EQ(a.clip.effects.size(), b.clip.effects.size());
    EXPECT_EQ(a.clip.transcript, b.clip.transcript);
  }
}

TEST(ClipClipboardTest, CopiedClipsComeBackInCopyOrder) {
  InProcessClipboard clipboard;
  std::u16string error;
  ASSERT_TRUE(CopyClipsToClipboard(clipboard, Copied(), error));
  EXPECT_TRUE(clipboard.Contents()->formats.contains(std::string(kClipClipboardFormat)));
  const std::optional<ClipboardContents> read = ReadClipsFromClipboard(clipboard, error);
  ASSERT_TRUE(read.has_value());
  ExpectSameEntries(*read, Copied());
  EXPECT_TRUE(error.empty());
}

// The fixture's V1, active, holds a clip over frames 0-100; A1, active, is empty.
struct ClipboardProject : TimelineProject {
  ClipboardProject() {
    project.MutableSequence(sequenceId)->Detach().activeTracks = {
        .video = videoTrackId, .transcript = 0, .audio = audioTrackId};
    project.SetModified(false);
  }
};

const EditCase<ClipboardProject> kPastes[] = {
    {"clips read from the clipboard paste with their rows, offsets and link kept",
     [](auto& d) {
       InProcessClipboard clipboard;
       std::u16string error;
       ClipboardContents copied = Copied();
       for (ClipboardEntry& entry : copied.clips)
         entry.clip.sourceId = d.avMediaId;
       copied.clips.erase(copied.clips.begin() + 2);  // no transcript track to paste it on
       EXPECT_TRUE(CopyClipsToClipboard(clipboard, copied, error));
       const std::optional<ClipboardContents> read = ReadClipsFromClipboard(clipboard, error);
       EXPECT_TRUE(read.has_value());
       return PasteClips(d.sequenceId, read.value_or(ClipboardContents{}), Frames(200),
                         EditMode::Overwrite, nullptr);
     },
     Applies{
         [](const auto& d) {
           const Clip& picture = d.ClipAt(d.videoTrackId, 2);
           const Clip& sound = d.ClipAt(d.audioTrackId, 0);
           const bool linked = picture.linkGroupId != 0 && picture.linkGroupId != 650 &&
                               picture.linkGroupId == sound.linkGroupId;
           return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), linked};
         },
         std::tuple{std::vector<Span>{FrameSpan(0, 100), FrameSpan(200, 20), FrameSpan(220, 50)},
                    std::vector<Span>{FrameSpan(220, 50)}, true}}},
};

TEST(ClipClipboardTest, PastesWhatWasRead) {
  CheckEdits(kPastes);
}

TEST(ClipClipboardTest, CopiesThatCannotGoOnTheClipboard) {
  const struct {
    const char* name;
    void (*change)(ClipboardContents&);
    std::u16string sentence;
  } kCases[] = {
      {"nothing copied", [](ClipboardContents& c) { c.clips.clear(); },
       u"There are no clips to copy."},
      {"a clip without its track", [](ClipboardContents& c) { c.clips[1].sourceTrackId = 0; },
       u"A copied clip does not say which track it came from."},
      {"a negative row", [](ClipboardContents& c) { c.clips[1].trackIndex = -1; },
       u"A copied clip does not say which track it came from."},
      {"one track in two rows", [](ClipboardContents& c) { c.clips[3].trackIndex = 2; },
       u"The copied clips place one track in two places."},
      {"one clip twice", [](ClipboardContents& c) { c.clips[3].clip.id = c.clips[0].clip.id; },
       u"The copied clips do not each have an id of their own."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ClipboardContents contents = Copied();
    c.change(contents);
    InProcessClipboard clipboard;
    std::u16string error;
    EXPECT_FALSE(CopyClipsToClipboard(clipboard, contents, error));
    EXPECT_EQ(error, c.sentence);
    EXPECT_TRUE(clipboard.Contents()->formats.empty());
  }
}

// A payload written by this program, changed as a damaged or foreign one might be.
std::string Payload(void (*change)(Json&)) {
  std::u16string error;
  Json root;
  EXPECT_TRUE(Json::Parse(*WriteClipboardPayload(Copied(), error), &root));
  change(root);
  return root.Dump();
}

// Sets a member of the first track entry (`inRecord`: of the track record inside it).
void SetInFirstTrack(Json& root, bool inRecord, std::string key, Json value) {
  Json tracks = Json::MakeArray();
  for (const Json& element : root.Member("tracks").ArrayItems()) {
    Json changed = element;
    if (tracks.Size() == 0) {
      if (inRecord) {
        Json record = element.Member("track");
        record.Set(key, std::move(value));
        changed.Set("track", std::move(record));
      } else {
        changed.Set(key, std::move(value));
      }
    }
    tracks.Append(std::move(changed));
  }
  root.Set("tracks", std::move(tracks));
}

TEST(ClipClipboardTest, PayloadsThatAreNotClips) {
  const std::u16string damaged = u"The clips on the clipboard are damaged and cannot be pasted.";
  const struct {
    const char* name;
    std::string payload;
    std::u16string sentence;
  } kCases[] = {
      {"not JSON", "{\"origin\": ", damaged},
      {"not an object", "[1, 2]", damaged},
      {"an origin that is not a tick", Payload([](Json& r) { r.Set("origin", 1.5); }), damaged},
      {"a source sequence outside the id range",
       Payload([](Json& r) { r.Set("sourceSequenceId", std::int64_t{-3}); }),
       u"A sequence has a negative id, which is not an id."},
      {"tracks that are not a list", Payload([](Json& r) { r.Set("tracks", Json::MakeObject()); }),
       damaged},
      {"no copy order", Payload([](Json& r) { r.Set("order", 4); }), damaged},
      {"a row that is negative", Payload([](Json& r) { SetInFirstTrack(r, false, "index", -1); }),
       damaged},
      {"a track of a kind that holds no clips",
       Payload([](Json& r) { SetInFirstTrack(r, true, "kind", "title"); }), damaged},
      {"a track record the file reader refuses",
       Payload([](Json& r) { SetInFirstTrack(r, true, "clips", 7); }),
       u"Track clips must be an array."},
      {"a clip left out of the copy order", Payload([](Json& r) {
         Json order = Json::MakeArray();
         order.Append(Json(std::uint64_t{601}));
         r.Set("order", std::move(order));
       }),
       damaged},
      {"a copy order naming a clip that is not there", Payload([](Json& r) {
         Json order = r.Member("order");
         order.Append(Json(std::uint64_t{999}));
         r.Set("order", std::move(order));
       }),
       damaged},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::u16string error;
    EXPECT_FALSE(ReadClipboardPayload(c.payload, error).has_value());
    EXPECT_EQ(error, c.sentence);
  }
}

// A clipboard another program holds open.
class BusyClipboard final : public crl::platform::ClipboardBackend {
 public:
  std::uint32_t SequenceNumber() override { return 0; }
  std::unique_ptr<crl::platform::ClipboardReadSession> OpenForReading() override { return nullptr; }
  crl::platform::OpenedClipboardFileProvider OpenFileProvider() override { return {}; }
  bool Publish(ClipboardFormats) override { return false; }
};

TEST(ClipClipboardTest, ClipboardsWithoutClips) {
  std::u16string error;
  InProcessClipboard empty;
  EXPECT_FALSE(ReadClipsFromClipboard(empty, error).has_value());
  EXPECT_EQ(error, u"The clipboard holds no clips to paste.");

  InProcessClipboard foreign;
  ClipboardFormats formats;
  formats.emplace(std::string(kClipClipboardFormat), ClipboardBytes{'n', 'o'});
  foreign.Publish(std::move(formats));
  EXPECT_FALSE(ReadClipsFromClipboard(foreign, error).has_value());
  EXPECT_EQ(error, u"The clips on the clipboard are damaged and cannot be pasted.");

  BusyClipboard busy;
  EXPECT_FALSE(ReadClipsFromClipboard(busy, error).has_value());
  EXPECT_EQ(error, u"Another program is holding the clipboard. Try pasting again.");
  EXPECT_FALSE(CopyClipsToClipboard(busy, Copied(), error));
  EXPECT_EQ(error, u"Another program is holding the clipboard. Try copying again.");
}

}  // namespace
}  // namespace rhv::project::commands
