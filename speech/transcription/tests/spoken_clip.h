#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/time/rational.h"
#include "project/clips/media_item.h"

namespace rhv::media::testing {

// The tick count of one second, the unit the tests' ranges are written in.
inline constexpr std::int64_t kSecond = crl::kTicksPerSecond;

// A sentence spoken by espeak-ng into a WAV file (22050 Hz mono), made once per test binary, as a
// media item; an empty path when espeak-ng is missing, so the test can skip.
inline rhv::project::MediaItem SpokenClip() {
  static const crl::platform::testing::TempFolder folder("rhv-spoken");
  rhv::project::MediaItem item;
  const std::filesystem::path path = folder.path() / "spoken.wav";
  if (!std::filesystem::exists(path)) {
    const crl::platform::testing::ToolRun spoken = crl::platform::testing::RunTool(
        {"espeak-ng", "-w", path.string(),
         "Hello world, this is a test of the transcription queue."});
    if (spoken.exit_code != 0) return item;
  }
  item.path = path.u16string();
  item.name = u"spoken";
  item.audioStreams = 1;
  item.sampleRate = 22050;
  item.channelCount = 1;
  return item;
}

// What ffprobe says of an audio file's first stream: "codec rate channels".
inline std::string ProbeAudio(const std::filesystem::path& path) {
  const crl::platform::testing::ToolRun probe = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
       "stream=codec_name,sample_rate,channels", "-of", "csv=p=0:s=x", path.string()});
  std::string text = probe.output;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace rhv::media::testing
