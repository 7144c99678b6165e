#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/clips/testing/clip_builders.h"
#include "project/clips/testing/transition_builders.h"
#include "project/model/project.h"
#include "project/testing/document_checks.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using testing::FrameClip;
using testing::Frames;

Effect ReferenceEffect(std::uint64_t id, std::u16string name, std::uint64_t reference,
                       std::uint64_t scope) {
  EffectParam param;
  param.name = std::move(name);
  param.kind = EffectParamKind::Reference;
  param.reference = reference;
  param.referenceScope = scope;
  Effect effect;
  effect.id = id;
  effect.type = EffectType{125};
  effect.params.push_back(std::move(param));
  return effect;
}

// The project to import: a main sequence with three video tracks and one audio track, and a
// second sequence with a transcript track that the main one nests and hears.
struct ImportedDocument {
  Project project;
  std::uint64_t shared = 0;  // a file the target already has, spelt another way
  std::uint64_t own = 0;     // a file only this project has
  std::uint64_t main = 0;
  std::uint64_t second = 0;
  std::uint64_t secondTranscript = 0;
  std::uint64_t picture = 0;  // clip of the shared file, linked to `sound`
  std::uint64_t sound = 0;
  std::uint64_t nested = 0;
  std::uint64_t nestedSound = 0;  // the nested clip's audio, sourced from the sequence

  ImportedDocument() {
    project.SetName(u"Shoot");
    shared = testing::AddMediaAt(project, u"/footage/x/../a.mov");
    own = testing::AddMediaAt(project, u"/footage/b.mov");
    second = testing::AddPlainSequence(project, u"Inner");
    Sequence& inner = *project.MutableSequence(second);
    secondTranscript = project.NextId();
    inner.AddTranscriptTrack(secondTranscript, u"Words");
    inner.MutableTracksOfKind(TrackKind::Video)[0].InsertClip(
        FrameClip(project.NextId(), ClipKind::Video, 0, 50, own));

    main = testing::AddPlainSequence(project, u"Main");
    Sequence& sequence = *project.MutableSequence(main);
    sequence.Detach().settings.channelCount = 12;
    sequence.AddVideoTrack(project.NextId(), u"V2");
    sequence.AddVideoTrack(project.NextId(), u"V3");
    sequence.MutableTracksOfKind(TrackKind::Video)[2].Detach().name = u"Top";
    Track& v1 = sequence.MutableTracksOfKind(TrackKind::Video)[0];
    Track& v2 = sequence.MutableTracksOfKind(TrackKind::Video)[1];
    Track& a1 = sequence.MutableTracksOfKind(TrackKind::Audio)[0];
    const std::uint64_t link = project.NextId();

    Clip clip = FrameClip(project.NextId(), ClipKind::Video, 0, 25, shared);
    clip.linkGroupId = link;
    clip.effects.push_back(
        ReferenceEffect(project.NextId(), u"Source Track", secondTranscript, second));
    clip.effects.push_back(ReferenceEffect(project.NextId(), u"Font Media", own, 0));
    clip.effects.push_back(ReferenceEffect(project.NextId(), u"Source Track", 999999, main));
    picture = clip.id;
    v1.InsertClip(clip);
    const std::uint64_t middle = project.NextId();
    v1.InsertClip(FrameClip(middle, ClipKind::Video, 25, 25, own));
    // Clips whose sources the document does not carry.
    const std::uint64_t orphan = project.NextId();
    v1.InsertClip(FrameClip(orphan, ClipKind::Video, 50, 25, 999998));
    v2.InsertClip(FrameClip(project.NextId(), ClipKind::Nested, 100, 25, 999997));
    v2.InsertClip(FrameClip(project.NextId(), ClipKind::Graphic, 200, 25));
    nested = project.NextId();
    Clip nestedClip = FrameClip(nested, ClipKind::Nested, 0, 25, second);
    nestedClip.nestedAudioOnTrack = true;
    v2.InsertClip(nestedClip);

    clip = FrameClip(project.NextId(), ClipKind::Audio, 0, 25, own);
    clip.linkGroupId = link;
    sound = clip.id;
    a1.InsertClip(clip);
    nestedSound = project.NextId();
    a1.InsertClip(FrameClip(nestedSound, ClipKind::Audio, 25, 25, second));

    // Stored out of order, and one of them sits on the clip that will not come along.
    TransitionList& transitions = v1.DetachTransitions();
    Transition late =
        testing::AtCut(Frames(50), 0, Frames(4), TransitionAlignment::Centered, project.NextId());
    late.outgoingClipId = middle;
    late.incomingClipId = orphan;
    Transition early =
        testing::AtCut(Frames(25), 0, Frames(4), TransitionAlignment::Centered, project.NextId());
    early.outgoingClipId = picture;
    early.incomingClipId = middle;
    early.soundMediaId = own;
    transitions = {late, early};
  }
};

