#include "audio/capture/wave/broadcast_wave_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

using crl::platform::testing::TempFolder;

std::u16string Wide(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

std::vector<std::uint8_t> FileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
                                    static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// RIFF size and data size as the file on disk holds them now.
std::pair<std::uint32_t, std::uint32_t> SizesOnDisk(const std::filesystem::path& path) {
  const auto bytes = FileBytes(path);
  return {U32At(bytes, 4), U32At(bytes, 686)};
}

AudioFileFormat Stereo48k() {
  AudioFileFormat format;
  format.sampleRate = 48000;
  format.channelCount = 2;
  format.originator = u"Reelhaven";
  format.description = u"Microphone";
  return format;
}

TEST(BroadcastWaveFileWriterTest, AnEmptyRecordingIsAHeaderWithZeroData) {
  TempFolder folder("rhv-bwf");
  BroadcastWaveFileWriter writer;
  ASSERT_TRUE(writer.Open(Wide(folder / "Empty.wav"), Stereo48k()));
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(std::filesystem::file_size(folder / "Empty.wav"), 690u);
  EXPECT_EQ(SizesOnDisk(folder / "Empty.wav"), std::make_pair(682u, 0u));
  EXPECT_TRUE(writer.Close()) << "closing twice";
}

TEST(BroadcastWaveFileWriterTest, SizesOnDiskFollowEverySecondOfAudio) {
  TempFolder folder("rhv-bwf");
  const auto path = folder / "Take.wav";
  BroadcastWaveFileWriter writer;
  ASSERT_TRUE(writer.Open(Wide(path), Stereo48k()));
  const std::vector<float> silence(48000 * 2, 0.0f);
  ASSERT_TRUE(writer.Write(silence.data(), 47999));
  EXPECT_EQ(SizesOnDisk(path), std::make_pair(682u, 0u)) << "not yet a second";
  ASSERT_TRUE(writer.Write(silence.data(), 1));
  EXPECT_EQ(SizesOnDisk(path), std::make_pair(682u + 384000u, 384000u));
  ASSERT_TRUE(writer.Write(silence.data(), 100));
  EXPECT_EQ(SizesOnDisk(path), std::make_pair(682u + 384000u, 384000u));
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(SizesOnDisk(path), std::make_pair(682u + 384800u, 384800u));
  EXPECT_EQ(writer.FramesWritten(), 48100);
  EXPECT_EQ(writer.Duration(), crl::kTicksPerSecond * 48100 / 48000) << "kept after closing";
}

TEST(BroadcastWaveFileWriterTest, ReadersFindTheSamplesThatWereWritten) {
  TempFolder folder("rhv-bwf");
  const auto path = folder / "Tone.wav";
  BroadcastWaveFileWriter writer;
  AudioFileFormat format = Stereo48k();
  format.sampleRate = 44100;
  ASSERT_TRUE(writer.Open(Wide(path), format));
  std::vector<float> frames(4096 * 2);
  for (std::size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<float>(i % 97) / 97.0f;
  for (int block = 0; block < 20; ++block) ASSERT_TRUE(writer.Write(frames.data(), 4096));
  ASSERT_TRUE(writer.Close());

  const auto probe = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-count_packets", "-show_entries",
       "stream=codec_name,sample_rate,channels,duration_ts", "-of", "default=nw=1",
       path.string()});
  ASSERT_EQ(probe.exit_code, 0) << probe.output;
  EXPECT_NE(probe.output.find("codec_name=pcm_f32le"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("sample_rate=44100"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("channels=2"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("duration_ts=81920"), std::string::npos) << probe.output;
  const auto bytes = FileBytes(path);
  ASSERT_EQ(bytes.size(), 690u + 20u * sizeof(float) * frames.size());
  EXPECT_EQ(std::memcmp(bytes.data() + 690 + 19 * sizeof(float) * frames.size(), frames.data(),
                        sizeof(float) * frames.size()),
            0);
}

TEST(BroadcastWaveFileWriterTest, OpenMakesMissingFoldersAndRefusesWhatItCannotWrite) {
  TempFolder folder("rhv-bwf");
  std::ofstream(folder / "plain file") << "x";
  AudioFileFormat noChannels = Stereo48k();
  noChannels.channelCount = 0;
  AudioFileFormat noRate = Stereo48k();
  noRate.sampleRate = 0;
  struct Case {
    std::filesystem::path path;
    AudioFileFormat format;
    std::string error;  // empty: opens
  };
  const Case cases[] = {
      {folder / "a" / "b" / "Take.wav", Stereo48k(), ""},
      {folder / "Mono.wav", noChannels, "The device reported no usable audio format."},
      {folder / "Rate.wav", noRate, "The device reported no usable audio format."},
      {folder / "plain file" / "Take.wav", Stereo48k(),
       "The recording file could not be created."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    BroadcastWaveFileWriter writer;
    EXPECT_EQ(writer.Open(Wide(c.path), c.format), c.error.empty());
    EXPECT_EQ(writer.LastError(), c.error);
    EXPECT_EQ(std::filesystem::exists(c.path), c.error.empty());
  }
}

TEST(BroadcastWaveFileWriterTest, WritesOutsideAnOpenFile) {
  TempFolder folder("rhv-bwf");
  BroadcastWaveFileWriter writer;
  const float frame[2] = {0.5f, -0.5f};
  EXPECT_FALSE(writer.Write(frame, 1));
  EXPECT_EQ(writer.LastError(), "");
  ASSERT_TRUE(writer.Open(Wide(folder / "Take.wav"), Stereo48k()));
  EXPECT_TRUE(writer.Write(frame, 0));
  EXPECT_EQ(writer.FramesWritten(), 0);
  // Opening again closes the first file complete.
  ASSERT_TRUE(writer.Write(frame, 1));
  ASSERT_TRUE(writer.Open(Wide(folder / "Second.wav"), Stereo48k()));
  EXPECT_EQ(SizesOnDisk(folder / "Take.wav"), std::make_pair(690u, 8u));
  EXPECT_EQ(writer.FramesWritten(), 0);
  ASSERT_TRUE(writer.Close());
  EXPECT_FALSE(writer.Write(frame, 1));
}

TEST(BroadcastWaveFileWriterTest, OnlyBroadcastWaveIsMade) {
  EXPECT_NE(MakeAudioFileWriter(kBroadcastWaveFloatFormat), nullptr);
  for (int code : {-1, 1, 2, 99}) EXPECT_EQ(MakeAudioFileWriter(code), nullptr) << code;
}

}  // namespace
}  // namespace rhv::media
