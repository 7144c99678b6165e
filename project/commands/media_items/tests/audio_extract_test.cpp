#include "project/commands/media_items/audio_extract.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

// A sound clip of the interview's second stream, source frames 200 to 300, whose sound went out
// for editing with 10 frames of handle before it.
struct ExtractProject : TimelineProject {
  std::uint64_t clip = 0;

  ExtractProject() {
    clip = Place(audioTrackId, ClipKind::Audio, 100, 100, 0, 200);
    Modify(clip, [](Clip& c) { c.streamIndex = 1; });
  }

  AudioExtractApply Request() const {
    AudioExtractApply request;
    request.sequenceId = sequenceId;
    request.clipId = clip;
    request.clip = *FindClip(clip);
    request.sourceItem = *project.FindMedia(avMediaId);
    request.extractedItem.path = u"/edits/interview-edit.wav";
    request.extractedItem.audioStreams = 1;
    request.extractedItem.duration = Frames(120);
    MediaAudioEditOrigin& origin = request.extractedItem.audioEdit;
    origin.extracted = true;
    origin.originMediaId = avMediaId;
    origin.originClipId = clip;
    origin.originSourceIn = Frames(200);
    origin.originSourceOut = Frames(300);
    origin.extractStart = Frames(190);
    origin.originStreamIndex = 1;
    request.newSourceIn = Frames(10);
    request.newSourceOut = Frames(110);
    request.audioEdit = true;
    return request;
  }
};

// The path of the file the clip plays, its range and stream.
const auto kSource = [](const auto& d) {
  const Clip& c = *d.FindClip(d.clip);
  return std::tuple{d.project.FindMedia(c.sourceId)->path, c.sourceIn, c.sourceOut, c.streamIndex};
};

const EditCase<ExtractProject> kExtracts[] = {
    {"the clip plays the extracted file over the same stretch",
     [](auto& d) { return ApplyAudioExtract(d.Request()); },
     Applies{kSource,
             std::tuple{std::u16string(u"/edits/interview-edit.wav"), Frames(10), Frames(110), 0}}},
    {"the clip plays another stream now",
     [](auto& d) {
       auto request = d.Request();
       d.Modify(d.clip, [](Clip& c) { c.streamIndex = 0; });
       return ApplyAudioExtract(request);
     },
     Refuses{}},
    {"the source file changed meanwhile",
     [](auto& d) {
       auto request = d.Request();
       d.project.MutableMedia(d.avMediaId)->fileSize = 99;
       d.project.SetModified(false);
       return ApplyAudioExtract(request);
     },
     Refuses{}},
    {"the clip's track is locked",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return ApplyAudioExtract(d.Request());
     },
     Refuses{}},
    {"the extracted file is already in the project",
     [](auto& d) {
       auto request = d.Request();
       request.extractedItem.path = u"/footage/a.mov";
       return ApplyAudioExtract(request);
     },
     Refuses{}},
};

TEST(AudioExtractTest, Apply) {
  CheckEdits(kExtracts);
}

TEST(AudioExtractTest, RequestsThatDoNotHangTogetherGiveNoCommand) {
  const ExtractProject d;
  using Spoil = void (*)(AudioExtractApply&);
  const std::tuple<const char*, Spoil> table[] = {
      {"no sequence", [](AudioExtractApply& r) { r.sequenceId = 0; }},
      {"another clip's snapshot", [](AudioExtractApply& r) { r.clip.id += 1; }},
      {"not marked extracted",
       [](AudioExtractApply& r) { r.extractedItem.audioEdit.extracted = false; }},
      {"no path", [](AudioExtractApply& r) { r.extractedItem.path.clear(); }},
      {"from another item",
       [](AudioExtractApply& r) { r.extractedItem.audioEdit.originMediaId += 1; }},
      {"another stream",
       [](AudioExtractApply& r) { r.extractedItem.audioEdit.originStreamIndex = 0; }},
      {"a start after the range",
       [](AudioExtractApply& r) { r.extractedItem.audioEdit.extractStart = Frames(201); }},
      {"a negative start",
       [](AudioExtractApply& r) { r.extractedItem.audioEdit.extractStart = -1; }},
      {"a shifted new range", [](AudioExtractApply& r) { r.newSourceIn += 1; }},
  };
  EXPECT_EQ(ApplyAudioExtract(d.Request())->Label(), u"Edit Audio");
  for (const auto& [name, spoil] : table) {
    AudioExtractApply request = d.Request();
    spoil(request);
    EXPECT_EQ(ApplyAudioExtract(request), nullptr) << name;
  }
}

const EditCase<ExtractProject> kPrepared[] = {
    {"a document prepared from the project as it is",
     [](auto& d) {
       Project prepared = d.project;
       prepared.SetName(u"Merged");
       return MakeValidatedPreparedProjectEdit(u"Import Project", prepared, d.project);
     },
     Applies{[](const auto& d) { return d.project->name; }, std::u16string(u"Merged")}},
    {"a document prepared before the user edited",
     [](auto& d) {
       const Project base = d.project;
       Project prepared = d.project;
       prepared.SetName(u"Merged");
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.muted = true; });
       return MakeValidatedPreparedProjectEdit(u"Import Project", prepared, base);
     },
     Refuses{}},
};

TEST(AudioExtractTest, PreparedDocuments) {
  CheckEdits(kPrepared);
  const ExtractProject d;
  EXPECT_EQ(MakeValidatedPreparedProjectEdit(u"", d.project, d.project), nullptr);
  Project broken = d.project;
  broken.MutableSequence(d.sequenceId)->MutableTrack(d.audioTrackId)->Detach().id = d.videoTrackId;
  EXPECT_EQ(MakeValidatedPreparedProjectEdit(u"Import Project", broken, d.project), nullptr);
}

}  // namespace
}  // namespace rhv::project::commands
