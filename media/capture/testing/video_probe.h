#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/run_tool.h"

// What the ffprobe and ffmpeg programs read back from a recorded file, for the capture tests.
namespace rhv::media::capture::testing {

struct ProbedVideo {
  bool ok = false;
  std::string codec;
  int width = 0;
  int height = 0;
  int frames = 0;                   // video packets read
  std::vector<int> keyFrames;       // packet indexes of the key frames
  std::string colorRange;           // "tv" for limited range
  std::string colorSpace;           // "bt709"
  std::string colorTransfer;
  std::string colorPrimaries;
  std::vector<std::string> streams;  // codec type of every stream, in order
};

inline std::string ValueOf(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

inline ProbedVideo ProbeVideo(const std::filesystem::path& path) {
  using crl::platform::testing::RunTool;
  ProbedVideo video;
  const auto stream = RunTool(
      {"ffprobe", "-v", "error", "-select_streams", "v:0", "-count_packets", "-show_entries",
       "stream=codec_name,width,height,nb_read_packets,color_range,color_space,color_transfer,"
       "color_primaries",
       "-of", "default=nw=1", path.string()});
  if (stream.exit_code != 0) return video;
  video.codec = ValueOf(stream.output, "codec_name");
  video.width = std::atoi(ValueOf(stream.output, "width").c_str());
  video.height = std::atoi(ValueOf(stream.output, "height").c_str());
  video.frames = std::atoi(ValueOf(stream.output, "nb_read_packets").c_str());
  video.colorRange = ValueOf(stream.output, "color_range");
  video.colorSpace = ValueOf(stream.output, "color_space");
  video.colorTransfer = ValueOf(stream.output, "color_transfer");
  video.colorPrimaries = ValueOf(stream.output, "color_primaries");
  const auto packets = RunTool({"ffprobe", "-v", "error", "-select_streams", "v:0",
                                "-show_entries", "packet=flags", "-of", "csv=p=0",
                                path.string()});
  std::istringstream lines(packets.output);
  std::string line;
  int index = 0;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    if (line[0] == 'K') video.keyFrames.push_back(index);
    ++index;
  }
  const auto types = RunTool({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type",
                              "-of", "csv=p=0", path.string()});
  std::istringstream typeLines(types.output);
  while (std::getline(typeLines, line)) {
    if (!line.empty()) video.streams.push_back(line);
  }
  video.ok = true;
  return video;
}

// The first picture of a file as BGRA bytes, decoded by the ffmpeg program; empty on failure.
inline std::vector<std::uint8_t> FirstPictureBgra(const std::filesystem::path& path) {
  const std::filesystem::path out = path.string() + ".first.bgra";
  const auto run = crl::platform::testing::RunTool(
      {"ffmpeg", "-v", "error", "-y", "-i", path.string(), "-frames:v", "1", "-f", "rawvideo",
       "-pix_fmt", "bgra", out.string()});
  if (run.exit_code != 0) return {};
  std::ifstream file(out, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  return bytes;
}

}  // namespace rhv::media::capture::testing