struct TargetDocument : testing::SmallProject {
  TargetDocument() {
    // The target already holds the shared file, and ids that collide with the imported ones.
    project.MutableMedia(mediaId)->path = u"/footage/a.mov";
    project.MutableSequence(sequenceId)->Detach().settings.name = u"Existing";
    for (int i = 0; i < 40; ++i)
      project.NextId();
  }
};

const Sequence& SequenceNamed(const Project& project, std::u16string_view name) {
  for (const Sequence& sequence : project.sequences()) {
    if (sequence->settings.name == name) return sequence;
  }
  ADD_FAILURE() << "no sequence of that name";
  return project.sequences().front();
}

TEST(ProjectImport, MapsEveryIdToTheCopiesAndDropsWhatLostItsSource) {
  const ImportedDocument imported;
  TargetDocument target;
  const std::size_t mediaBefore = target.project.media().size();
  std::string error;
  ASSERT_TRUE(target.project.ImportProject(imported.project, u"", &error)) << error;
  testing::ExpectConsistent(target.project);

  // One bin named after the project holds the new file and both sequences.
  const Bin& bin = target.project.bins().back();
  EXPECT_EQ(bin.name, u"Shoot");
  EXPECT_EQ(bin.parentId, target.project.bins().front().id);
  EXPECT_EQ(bin.mediaIds.size(), 1u);
  EXPECT_EQ(bin.sequenceIds.size(), 2u);
  ASSERT_EQ(target.project.media().size(), mediaBefore + 1);
  const std::uint64_t own = target.project.FindMediaByPath(u"/footage/b.mov")->id;

  const Sequence& inner = SequenceNamed(target.project, u"Inner");
  const Sequence& main = SequenceNamed(target.project, u"Main");
  EXPECT_EQ(main->settings.channelCount, 8);
  ASSERT_EQ(main->videoTracks.size(), 3u);
  EXPECT_EQ(main->videoTracks[2]->name, u"Top");
  ASSERT_EQ(inner->transcriptTracks.size(), 1u);
  EXPECT_EQ(inner->transcriptTracks[0]->name, u"Words");

  // Picture track: the two clips of known files; the orphan is gone.
  const Track& v1 = main->videoTracks[0];
  ASSERT_EQ(v1->clips->size(), 2u);
  const Clip& picture = *(*v1->clips)[0];
  EXPECT_EQ(picture.sourceId, target.mediaId);  // the file the target already had
  EXPECT_NE(picture.id, imported.picture);
  ASSERT_EQ(picture.effects.size(), 3u);
  // A reference into another imported sequence names that sequence's copy of the track.
  EXPECT_EQ(picture.effects[0].params[0].reference, inner->transcriptTracks[0]->id);
  EXPECT_EQ(picture.effects[0].params[0].referenceScope, inner->id);
  EXPECT_EQ(picture.effects[1].params[0].reference, own);
  // A track that no imported sequence has is no reference at all.
  EXPECT_EQ(picture.effects[2].params[0].reference, 0u);
  EXPECT_EQ(picture.effects[2].params[0].referenceScope, 0u);

  // The link survives between the copies and names nothing of the target.
  const Track& a1 = main->audioTracks[0];
  ASSERT_EQ(a1->clips->size(), 2u);
  const Clip& sound = *(*a1->clips)[0];
  EXPECT_NE(picture.linkGroupId, 0u);
  EXPECT_EQ(sound.linkGroupId, picture.linkGroupId);
  EXPECT_EQ(target.project.FindSequence(picture.linkGroupId), nullptr);
  // The nested clip and its sound both play the copy of the inner sequence.
  EXPECT_EQ((*a1->clips)[1]->sourceId, inner->id);
  const Track& v2 = main->videoTracks[1];
  ASSERT_EQ(v2->clips->size(), 1u);
  EXPECT_EQ((*v2->clips)[0]->sourceId, inner->id);
  EXPECT_TRUE((*v2->clips)[0]->nestedAudioOnTrack);

  // Only the transition whose clips both came along, on the copies, with its sound's file.
  ASSERT_EQ(v1->transitions->size(), 1u);
  const Transition& transition = v1->transitions->front();
  EXPECT_EQ(transition.outgoingClipId, picture.id);
  EXPECT_EQ(transition.incomingClipId, (*v1->clips)[1]->id);
  EXPECT_EQ(transition.soundMediaId, own);

  // Importing again shares the files but adds a second bin and second sequences.
  ASSERT_TRUE(target.project.ImportProject(imported.project, u"Again", &error)) << error;
  EXPECT_EQ(target.project.bins().back().name, u"Again");
  EXPECT_EQ(target.project.media().size(), mediaBefore + 1);
  EXPECT_EQ(target.project.sequences().size(), 5u);
  testing::ExpectConsistent(target.project);
}

