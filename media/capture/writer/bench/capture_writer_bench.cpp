// 300 frames of 1920 x 1080 BGRA at 30 fps through the capture writer (BGRA to NV12, libx264,
// fragmented MP4), against the ffmpeg program encoding the same frames from a pipe with the same
// preset, key-frame interval, bitrate and threads. Items per second are frames per second.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/capture/writer/capture_video_writer.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

extern char** environ;

namespace {

using rhv::media::capture::CaptureFrame;
using rhv::media::capture::CapturePixelFormat;
using rhv::media::capture::CaptureVideoFormat;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kFrames = 300;
constexpr CaptureVideoFormat kFormat{kWidth, kHeight, 30, 1};

// A moving gradient, so every frame has something new to encode.
void Paint(CaptureFrame& frame, int index) {
  frame.width = kWidth;
  frame.height = kHeight;
  frame.stride = kWidth * 4;
  frame.bytes.resize(static_cast<std::size_t>(frame.stride) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::uint8_t* row = frame.bytes.data() + static_cast<std::size_t>(y) * frame.stride;
    for (int x = 0; x < kWidth; ++x) {
      row[x * 4] = static_cast<std::uint8_t>(x + index * 4);
      row[x * 4 + 1] = static_cast<std::uint8_t>(y + index * 2);
      row[x * 4 + 2] = static_cast<std::uint8_t>((x ^ y) + index);
      row[x * 4 + 3] = 255;
    }
  }
}

std::vector<CaptureFrame>& Frames() {
  static std::vector<CaptureFrame> frames = [] {
    std::vector<CaptureFrame> made(kFrames);
    for (int i = 0; i < kFrames; ++i) {
      Paint(made[static_cast<std::size_t>(i)], i);
      made[static_cast<std::size_t>(i)].timestamp = i * crl::kTicksPerSecond / 30;
    }
    return made;
  }();
  return frames;
}

void CaptureWriter(benchmark::State& state) {
  crl::platform::testing::TempFolder folder("rhv-writer-bench");
  const std::u16string path = crl::platform::WidenText((folder / "capture.mp4").string());
  std::vector<CaptureFrame>& frames = Frames();
  for (auto _ : state) {
    auto writer = rhv::media::capture::MakeCpuCaptureVideoWriter();
    if (!writer->Open(path, kFormat, 0, nullptr, CapturePixelFormat::Bgra)) {
      state.SkipWithError("the writer did not open");
      return;
    }
    for (const CaptureFrame& frame : frames) writer->WriteFrame(frame);
    writer->Close();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

void FfmpegProgram(benchmark::State& state) {
  crl::platform::testing::TempFolder folder("rhv-writer-bench");
  const std::string out = (folder / "ffmpeg.mp4").string();
  const std::string bitrate =
      std::to_string(rhv::media::capture::ChooseCaptureBitrate(kFormat, 0));
  std::vector<CaptureFrame>& frames = Frames();
  for (auto _ : state) {
    int fds[2];
    if (::pipe(fds) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s",
        "1920x1080", "-r", "30", "-i", "pipe:0", "-c:v", "libx264", "-preset", "veryfast", "-g",
        "60", "-x264-params", "scenecut=0", "-b:v", bitrate, "-pix_fmt", "nv12",
        "-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709",
        "-color_range", "tv", "-movflags", "frag_keyframe+empty_moov+default_base_moof", out};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (spawned != 0) {
      ::close(fds[1]);
      state.SkipWithError("ffmpeg did not start");
      return;
    }
    for (const CaptureFrame& frame : frames) {
      std::size_t written = 0;
      while (written < frame.bytes.size()) {
        const ssize_t n = ::write(fds[1], frame.bytes.data() + written, frame.bytes.size() - written);
        if (n <= 0) break;
        written += static_cast<std::size_t>(n);
      }
    }
    ::close(fds[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}

BENCHMARK(CaptureWriter)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(FfmpegProgram)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
