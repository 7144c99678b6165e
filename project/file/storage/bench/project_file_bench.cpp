// Writing and opening a project of 10,000 clips. The file stays behind for
// compare_with_json_load.py, which times Python's json.load and json.dump on the same bytes.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/json/json.h"
#include "platform/text/text_conversion.h"
#include "project/file/document/project_document.h"
#include "project/file/storage/project_file_access.h"
#include "project/model/project.h"

namespace {

using rhv::project::Project;

constexpr std::int64_t kFrame = 254016000000 / 25;
constexpr int kTracks = 10;
constexpr int kClipsPerTrack = 1000;
constexpr int kMediaItems = 100;

// Ten video tracks of a thousand one-second clips over a hundred media files; every fourth clip
// fades its opacity in with keys, every clip has a name.
Project MakeProject() {
  Project project;
  std::vector<std::uint64_t> media;
  for (int i = 0; i < kMediaItems; ++i) {
    rhv::project::MediaItem item;
    item.path = crl::platform::WidenText("/nonexistent/footage/Interview take " +
                                         std::to_string(i) + ".mov");
    item.duration = 600 * 25 * kFrame;
    item.videoStreams = 1;
    item.audioStreams = 1;
    item.width = 1920;
    item.height = 1080;
    item.frameRate = {25, 1};
    media.push_back(project.AddMedia(std::move(item), 0).id);
  }
  rhv::project::Sequence& added = project.AddSequence(u"Main edit", {25, 1}, 1920, 1080, 48000,
                                                      rhv::project::SequenceKind::Timeline, 0);
  const std::uint64_t sequenceId = added->id;
  for (int t = 1; t < kTracks; ++t) {
    project.MutableSequence(sequenceId)
        ->AddVideoTrack(project.NextId(), crl::platform::WidenText("V" + std::to_string(t + 1)));
  }
  for (int t = 0; t < kTracks; ++t) {
    rhv::project::Track& track = project.MutableSequence(sequenceId)->Detach().videoTracks[t];
    for (int c = 0; c < kClipsPerTrack; ++c) {
      rhv::project::Clip clip;
      clip.id = project.NextId();
      clip.kind = rhv::project::ClipKind::Video;
      clip.sourceId = media[(t * kClipsPerTrack + c) % kMediaItems];
      clip.sourceIn = (c % 50) * 25 * kFrame;
      clip.sourceOut = clip.sourceIn + 25 * kFrame;
      clip.timelineStart = static_cast<std::int64_t>(c) * 25 * kFrame;
      clip.UpdateTimelineDuration({25, 1});
      clip.name = crl::platform::WidenText("Shot " + std::to_string(c) + " \xC3\xA9");
      if (c % 4 == 0) {
        for (int k = 0; k < 4; ++k)
          clip.opacity.opacity.SetKeyValue(k * 5 * kFrame, 25.0 * k,
                                           rhv::project::Interpolation::Linear);
      }
      track.AppendClip(std::move(clip));
    }
  }
  project.SetActiveSequenceId(sequenceId);
  return project;
}

std::filesystem::path ProjectFile() {
  if (const char* path = std::getenv("RHV_BENCH_PROJECT_FILE")) return path;
  return std::filesystem::temp_directory_path() / "rhv-bench-10000-clips.rhvproj";
}

const Project& BenchProject() {
  static const Project project = MakeProject();
  return project;
}

void BM_WriteProject(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = rhv::project::WriteProjectDocument(BenchProject()).Dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond);

// What Python's json.dump of the same document into a file does: the document, its text and
// the file. Compare with the editor's save below, which adds the lock, the checks and a flushed,
// backed-up replacement.
void BM_WriteProjectFile(benchmark::State& state) {
  const std::filesystem::path path = ProjectFile().string() + ".written";
  for (auto _ : state) {
    const std::string text = rhv::project::WriteProjectDocument(BenchProject()).Dump();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) {
      state.SkipWithError("the file could not be written");
      break;
    }
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_WriteProjectFile)->Unit(benchmark::kMillisecond);

// The editor's save of an unchanged project over its own file.
void BM_SaveProject(benchmark::State& state) {
  const std::filesystem::path path = ProjectFile().string() + ".saved";
  const std::u16string widePath = crl::platform::WidenText(path.string());
  Project project = BenchProject();
  for (auto _ : state) {
    std::string message;
    if (!rhv::project::SaveProjectToPath(project, widePath, &message)) {
      state.SkipWithError(message.c_str());
      break;
    }
  }
  std::filesystem::remove(path);
  std::filesystem::remove(path.string() + ".bak");
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

// The text alone, for telling the making of the document apart from its writing.
void BM_DumpProjectDocument(benchmark::State& state) {
  const crl::platform::Json document = rhv::project::WriteProjectDocument(BenchProject());
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = document.Dump();
    bytes = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DumpProjectDocument)->Unit(benchmark::kMillisecond);

// What opening costs: reading the file, parsing it, checking every record and the whole
// document, and building the project.
void BM_OpenProject(benchmark::State& state) {
  const std::u16string path = crl::platform::WidenText(ProjectFile().string());
  for (auto _ : state) {
    Project project;
    std::string message;
    if (!rhv::project::LoadProjectFile(path, &project, &message, nullptr)) {
      state.SkipWithError(message.c_str());
      break;
    }
    benchmark::DoNotOptimize(project);
  }
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(ProjectFile())));
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond);

// The parse alone, for telling the reading of records apart from the reading of text.
void BM_ParseProjectText(benchmark::State& state) {
  std::ifstream in(ProjectFile(), std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    crl::platform::Json root;
    benchmark::DoNotOptimize(crl::platform::Json::Parse(text, &root));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseProjectText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string text = rhv::project::WriteProjectDocument(BenchProject()).Dump();
  std::ofstream(ProjectFile(), std::ios::binary) << text;
  std::fprintf(stderr, "project file: %s (%zu bytes)\n", ProjectFile().c_str(), text.size());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
