// Parse and dump throughput on a project-sized document, side by side with nlohmann::json.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/json/json.h"

namespace {

using crl::platform::Json;

constexpr int64_t kTicksPerSecond = 254016000000;

// Deterministic stand-in for a large project: sequences of tracks of clips, each with keyframe
// arrays, tick times as big integers, doubles and names with non-ASCII text.
Json MakeProject() {
  static const char* const kNames[] = {"Interview \xE2\x80\x93 take 3",
                                       "Stra\xC3\x9F"
                                       "enszene",
                                       "B-roll \xE6\x9D\xB1\xE4\xBA\xAC",
                                       "Voix off \xC3\xA9"
                                       "t\xC3\xA9",
                                       "Drone \xE2\x9C\x93"};
  uint32_t seed = 1;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  Json sequences = Json::MakeArray();
  for (int s = 0; s < 10; ++s) {
    Json tracks = Json::MakeArray();
    for (int t = 0; t < 8; ++t) {
      Json clips = Json::MakeArray();
      int64_t position = 0;
      for (int c = 0; c < 100; ++c) {
        const int64_t duration = kTicksPerSecond / 30 * (30 + next() % 300);
        Json keyframes = Json::MakeArray();
        for (int k = 0; k < 6; ++k) {
          keyframes.Append(Json::MakeObject()
                               .Set("time", position + duration / 6 * k)
                               .Set("value", (next() % 100000) / 997.0)
                               .Set("easing", k % 2 ? "linear" : "ease-in-out"));
        }
        std::string id =
            "clip-" + std::to_string(s) + "-" + std::to_string(t) + "-" + std::to_string(c);
        clips.Append(Json::MakeObject()
                         .Set("id", std::move(id))
                         .Set("name", kNames[next() % 5])
                         .Set("media", uint64_t{next()} * 2654435761u)
                         .Set("start", position)
                         .Set("duration", duration)
                         .Set("sourceIn", int64_t{next() % 1000} * kTicksPerSecond / 25)
                         .Set("speed", 1.0 + (next() % 8) / 4.0)
                         .Set("opacity", (next() % 1000) / 1000.0)
                         .Set("enabled", next() % 7 != 0)
                         .Set("keyframes", std::move(keyframes)));
        position += duration;
      }
      tracks.Append(Json::MakeObject()
                        .Set("id", "track-" + std::to_string(t))
                        .Set("kind", t < 5 ? "video" : "audio")
                        .Set("locked", false)
                        .Set("clips", std::move(clips)));
    }
    sequences.Append(Json::MakeObject()
                         .Set("id", "seq-" + std::to_string(s))
                         .Set("name", "Sequence " + std::to_string(s) +
                                          " \xC3\x9C"
                                          "bersicht")
                         .Set("frameRate", Json::MakeObject().Set("num", 30000).Set("den", 1001))
                         .Set("tracks", std::move(tracks)));
  }
  return Json::MakeObject()
      .Set("schema", "reelhaven.project")
      .Set("version", 6)
      .Set("sequences", std::move(sequences));
}

const std::string& ProjectText() {
  static const std::string text = MakeProject().Dump(2);
  return text;
}

void BM_ParseReelhaven(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    Json value;
    bool ok = Json::Parse(text, &value);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_ParseNlohmann(benchmark::State& state) {
  const std::string& text = ProjectText();
  for (auto _ : state) {
    nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_DumpReelhaven(benchmark::State& state) {
  Json value;
  Json::Parse(ProjectText(), &value);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = value.Dump(2);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_DumpNlohmann(benchmark::State& state) {
  const nlohmann::json value = nlohmann::json::parse(ProjectText(), nullptr, false);
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = value.dump(2);
    bytes += text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

BENCHMARK(BM_ParseReelhaven)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpReelhaven)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DumpNlohmann)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
