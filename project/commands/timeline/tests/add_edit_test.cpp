#include "project/commands/timeline/add_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;

constexpr std::int64_t kMidFrame50 = Frames(50) + kFrame / 2;

// Every clip 0-100. V1, targeted: the fixture's clip with one effect, linked to `sound` on A1,
// which is not targeted. V2, not targeted: `v2clip`. A2, locked: `lockedClip`.
struct CutProject : TimelineProject {
  std::uint64_t sound = 0;
  std::uint64_t v2 = 0;
  std::uint64_t a2 = 0;
  std::uint64_t v2clip = 0;
  std::uint64_t lockedClip = 0;

  CutProject() {
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100, avMediaId);
    const std::uint64_t effectId = project.NextId();
    Modify(clipId, [effectId](Clip& clip) {
      clip.linkGroupId = 900;
      Effect effect;
      effect.id = effectId;
      clip.effects.push_back(effect);
    });
    Modify(sound, [](Clip& clip) { clip.linkGroupId = 900; });
    project.AdoptId(900);
    SetTrack(audioTrackId, [](Track::Data& t) { t.targeted = false; });
    v2 = AddTrack(TrackKind::Video);
    v2clip = Place(v2, ClipKind::Video, 0, 100);
    SetTrack(v2, [](Track::Data& t) { t.targeted = false; });
    a2 = AddTrack(TrackKind::Audio);
    lockedClip = Place(a2, ClipKind::Audio, 0, 100);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }

  std::vector<std::uint64_t> Links(std::uint64_t trackId) const {
    std::vector<std::uint64_t> links;
    for (const ClipHandle& clip : *TrackById(trackId)->clips)
      links.push_back(clip->linkGroupId);
    return links;
  }
};

const Spans kWhole{FrameSpan(0, 100)};
const Spans kCut{FrameSpan(0, 50), FrameSpan(50, 50)};

const auto kAddEditAll = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.audioTrackId), d.Spans(d.v2), d.Spans(d.a2)};
};

using Links = std::vector<std::uint64_t>;

const EditCase<CutProject> kAddEditCuts[] = {
    {"the targeted track is cut at the start of the frame that holds the time",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, 0, false, false); },
     Applies{kAddEditAll, std::tuple{kCut, kWhole, kWhole, kWhole}}},
    {"one clip of a linked pair cut alone: its right piece is linked to nothing",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, 0, false, false); },
     Applies{[](const auto& d) { return d.Links(d.videoTrackId); }, Links{900, 0}}},
    {"a linked pair cut together: the right pieces share a new group",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, 0, false, true); },
     Applies{[](const auto& d) {
               const Links video = d.Links(d.videoTrackId);
               const Links audio = d.Links(d.audioTrackId);
               const bool sharedNewGroup = video.size() == 2 && audio.size() == 2 &&
                                           video[1] == audio[1] && video[1] != 0 && video[1] != 900;
               return std::tuple{video[0], audio[0], sharedNewGroup};
             },
             std::tuple{std::uint64_t{900}, std::uint64_t{900}, true}}},
    {"the right piece's effects take fresh ids",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, 0, false, false); },
     Applies{[](const auto& d) {
               const Clip& left = d.ClipAt(d.videoTrackId, 0);
               const Clip& right = d.ClipAt(d.videoTrackId, 1);
               return right.effects.size() == 1 && left.effects[0].id != right.effects[0].id;
             },
             true}},
    {"every track: unlocked untargeted tracks are cut, locked ones never",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, 0, true, false); },
     Applies{kAddEditAll, std::tuple{kCut, kCut, kCut, kWhole}}},
    {"a named track alone",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, d.v2, false, false); },
     Applies{kAddEditAll, std::tuple{kWhole, kWhole, kCut, kWhole}}},
    {"a named clip alone",
     [](auto& d) { return AddEditOnClips(d.sequenceId, kMidFrame50, {d.v2clip}, false); },
     Applies{kAddEditAll, std::tuple{kWhole, kWhole, kCut, kWhole}}},
    {"a named clip and its linked partner",
     [](auto& d) { return AddEditOnClips(d.sequenceId, kMidFrame50, {d.sound}, true); },
     Applies{kAddEditAll, std::tuple{kCut, kCut, kWhole, kWhole}}},
    {"a time on the clips' boundary cuts nothing",
     [](auto& d) { return AddEdit(d.sequenceId, Frames(100), 0, true, true); }, Refuses{}},
    {"a linked partner on a locked track",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return AddEdit(d.sequenceId, kMidFrame50, 0, false, true);
     },
     Refuses{}},
    {"a named clip on a locked track, even beside one that could be cut",
     [](auto& d) {
       return AddEditOnClips(d.sequenceId, kMidFrame50, {d.v2clip, d.lockedClip}, false);
     },
     Refuses{}},
};

