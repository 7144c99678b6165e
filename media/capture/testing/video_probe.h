#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/run_tool.h"

// What the ffprobe and ffmpeg programs read back from a recorded file, for the capture tests.
namespace rhv::media::capture::testing {

struct ProbedVideo {
  bool ok = false;
  std::string codec;
  int width = 0;
  int height = 0;
  int frames = 0;              // video packets read
  std::vector<int> keyFrames;  // packet indexes of the key frames
  std::string colorRange;      // "tv" for limited range
  std::string colorSpace;      // "bt709"
  std::string colorTransfer;
  std::string colorPrimaries;
  std::vector<std::string> streams;  // codec type of every stream, in order
  int audioPackets = 0;              // packets of the first audio stream
};

// Fields of a compact ffprobe line ("key=value|key=value").
inline std::string FieldOf(const std::string& line, const std::string& key) {
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t end = std::min(line.find('|', at), line.size());
    const std::string field = line.substr(at, end - at);
    if (field.rfind(key + "=", 0) == 0) return field.substr(key.size() + 1);
    at = end + 1;
  }
  return {};
}

// One run of ffprobe reads the streams and the key-frame flags of every packet.
inline ProbedVideo ProbeVideo(const std::filesystem::path& path) {
  using crl::platform::testing::RunTool;
  ProbedVideo video;
  const auto probe = RunTool(
      {"ffprobe", "-v", "error", "-count_packets", "-show_entries",
       "stream=index,codec_type,codec_name,width,height,nb_read_packets,color_range,color_space,"
       "color_transfer,color_primaries:packet=stream_index,flags",
       "-of", "compact", path.string()});
  if (probe.exit_code != 0) return video;
  std::istringstream lines(probe.output);
  std::string line;
  std::vector<std::string> packets;
  std::string videoIndex;
  bool sawAudio = false;
  while (std::getline(lines, line)) {
    if (line.rfind("packet|", 0) == 0) {
      packets.push_back(line);
      continue;
    }
    const std::string type = FieldOf(line, "codec_type");
    if (type.empty()) continue;
    video.streams.push_back(type);
    if (type == "video" && videoIndex.empty()) {
      videoIndex = FieldOf(line, "index");
      video.codec = FieldOf(line, "codec_name");
      video.width = std::atoi(FieldOf(line, "width").c_str());
      video.height = std::atoi(FieldOf(line, "height").c_str());
      video.frames = std::atoi(FieldOf(line, "nb_read_packets").c_str());
      video.colorRange = FieldOf(line, "color_range");
      video.colorSpace = FieldOf(line, "color_space");
      video.colorTransfer = FieldOf(line, "color_transfer");
      video.colorPrimaries = FieldOf(line, "color_primaries");
    } else if (type == "audio" && !sawAudio) {
      sawAudio = true;
      video.audioPackets = std::atoi(FieldOf(line, "nb_read_packets").c_str());
    }
  }
  int index = 0;
  for (const std::string& packet : packets) {
    if (FieldOf(packet, "stream_index") != videoIndex) continue;
    if (FieldOf(packet, "flags").rfind('K', 0) == 0) video.keyFrames.push_back(index);
    ++index;
  }
  video.ok = true;
  return video;
}

// The file's boxes at the top level: type and offset.
inline std::vector<std::pair<std::string, std::uint64_t>> TopBoxes(const std::string& bytes) {
  std::vector<std::pair<std::string, std::uint64_t>> boxes;
  std::uint64_t at = 0;
  while (at + 8 <= bytes.size()) {
    std::uint64_t size = 0;
    for (int i = 0; i < 4; ++i)
      size = (size << 8) | static_cast<unsigned char>(bytes[at + i]);
    if (size < 8) break;
    boxes.emplace_back(bytes.substr(at + 4, 4), at);
    at += size;
  }
  return boxes;
}

// What a crash after the first fragment of an MP4 file leaves on disk, written beside it;
// `fragments` counts the file's fragments (the copy is not made with fewer than two).
struct CutFile {
  std::filesystem::path path;
  std::size_t fragments = 0;
};
inline CutFile CutAfterFirstFragment(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::uint64_t> fragments;
  for (const auto& [type, offset] : TopBoxes(bytes)) {
    if (type == "moof") fragments.push_back(offset);
  }
  CutFile cut;
  cut.fragments = fragments.size();
  if (fragments.size() < 2) return cut;
  cut.path = path.string() + ".cut.mp4";
  std::ofstream(cut.path, std::ios::binary) << bytes.substr(0, fragments[1]);
  return cut;
}

// The first (or the last) picture of a file as BGRA bytes, decoded by the ffmpeg program; empty
// on failure. The last one is found by decoding the file backwards, which suits a few frames.
inline std::vector<std::uint8_t> PictureBgra(const std::filesystem::path& path, bool last) {
  const std::filesystem::path out = path.string() + (last ? ".last.bgra" : ".first.bgra");
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", path.string()};
  if (last) args.insert(args.end(), {"-vf", "reverse"});
  args.insert(args.end(), {"-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgra", out.string()});
  const auto run = crl::platform::testing::RunTool(args);
  if (run.exit_code != 0) return {};
  std::ifstream file(out, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                  std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  return bytes;
}

inline std::vector<std::uint8_t> FirstPictureBgra(const std::filesystem::path& path) {
  return PictureBgra(path, false);
}

}  // namespace rhv::media::capture::testing