TEST(ProjectImport, TransitionsComeOutInStartOrder) {
  Project imported;
  const std::uint64_t media = testing::AddMediaAt(imported, u"/f.mov");
  const std::uint64_t sequence = testing::AddPlainSequence(imported, u"S");
  Track& track = imported.MutableSequence(sequence)->MutableTracksOfKind(TrackKind::Video)[0];
  std::vector<std::uint64_t> clips;
  for (int i = 0; i < 3; ++i) {
    clips.push_back(imported.NextId());
    track.InsertClip(FrameClip(clips.back(), ClipKind::Video, 25 * i, 25, media));
  }
  TransitionList& list = track.DetachTransitions();
  for (int i = 1; i >= 0; --i) {
    Transition transition = testing::AtCut(Frames(25 * (i + 1)), 0, Frames(4),
                                           TransitionAlignment::Centered, imported.NextId());
    transition.outgoingClipId = clips[i];
    transition.incomingClipId = clips[i + 1];
    list.push_back(transition);
  }
  Project target;
  std::string error;
  ASSERT_TRUE(target.ImportProject(imported, u"", &error)) << error;
  const TransitionList& copied = *target.sequences().front()->videoTracks[0]->transitions;
  ASSERT_EQ(copied.size(), 2u);
  EXPECT_LT(copied[0].cutPoint, copied[1].cutPoint);
  EXPECT_EQ(target.bins().back().name, u"Untitled Project");
}

TEST(ProjectImport, AnEmptyProjectIsRefusedBeforeTheTargetChanges) {
  Project empty;
  testing::SmallProject target;
  const Project before = target.project;
  std::string error;
  EXPECT_FALSE(target.project.ImportProject(empty, u"Bin", &error));
  EXPECT_EQ(error, "The imported project has no media or sequences.");
  EXPECT_TRUE(target.project.SharesDataWith(before));

  // Media alone is enough, and lands in the new bin.
  Project mediaOnly;
  mediaOnly.SetName(u"");
  testing::AddMediaAt(mediaOnly, u"/only.mov");
  ASSERT_TRUE(target.project.ImportProject(mediaOnly, u"", &error)) << error;
  EXPECT_EQ(target.project.bins().back().name, u"Import");
  EXPECT_EQ(target.project.bins().back().mediaIds.size(), 1u);
}

}  // namespace
}  // namespace rhv::project