TEST(AddEditTest, Cuts) {
  CheckEdits(kAddEditCuts);
}

TEST(AddEditTest, PlansTellWhyNothingIsCut) {
  CutProject d;
  SCOPED_TRACE("a clip that starts at the cut is not a target");
  EXPECT_TRUE(PlanAddEdit(d.Seq(), Frames(100), 0, true, true).targets.empty());
  d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
  const AddEditPlan linked = PlanAddEdit(d.Seq(), kMidFrame50, 0, false, true);
  EXPECT_EQ(linked.cut, Frames(50));
  EXPECT_TRUE(linked.lockedLinkedTarget);
  EXPECT_FALSE(linked.lockedNamedTarget);
  const AddEditPlan named = PlanAddEditOnClips(d.Seq(), kMidFrame50, {d.lockedClip}, false);
  EXPECT_TRUE(named.lockedNamedTarget);
  EXPECT_EQ(AddEditOnClips(d.sequenceId, 0, {}, true), nullptr);
  EXPECT_EQ(AddEdit(d.sequenceId, 0, 0, true, true)->Label(), u"Add Edit");
}

// A transcript clip over frames 0-100 showing source frames 100-200, cut at frame 50: the
// source split is frame 150. Its words, cue breaks (stored out of order) and cue styles straddle
// the split; a word that starts before the split and ends after it stays on the left.
struct TranscriptCutProject : TimelineProject {
  std::uint64_t transcriptTrack = AddTrack(TrackKind::Transcript);
  std::uint64_t speech = Place(transcriptTrack, ClipKind::Transcript, 0, 100, avMediaId, 100);

  TranscriptCutProject() {
    Modify(speech, [](Clip& clip) {
      const auto word = [](std::int64_t start, std::int64_t end, const char16_t* text) {
        TranscriptWord w;
        w.sourceStart = Frames(start);
        w.sourceEnd = Frames(end);
        w.text = text;
        return w;
      };
      clip.transcript.words = {word(110, 120, u"one"), word(140, 160, u"two"),
                               word(150, 155, u"three"), word(190, 195, u"four")};
      clip.transcript.breakTicks = {Frames(170), Frames(120), Frames(150)};
      clip.transcript.cueStyleOverrides = {{.sourceStart = Frames(110), .preset = 1},
                                           {.sourceStart = Frames(160), .preset = 2}};
    });
  }

  struct Side {
    std::vector<std::u16string> words;
    std::vector<std::int64_t> breaks;
    std::vector<std::int64_t> cues;

    friend bool operator==(const Side&, const Side&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Side& side) {
      out << side.words.size() << " words, breaks";
      for (const std::int64_t tick : side.breaks)
        out << " frame " << tick / kFrame;
      out << ", cue styles";
      for (const std::int64_t tick : side.cues)
        out << " frame " << tick / kFrame;
      return out;
    }
  };
  Side SideAt(std::size_t index) const {
    const Clip& clip = ClipAt(transcriptTrack, index);
    Side side;
    for (const TranscriptWord& w : clip.transcript.words)
      side.words.push_back(w.text);
    side.breaks = clip.transcript.breakTicks;
    for (const TranscriptCueStyleOverride& cue : clip.transcript.cueStyleOverrides)
      side.cues.push_back(cue.sourceStart);
    return side;
  }
};

const EditCase<TranscriptCutProject> kTranscriptCuts[] = {
    {"a cut transcript clip divides its transcript at the right piece's source in point",
     [](auto& d) { return AddEdit(d.sequenceId, kMidFrame50, d.transcriptTrack, false, false); },
     Applies{[](const auto& d) {
               return std::pair{d.SideAt(0), d.SideAt(1)};
             },
             std::pair{TranscriptCutProject::Side{{u"one", u"two"}, {Frames(120)}, {Frames(110)}},
                       TranscriptCutProject::Side{
                           {u"three", u"four"}, {Frames(170), Frames(150)}, {Frames(160)}}}}},
};

TEST(AddEditTest, TranscriptClipsKeepTheirWordsOnTheirSide) {
  CheckEdits(kTranscriptCuts);
}

TEST(AddEditTest, OnlyTwoTranscriptPiecesDivideATranscript) {
  Clip left;
  left.kind = ClipKind::Transcript;
  left.transcript.words = {{.sourceStart = 5, .sourceEnd = 6, .text = u"kept"}};
  Clip right = left;
  right.sourceIn = 3;
  right.kind = ClipKind::Video;
  SplitTranscriptBetween(left, right);
  EXPECT_EQ(left.transcript, right.transcript) << "a video piece leaves the words alone";
}

}  // namespace
}  // namespace rhv::project::commands
