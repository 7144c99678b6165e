#include "audio/mix/audio_signature.h"

#include <gtest/gtest.h>

#include <functional>

#include "catalog/effects/make_effect.h"
#include "project/clips/testing/timeline_units.h"

namespace rhv::engine {
namespace {

using project::testing::kFps25;
using project::testing::kSecond;

// An outer sequence with an audio clip, a title, and a nested sequence whose audio clip carries
// a Gain effect.
struct Fixture {
  project::Project project;
  uint64_t outer = 0;
  uint64_t inner = 0;

  Fixture() {
    project::MediaItem item;
    item.duration = 10 * kSecond;
    item.audioStreams = 1;
    const uint64_t media = project.AddMedia(item, 0).id;
    inner =
        project.AddSequence(u"in", kFps25, 1920, 1080, 48000, project::SequenceKind::Timeline, 0)
            .
            operator->()
            ->id;
    outer =
        project.AddSequence(u"out", kFps25, 1920, 1080, 48000, project::SequenceKind::Timeline, 0)
            .
            operator->()
            ->id;
    project::Clip audio;
    audio.id = 100;
    audio.kind = project::ClipKind::Audio;
    audio.sourceId = media;
    audio.timelineDuration = audio.sourceOut = kSecond;
    audio.effects.push_back(project::MakeEffect(project::EffectType{42}, 7));
    AudioTrack(inner).AppendClip(audio);
    audio.id = 101;
    audio.effects.clear();
    AudioTrack(outer).AppendClip(audio);
    project::Clip title;
    title.id = 102;
    title.kind = project::ClipKind::Title;
    title.timelineDuration = kSecond;
    VideoTrack(outer).AppendClip(title);
    project::Clip nest;
    nest.id = 103;
    nest.kind = project::ClipKind::Nested;
    nest.sourceId = inner;
    nest.timelineStart = 2 * kSecond;
    nest.timelineDuration = nest.sourceOut = kSecond;
    VideoTrack(outer).AppendClip(nest);
  }
  project::Track& AudioTrack(uint64_t s) {
    project::Sequence& seq = *project.MutableSequence(s);
    return *seq.MutableTrack(seq->audioTracks.front()->id);
  }
  project::Track& VideoTrack(uint64_t s) {
    project::Sequence& seq = *project.MutableSequence(s);
    return *seq.MutableTrack(seq->videoTracks.front()->id);
  }
  std::pair<uint64_t, uint64_t> Signatures() {
    const project::Sequence& s = *project.FindSequence(outer);
    return {TrackAudioSignature(s), SequenceAudioSignature(project, s)};
  }
};

TEST(AudioSignatureTest, ChangesWithWhatIsHeardOnly) {
  struct Case {
    const char* what;
    std::function<void(Fixture&)> edit;
    bool tracksChange;
    bool contentChanges;
  };
  const std::vector<Case> cases = {
      {"nothing", [](Fixture&) {}, false, false},
      {"mute the audio track", [](Fixture& f) { f.AudioTrack(f.outer).Detach().muted = true; },
       true, true},
      {"move the title",
       [](Fixture& f) { f.VideoTrack(f.outer).MutableClip(102)->timelineStart = 5 * kSecond; },
       false, false},
      {"change the gain of a clip inside the nested sequence",
       [](Fixture& f) {
         project::Effect& gain = f.AudioTrack(f.inner).MutableClip(100)->effects[0];
         gain.FindParam(u"Gain")->value = project::Curve(-6.0);
       },
       false, true},
      {"the clip's own gain envelope is left to the live table",
       [](Fixture& f) {
         f.AudioTrack(f.outer).MutableClip(101)->audio.gainDb = project::Curve(-6.0);
       },
       false, false},
      {"nest the outer sequence in itself",
       [](Fixture& f) {
         project::Clip self;
         self.id = 104;
         self.kind = project::ClipKind::Nested;
         self.sourceId = f.outer;
         self.timelineStart = 4 * kSecond;
         self.timelineDuration = self.sourceOut = kSecond;
         f.VideoTrack(f.outer).AppendClip(self);
       },
       false, true},
  };
  for (const Case& c : cases) {
    Fixture fixture;
    const auto before = fixture.Signatures();
    EXPECT_EQ(fixture.Signatures(), before) << "stable: " << c.what;
    c.edit(fixture);
    const auto after = fixture.Signatures();
    EXPECT_EQ(after.first != before.first, c.tracksChange) << c.what;
    EXPECT_EQ(after.second != before.second, c.contentChanges) << c.what;
  }
}

}  // namespace
}  // namespace rhv::engine
