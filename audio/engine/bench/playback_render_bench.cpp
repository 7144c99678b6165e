// One second of a 32-track sequence rendered through the playback engine's block rendering:
// decoding (from memory), effects, gain, pan, fades, a crossfade, the engine's fades and the
// limiter, into the sample ring. The reported rate is seconds of audio per second of work.
#include <benchmark/benchmark.h>

#include <atomic>
#include <vector>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/testing/memory_decoder.h"
#include "audio/engine/playback_renderer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTracks = 32;
constexpr int64_t kTick = 254016000000 / kRate;

rhv::engine::AudioMix ThirtyTwoTracks(bool rampedGains) {
  rhv::engine::AudioMix mix;
  mix.sampleRate = kRate;
  mix.channels = 2;
  mix.duration = 2 * kRate * kTick;
  for (int t = 0; t < kTracks; ++t) {
    rhv::engine::AudioMixSource source;
    source.mediaItem.path = u"/media/track" + std::u16string(1, static_cast<char16_t>(u'a' + t));
    source.mediaItem.duration = 2 * kRate * kTick;
    rhv::project::Clip& clip = source.clip;
    clip.id = static_cast<uint64_t>(t + 1);
    clip.kind = rhv::project::ClipKind::Audio;
    clip.timelineDuration = 2 * kRate * kTick;
    clip.sourceOut = clip.timelineDuration;
    clip.fadeIn = kRate / 10 * kTick;
    clip.fadeOut = kRate / 10 * kTick;
    if (rampedGains) {
      clip.audio.gainDb.SetKeyValue(0, -6.0, rhv::project::Interpolation::Linear);
      clip.audio.gainDb.SetKeyValue(kRate * kTick, 0.0, rhv::project::Interpolation::Linear);
    } else {
      clip.audio.gainDb = rhv::project::Curve(-3.0);
    }
    clip.audio.pan = rhv::project::Curve(t * 5.0 - 80.0);
    mix.sources.push_back(std::move(source));
  }
  mix.transitions.resize(1);
  rhv::project::Transition& crossfade = mix.transitions[0];
  crossfade.type = 55;
  crossfade.cutPoint = kRate / 2 * kTick;
  crossfade.duration = kRate / 5 * kTick;
  crossfade.outgoingClipId = 1;
  crossfade.incomingClipId = 2;
  return mix;
}

void BM_RenderOneSecondOf32Tracks(benchmark::State& state) {
  std::atomic<uint64_t> generation{1};
  const std::vector<float> samples(static_cast<size_t>(2 * kRate * 2), 0.01f);
  rhv::engine::PlaybackRenderer renderer(rhv::engine::PlaybackRenderer::Services{
      &generation,
      [&samples](const std::u16string&, int32_t, int32_t rate, int32_t channels,
                 rhv::media::SourceBytesProvider*, const std::function<bool()>&, std::string&) {
        return std::unique_ptr<rhv::engine::ClipAudioDecoder>(
            std::make_unique<rhv::engine::testing::MemoryDecoder>(samples, channels, rate));
      },
      nullptr,
      {}});
  renderer.Begin(1);
  // A one-second loop, restarted after each second: every iteration seeks once and then decodes
  // every track sequentially, as steady playback does.
  if (!renderer.Start(ThirtyTwoTracks(state.range(0) != 0),
                      {.loopIn = 0, .loopOut = kRate * kTick, .loop = true})) {
    state.SkipWithError("the mix did not start");
    return;
  }
  std::vector<float> sink(static_cast<size_t>(kRate) * 2);
  for (auto _ : state) {
    while (renderer.Position() < renderer.RangeEnd()) {
      renderer.RenderBlock();
      renderer.Ring()->Read(sink.data(), static_cast<size_t>(kRate));
    }
    renderer.RestartLoop();
  }
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument 1: every clip's gain is a ramp; 0: constant gains.
BENCHMARK(BM_RenderOneSecondOf32Tracks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
