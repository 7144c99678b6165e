#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "catalog/effects/make_effect.h"
#include "project/captions/caption_effect_params.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/model/project.h"

namespace rhv::project::testing {

inline TranscriptWord FrameWord(std::int64_t startFrame, std::int64_t endFrame,
                                std::u16string text) {
  return {Frames(startFrame), Frames(endFrame), std::move(text)};
}

// The video clip V1 at frames 0..100, a transcript clip on T1 at frames 10..60 with two caption
// lines ("Hello there" from its frame 0, "second line" from its frame 25, a break between them)
// and an empty video track V2 for caption clips.
struct CaptionTimeline : TimelineProject {
  std::uint64_t t1 = 0;
  std::uint64_t v2 = 0;
  std::uint64_t transcript = 0;

  CaptionTimeline() {
    EXPECT_TRUE(RegisterCaptionEffectDefaults());
    t1 = AddTrack(TrackKind::Transcript);
    v2 = AddTrack(TrackKind::Video);
    transcript = AddTranscript(10, 50);
  }

  // A transcript clip with the two lines on T1.
  std::uint64_t AddTranscript(std::int64_t startFrame, std::int64_t frames) {
    const std::uint64_t id = Place(t1, ClipKind::Transcript, startFrame, frames);
    Modify(id, [](Clip& c) {
      c.transcript.words = {FrameWord(0, 10, u"Hello there"), FrameWord(25, 35, u"second line")};
      c.transcript.breakTicks = {Frames(25)};
    });
    return id;
  }

  // A caption clip on V2 drawing the fixture's transcript clip, in the frame's own geometry.
  std::uint64_t AddCaption(std::int64_t startFrame, std::int64_t frames) {
    const std::uint64_t id = Place(v2, ClipKind::Caption, startFrame, frames);
    Modify(id, [this](Clip& c) {
      c.caption.transcriptClip = transcript;
      c.motion.Reset(1920, 1080);
    });
    return id;
  }

  // A Captions effect with its defaults, last on the clip, reading the track (0: none).
  std::uint64_t AddCaptionsEffect(std::uint64_t clipId, std::uint64_t sourceTrack = 0) {
    const std::uint64_t id = project.NextId();
    Modify(clipId, [&](Clip& c) {
      Effect effect = MakeEffect(kCaptionsEffectType, id);
      if (EffectParam* source = effect.FindParam(u"Source Track"); source && sourceTrack != 0) {
        source->reference = sourceTrack;
        source->referenceScope = sequenceId;
      }
      c.effects.push_back(std::move(effect));
    });
    return id;
  }
};

}  // namespace rhv::project::testing
