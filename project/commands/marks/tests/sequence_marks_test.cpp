#include "project/commands/marks/sequence_marks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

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

using Marks = std::tuple<std::int64_t, std::int64_t>;
constexpr std::int64_t kUnset = kUnsetTick;

// At 25 fps: V1 holds a clip over frames 0 to 100, V2 one over 20 to 40, A1 one over 150 to
// 200, so the sequence lasts 200 frames. In frame 10, out frame 60.
struct MarksProject : TimelineProject {
  std::uint64_t v2 = 0;
  std::uint64_t upper = 0;

  MarksProject() {
    v2 = AddTrack(TrackKind::Video);
    upper = Place(v2, ClipKind::Video, 20, 20);
    Place(audioTrackId, ClipKind::Audio, 150, 50);
    project.MutableSequence(sequenceId)->Detach().inPoint = Frames(10);
    project.MutableSequence(sequenceId)->Detach().outPoint = Frames(60);
    project.SetModified(false);
  }
};

const auto kMarks = [](const auto& d) { return Marks{d.Seq()->inPoint, d.Seq()->outPoint}; };
const auto kWorkArea = [](const auto& d) {
  return Marks{d.Seq()->workAreaIn, d.Seq()->workAreaOut};
};

std::unique_ptr<crl::Command<Project>> Mark(const MarksProject& d, SequenceMarkEdit edit,
                                            std::int64_t time = 0) {
  return SetSequenceMark(d.sequenceId, edit, time);
}

const EditCase<MarksProject> kCases[] = {
    {"an in point inside a frame lands on the frame's start",
     [](auto& d) { return Mark(d, SequenceMarkEdit::MarkIn, Frames(1) + 1); },
     Applies{kMarks, Marks{Frames(1), Frames(60)}}},
    {"an in point at the out point clears the out point",
     [](auto& d) { return Mark(d, SequenceMarkEdit::MarkIn, Frames(60)); },
     Applies{kMarks, Marks{Frames(60), kUnset}}},
    {"an out point before the in point clears the in point",
     [](auto& d) { return Mark(d, SequenceMarkEdit::MarkOut, Frames(5)); },
     Applies{kMarks, Marks{kUnset, Frames(5)}}},
    {"a negative in point goes to 0",
     [](auto& d) { return Mark(d, SequenceMarkEdit::MarkIn, -Frames(3)); },
     Applies{kMarks, Marks{0, Frames(60)}}},
    {"marking in with the unset time clears it",
     [](auto& d) { return Mark(d, SequenceMarkEdit::MarkIn, kUnset); },
     Applies{kMarks, Marks{kUnset, Frames(60)}}},
    {"clearing both", [](auto& d) { return Mark(d, SequenceMarkEdit::ClearInAndOut); },
     Applies{kMarks, Marks{kUnset, kUnset}}},
    {"clearing an in point that is not set",
     [](auto& d) {
       d.project.MutableSequence(d.sequenceId)->Detach().inPoint = kUnset;
       d.project.SetModified(false);
       return Mark(d, SequenceMarkEdit::ClearIn);
     },
     ChangesNothing{}},
    {"an edit number that names none", [](auto& d) { return Mark(d, SequenceMarkEdit{9}); },
     ChangesNothing{}},
    {"both points moved",
     [](auto& d) { return SetSequenceInOut(d.sequenceId, Frames(2) + 5, Frames(8) + 5); },
     Applies{kMarks, Marks{Frames(2), Frames(8)}}},
    {"both points at one time",
     [](auto& d) { return SetSequenceInOut(d.sequenceId, Frames(4), Frames(4) + 1); }, Refuses{}},
    {"both points negative",
     [](auto& d) { return SetSequenceInOut(d.sequenceId, -Frames(4), -Frames(1)); }, Refuses{}},
    {"both points where they are",
     [](auto& d) { return SetSequenceInOut(d.sequenceId, Frames(10), Frames(60)); },
     ChangesNothing{}},
    {"the clip of the upper track is marked first",
     [](auto& d) { return MarkClip(d.sequenceId, Frames(25)); },
     Applies{kMarks, Marks{Frames(20), Frames(40)}}},
    {"an untargeted upper track is passed over",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.targeted = false; });
       return MarkClip(d.sequenceId, Frames(25));
     },
     Applies{kMarks, Marks{0, Frames(100)}}},
    {"a locked upper track is passed over",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return MarkClip(d.sequenceId, Frames(25));
     },
     Applies{kMarks, Marks{0, Frames(100)}}},
    {"the gap around the time on the first track that has one",
     [](auto& d) { return MarkClip(d.sequenceId, Frames(120)); },
     Applies{kMarks, Marks{Frames(40), Frames(200)}}},
    {"after the last clip of every track",
     [](auto& d) { return MarkClip(d.sequenceId, Frames(250)); }, Refuses{}},
    {"a work area halfway between frames goes to the later frame",
     [](auto& d) { return SetWorkArea(d.sequenceId, Frames(3) / 2, Frames(10)); },
     Applies{kWorkArea, Marks{Frames(2), Frames(10)}}},
    {"a work area one tick short of halfway goes to the earlier frame",
     [](auto& d) { return SetWorkArea(d.sequenceId, Frames(3) / 2 - 1, Frames(10)); },
     Applies{kWorkArea, Marks{Frames(1), Frames(10)}}},
    {"an out time before the in time gives an empty work area",
     [](auto& d) { return SetWorkArea(d.sequenceId, Frames(10), Frames(2)); },
     Applies{kWorkArea, Marks{Frames(10), Frames(10)}}},
    {"the work area it has", [](auto& d) { return SetWorkArea(d.sequenceId, 0, 0); },
     ChangesNothing{}},
};

TEST(SequenceMarksTest, Cases) {
  CheckEdits(kCases);
}

TEST(SequenceMarksTest, Labels) {
  const std::tuple<std::unique_ptr<crl::Command<Project>>, std::u16string> table[] = {
      {SetSequenceMark(1, SequenceMarkEdit::MarkIn, 0), u"Mark In"},
      {SetSequenceMark(1, SequenceMarkEdit::MarkOut, 0), u"Mark Out"},
      {SetSequenceMark(1, SequenceMarkEdit::ClearIn, 0), u"Clear In"},
      {SetSequenceMark(1, SequenceMarkEdit::ClearOut, 0), u"Clear Out"},
      {SetSequenceMark(1, SequenceMarkEdit::ClearInAndOut, 0), u"Clear In and Out"},
      {SetSequenceMark(1, SequenceMarkEdit{7}, 0), u"Clear In and Out"},
      {SetSequenceInOut(1, 0, 1), u"Move In and Out"},
      {MarkClip(1, 0), u"Mark Clip"},
      {SetWorkArea(1, 0, 1), u"Set Work Area"},
  };
  for (const auto& [command, label] : table) {
    EXPECT_EQ(command->Label(), label);
    EXPECT_FALSE(command->AffectsPlayback());
  }
}

}  // namespace
}  // namespace rhv::project::commands
