#include "audio/mix/audio_mix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "project/clips/testing/timeline_units.h"
#include "project/model/project.h"

namespace rhv::engine {
namespace {

using project::testing::kFps25;
using project::testing::kSecond;

// A project with a ten-second audio file and sequences built track by track.
struct MixProject {
  project::Project project;
  uint64_t mediaId = 0;

  MixProject() {
    project::MediaItem item;
    item.path = u"/media/tone.wav";
    item.name = u"tone";
    item.duration = 10 * kSecond;
    item.audioStreams = 1;
    item.sampleRate = 48000;
    item.channelCount = 2;
    item.optimizedState = project::OptimizedMediaState{2};
    item.optimizedPath = u"/cache/tone.mov";
    mediaId = project.AddMedia(item, 0).id;
  }

  uint64_t AddSequence() {
    return project.AddSequence(u"S", kFps25, 1920, 1080, 48000, project::SequenceKind::Timeline, 0)
        .
        operator->()
        ->id;
  }
  project::Sequence& Sequence(uint64_t id) { return *project.MutableSequence(id); }
  project::Track& AudioTrack(uint64_t sequence, size_t index) {
    project::Sequence& s = Sequence(sequence);
    while (s->audioTracks.size() <= index)
      s.AddAudioTrack(project.NextId(), u"A");
    return *s.MutableTrack(s->audioTracks[index]->id);
  }
  project::Track& VideoTrack(uint64_t sequence, size_t index) {
    project::Sequence& s = Sequence(sequence);
    while (s->videoTracks.size() <= index)
      s.AddVideoTrack(project.NextId(), u"V");
    return *s.MutableTrack(s->videoTracks[index]->id);
  }
  // An audio clip of the file: `length` seconds from source second `in`, at second `at`.
  project::Clip AudioClip(double at, double length, double in = 0.0) {
    project::Clip clip;
    clip.id = project.NextId();
    clip.kind = project::ClipKind::Audio;
    clip.sourceId = mediaId;
    clip.timelineStart = static_cast<int64_t>(at * kSecond);
    clip.timelineDuration = static_cast<int64_t>(length * kSecond);
    clip.sourceIn = static_cast<int64_t>(in * kSecond);
    clip.sourceOut = clip.sourceIn + clip.timelineDuration;
    return clip;
  }
  project::Clip NestedClip(uint64_t sequence, double at, double length, double in,
                           project::ClipKind kind = project::ClipKind::Nested) {
    project::Clip clip = AudioClip(at, length, in);
    clip.kind = kind;
    clip.sourceId = sequence;
    return clip;
  }
  const project::Sequence& Read(uint64_t id) { return *project.FindSequence(id); }
};

TEST(BuildSequenceMixTest, HeardTracksFollowEnabledMuteAndSolo) {
  struct Case {
    const char* what;
    bool soloFirst, muteSecond, disableFirst;
    std::vector<double> starts;  // of the sources, in seconds
  };
  const std::vector<Case> cases = {
      {"all heard", false, false, false, {0, 1, 2}},
      {"solo silences the other audio track and the video track", true, false, false, {0}},
      {"muted track", false, true, false, {0, 2}},
      {"a disabled track stays silent even soloed", true, false, true, {}},
  };
  for (const Case& c : cases) {
    MixProject p;
    const uint64_t inner = p.AddSequence();
    p.AudioTrack(inner, 0).AppendClip(p.AudioClip(0, 1));
    const uint64_t outer = p.AddSequence();
    project::Track& first = p.AudioTrack(outer, 0);
    first.AppendClip(p.AudioClip(0, 1));
    first.Detach().soloed = c.soloFirst;
    first.Detach().enabled = !c.disableFirst;
    project::Track& second = p.AudioTrack(outer, 1);
    second.AppendClip(p.AudioClip(1, 1));
    second.Detach().muted = c.muteSecond;
    p.VideoTrack(outer, 0).AppendClip(p.NestedClip(inner, 2, 1, 0));
    const AudioMix mix = BuildSequenceMix(p.project, p.Read(outer), false);
    std::vector<double> starts;
    for (const AudioMixSource& s : mix.sources) {
      starts.push_back(static_cast<double>(s.clip.timelineStart) / kSecond);
    }
    EXPECT_EQ(starts, c.starts) << c.what;
    EXPECT_EQ(mix.sampleRate, 48000);
    EXPECT_EQ(mix.channels, 2);
  }
}

TEST(BuildSequenceMixTest, OriginalMediaDropsTheOptimizedCopyAndOfflineMediaIsSilent) {
  MixProject p;
  const uint64_t s = p.AddSequence();
  p.AudioTrack(s, 0).AppendClip(p.AudioClip(0, 1));
  EXPECT_EQ(BuildSequenceMix(p.project, p.Read(s), false).sources[0].mediaItem.optimizedPath,
            u"/cache/tone.mov");
  const AudioMix original = BuildSequenceMix(p.project, p.Read(s), true);
  EXPECT_TRUE(original.sources[0].mediaItem.optimizedPath.empty());
  EXPECT_EQ(original.sources[0].mediaItem.optimizedState, project::OptimizedMediaState{});
  p.project.MutableMedia(p.mediaId)->offline = true;
  EXPECT_TRUE(BuildSequenceMix(p.project, p.Read(s), false).sources.empty());
}

TEST(BuildSequenceMixTest, NestingCyclesAreHeardOnce) {
  MixProject p;
  const uint64_t a = p.AddSequence();
  const uint64_t b = p.AddSequence();
  p.AudioTrack(a, 0).AppendClip(p.AudioClip(0, 1));
  p.VideoTrack(a, 0).AppendClip(p.NestedClip(a, 0, 1, 0));  // itself
  p.VideoTrack(a, 0).AppendClip(p.NestedClip(b, 1, 1, 0));
  p.AudioTrack(b, 0).AppendClip(p.AudioClip(0, 1));
  p.VideoTrack(b, 0).AppendClip(p.NestedClip(a, 0, 1, 0));  // back to a
  const AudioMix mix = BuildSequenceMix(p.project, p.Read(a), false);
  ASSERT_EQ(mix.sources.size(), 2u);
  EXPECT_EQ(mix.sources[1].containerId, p.Read(a)->videoTracks[0]->clips->at(1)->id);
}

TEST(FlattenNestedSequenceAudioTest, PiecesAreTrimmedPlacedAndShapedByTheNestingClip) {
  struct Case {
    const char* what;
    crl::Rational speed;
    bool reverse;
    double gainDb;
    std::vector<double> levels;
    // Of the one piece: start and length (s), source in (s), speed, reverse, gain (dB), levels.
    double start, length, sourceIn;
    crl::Rational pieceSpeed;
    bool pieceReverse;
    double pieceGain;
    std::vector<double> pieceLevels;
  };
  const std::vector<Case> cases = {
      {"seconds 2 to 5", {1, 1}, false, 0, {}, 20, 3, 2, {1, 1}, false, -3, {0.5}},
      {"at 200 %", {2, 1}, false, 0, {}, 20, 1.5, 2, {2, 1}, false, -3, {0.5}},
      {"reversed", {1, 1}, true, 0, {}, 20, 3, 2, {1, 1}, true, -3, {0.5}},
      {"-6 dB and half levels", {1, 1}, false, -6, {0.5, 2.0}, 20, 3, 2, {1, 1}, false, -9, {0.25}},
  };
  for (const Case& c : cases) {
    MixProject p;
    const uint64_t inner = p.AddSequence();
    project::Clip piece = p.AudioClip(0, 10);
    piece.audio.gainDb = project::Curve(-3.0);
    piece.audio.channelLevels = {0.5};
    p.AudioTrack(inner, 0).AppendClip(piece);
    const uint64_t outer = p.AddSequence();
    project::Clip nest = p.NestedClip(inner, 20, 3, 2);
    nest.speed.rate = c.speed;
    nest.speed.reverse = c.reverse;
    nest.timelineDuration = nest.TimelineDurationOf(3 * kSecond);
    nest.audio.gainDb = project::Curve(c.gainDb);
    nest.audio.channelLevels = c.levels;
    p.VideoTrack(outer, 0).AppendClip(nest);
    const AudioMix mix = BuildSequenceMix(p.project, p.Read(outer), false);
    ASSERT_EQ(mix.sources.size(), 1u) << c.what;
    const project::Clip& r = mix.sources[0].clip;
    EXPECT_EQ(r.timelineStart, static_cast<int64_t>(c.start * kSecond)) << c.what;
    EXPECT_EQ(r.timelineDuration, static_cast<int64_t>(c.length * kSecond)) << c.what;
    EXPECT_EQ(r.sourceIn, static_cast<int64_t>(c.sourceIn * kSecond)) << c.what;
    EXPECT_EQ(r.sourceOut - r.sourceIn, 3 * kSecond) << c.what;
    EXPECT_EQ(r.speed.rate, c.pieceSpeed) << c.what;
    EXPECT_EQ(r.speed.reverse, c.pieceReverse) << c.what;
    EXPECT_DOUBLE_EQ(r.audio.gainDb.constant, c.pieceGain) << c.what;
    EXPECT_EQ(r.audio.channelLevels, c.pieceLevels) << c.what;
    EXPECT_EQ(mix.sources[0].containerId, nest.id);
    EXPECT_EQ(mix.sources[0].containerTimeOffset, 20 * kSecond);
    EXPECT_DOUBLE_EQ(mix.sources[0].containerBaseGain.constant, c.gainDb);
  }
}

TEST(FlattenNestedSequenceAudioTest, AReversedNestingClipSwapsFadesAndMirrorsCurves) {
  MixProject p;
  const uint64_t inner = p.AddSequence();
  project::Clip piece = p.AudioClip(0, 4);
  piece.fadeIn = kSecond;
  piece.audio.pan.SetKeyValue(0, -100.0, project::Interpolation::Linear);
  piece.audio.pan.SetKeyValue(4 * kSecond, 100.0, project::Interpolation::Linear);
  p.AudioTrack(inner, 0).AppendClip(piece);
  const uint64_t outer = p.AddSequence();
  project::Clip nest = p.NestedClip(inner, 0, 4, 0);
  nest.speed.reverse = true;
  nest.fadeIn = kSecond / 2;  // covers the head of the piece
  p.VideoTrack(outer, 0).AppendClip(nest);
  const AudioMix mix = BuildSequenceMix(p.project, p.Read(outer), false);
  ASSERT_EQ(mix.sources.size(), 1u);
  const project::Clip& r = mix.sources[0].clip;
  EXPECT_EQ(r.fadeOut, kSecond);
  EXPECT_EQ(r.fadeIn, kSecond / 2);
  EXPECT_DOUBLE_EQ(r.audio.pan.ValueAt(0), 100.0);
  EXPECT_DOUBLE_EQ(r.audio.pan.ValueAt(4 * kSecond), -100.0);
}

TEST(FlattenNestedSequenceAudioTest, ChannelLevelsThatMultiplyToOneAreRemoved) {
  MixProject p;
  const uint64_t inner = p.AddSequence();
  p.AudioTrack(inner, 0).AppendClip(p.AudioClip(0, 2));
  const uint64_t outer = p.AddSequence();
  project::Clip nest = p.NestedClip(inner, 0, 2, 0);
  nest.audio.channelLevels = {1.0, 1.0};
  p.VideoTrack(outer, 0).AppendClip(nest);
  const AudioMix mix = BuildSequenceMix(p.project, p.Read(outer), false);
  ASSERT_EQ(mix.sources.size(), 1u);
  EXPECT_TRUE(mix.sources[0].clip.audio.channelLevels.empty());
}

TEST(BuildSequenceMixTest, SoundCuesLandTheirHitOnTheCut) {
  MixProject p;
  const uint64_t s = p.AddSequence();
  project::Transition cue;
  cue.id = 900;
  cue.type = 3;
  cue.cutPoint = kSecond / 4;
  cue.duration = kSecond;
  cue.soundId = "whoosh";
  cue.soundMediaId = p.mediaId;
  p.VideoTrack(s, 0).DetachTransitions().push_back(cue);
  const GraphicSoundLookup sounds = [](std::string_view id) -> std::optional<GraphicSoundFacts> {
    if (id != "whoosh") return std::nullopt;
    return GraphicSoundFacts{u"Whoosh", 48000, 96000, 24000};  // 2 s, hit at 0.5 s
  };
  const AudioMix mix = BuildSequenceMix(p.project, p.Read(s), true, sounds);
  ASSERT_EQ(mix.sources.size(), 1u);
  const project::Clip& clip = mix.sources[0].clip;
  EXPECT_EQ(clip.id, 900u);
  EXPECT_EQ(clip.name, u"Whoosh");
  EXPECT_EQ(clip.timelineStart, 0);
  EXPECT_EQ(clip.sourceIn, kSecond / 4);  // the head before the cut is skipped
  EXPECT_EQ(clip.sourceOut, 2 * kSecond);
  EXPECT_EQ(clip.timelineDuration, 2 * kSecond - kSecond / 4);
  EXPECT_EQ(mix.sources[0].mediaItem.optimizedPath, u"/cache/tone.mov");  // cues keep it
  EXPECT_TRUE(BuildSequenceMix(p.project, p.Read(s), true).sources.empty());
}

TEST(BuildMediaItemMixTest, OneSourceForPlayableItemsNoneOtherwise) {
  project::MediaItem item;
  item.id = 4;
  item.name = u"clip";
  item.duration = 3 * kSecond;
  item.audioStreams = 1;
  item.sampleRate = 44100;
  item.channelCount = 1;
  const AudioMix mix = BuildMediaItemMix(item);
  ASSERT_EQ(mix.sources.size(), 1u);
  EXPECT_EQ(mix.sampleRate, 44100);
  EXPECT_EQ(mix.sources[0].clip.sourceOut, 3 * kSecond);
  EXPECT_EQ(mix.sources[0].clip.name, u"clip");
  item.offline = true;
  const AudioMix offline = BuildMediaItemMix(item);
  EXPECT_TRUE(offline.sources.empty());
  EXPECT_EQ(offline.sampleRate, 44100);
  EXPECT_EQ(offline.channels, 1);
  const AudioMix unknown = BuildMediaItemMix(project::MediaItem{});
  EXPECT_EQ(unknown.sampleRate, 48000);
  EXPECT_EQ(unknown.channels, 2);
}

TEST(ReverseCurveKeysTest, MirrorsKeysAndKeepsHeldChangesInPlace) {
  project::Curve curve(5.0);
  curve.SetKeyValue(0, 1.0, project::Interpolation::Hold);
  curve.SetKeyValue(100, 2.0, project::Interpolation::Linear);
  curve.SetKeyValue(300, 4.0, project::Interpolation::Linear);
  ReverseCurveKeys(curve, 1000);
  // Forward: 1 held until 100, then 2 rising to 4 at 300. Backwards from 1000: 4 at 700, falling
  // to 2 at 900, and 1 from 901 on.
  EXPECT_DOUBLE_EQ(curve.ValueAt(700), 4.0);
  EXPECT_DOUBLE_EQ(curve.ValueAt(800), 3.0);
  EXPECT_DOUBLE_EQ(curve.ValueAt(900), 2.0);
  EXPECT_DOUBLE_EQ(curve.ValueAt(1000), 1.0);
  EXPECT_DOUBLE_EQ(curve.constant, 5.0);
  project::Curve flat(3.0);
  ReverseCurveKeys(flat, 1000);
  EXPECT_TRUE(flat.keys.empty());
}

TEST(AddGainCurveTest, SumsConstantsOrKeysAtTheUnionOfTimes) {
  project::Curve target(-3.0);
  AddGainCurve(target, project::Curve(-6.0), 0);
  EXPECT_DOUBLE_EQ(target.constant, -9.0);
  EXPECT_TRUE(target.keys.empty());

  project::Curve keyed(0.0);
  keyed.SetKeyValue(0, 0.0, project::Interpolation::Linear);
  keyed.SetKeyValue(100, -10.0, project::Interpolation::Linear);
  project::Curve own(-1.0);
  AddGainCurve(own, keyed, 50);  // own(x) + keyed(x + 50)
  EXPECT_DOUBLE_EQ(own.ValueAt(0), -6.0);
  EXPECT_DOUBLE_EQ(own.ValueAt(50), -11.0);
  EXPECT_DOUBLE_EQ(own.ValueAt(-50), -1.0);
}

}  // namespace
}  // namespace rhv::engine
