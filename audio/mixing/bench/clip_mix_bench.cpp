// One second of 32 stereo clips mixed into a 48000 Hz bus in blocks of 1024 frames, each with a
// gain (ramped or constant), a pan, fades and a crossfade: the mixing stage of a 32-track sequence.
// The reported rate is seconds of audio mixed per second of work.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/mixing/clip_mix.h"

namespace {

constexpr int kRate = 48000;
constexpr int kTracks = 32;
constexpr int kBlock = 1024;
constexpr int64_t kTick = 254016000000 / kRate;

void BM_MixOneSecondOf32Tracks(benchmark::State& state) {
  std::vector<rhv::project::Clip> clips(kTracks);
  for (int t = 0; t < kTracks; ++t) {
    rhv::project::Clip& clip = clips[static_cast<size_t>(t)];
    clip.id = static_cast<uint64_t>(t + 1);
    clip.timelineDuration = 2 * kRate * kTick;
    clip.fadeIn = kRate / 10 * kTick;
    clip.fadeOut = kRate / 10 * kTick;
    if (state.range(0) != 0) {
      clip.audio.gainDb.SetKeyValue(0, -6.0, rhv::project::Interpolation::Linear);
      clip.audio.gainDb.SetKeyValue(kRate * kTick, 0.0, rhv::project::Interpolation::Linear);
    } else {
      clip.audio.gainDb = rhv::project::Curve(-3.0);
    }
    clip.audio.pan = rhv::project::Curve(t * 5.0 - 80.0);
  }
  std::vector<rhv::project::Transition> crossfades(1);
  crossfades[0].type = 55;
  crossfades[0].cutPoint = kRate / 2 * kTick;
  crossfades[0].duration = kRate / 5 * kTick;
  crossfades[0].outgoingClipId = 1;
  crossfades[0].incomingClipId = 2;
  std::vector<float> source(kBlock * 2, 0.25f);
  std::vector<float> bus(kBlock * 2);
  for (auto _ : state) {
    for (int64_t at = 0; at < kRate; at += kBlock) {
      std::fill(bus.begin(), bus.end(), 0.0f);
      for (const rhv::project::Clip& clip : clips) {
        const rhv::engine::ClipTransitionPair pair = rhv::engine::CollectClipTransitions(
            crossfades, clip.id, at * kTick, (at + kBlock) * kTick);
        rhv::engine::ClipMixRequest request;
        request.clip = &clip;
        request.source = source.data();
        request.destination = bus.data();
        request.frameCount = kBlock;
        request.channels = 2;
        request.timelineFrame = at;
        request.sampleRate = kRate;
        request.transitions = &pair;
        rhv::engine::MixClipIntoBus(request);
      }
      benchmark::DoNotOptimize(bus.data());
    }
  }
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Argument 1: every clip's gain is a ramp (a power per frame); 0: constant gains.
BENCHMARK(BM_MixOneSecondOf32Tracks)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
