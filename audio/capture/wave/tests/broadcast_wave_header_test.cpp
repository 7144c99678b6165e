#include "audio/capture/wave/broadcast_wave_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

std::uint64_t ReadLittleEndian(const std::uint8_t* bytes, int width) {
  std::uint64_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[i];
  return value;
}

std::string TextAt(const std::uint8_t* bytes, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(bytes), size);
}

TEST(BroadcastWaveHeaderTest, EveryFieldOfTheLayout) {
  AudioFileFormat format;
  format.sampleRate = 44100;
  format.channelCount = 3;
  format.originator = u"Reelhaven";
  format.description = u"Take 1";
  format.timeReference = 0x0000000123456789LL;
  const auto header = BroadcastWaveHeader(format);
  const std::string zeros28(28, '\0');
  const std::string zeros254(254, '\0');
  struct Field {
    std::size_t offset;
    std::size_t size;
    std::string text;        // compared when not empty
    std::uint64_t number;    // compared when the text is empty
  };
  const Field fields[] = {
      {0, 4, "RIFF", 0},
      {4, 4, "", 682},
      {8, 4, "WAVE", 0},
      {12, 4, "JUNK", 0},
      {16, 4, "", 28},
      {20, 28, zeros28, 0},
      {48, 4, "bext", 0},
      {52, 4, "", 602},
      {56, 256, "Take 1" + std::string(250, ' '), 0},
      {312, 32, "Reelhaven" + std::string(23, ' '), 0},
      {344, 32, std::string(32, ' '), 0},
      {376, 10, std::string(10, ' '), 0},
      {386, 8, std::string(8, ' '), 0},
      {394, 4, "", 0x23456789},
      {398, 4, "", 0x1},
      {402, 2, "", 1},
      {404, 254, zeros254, 0},
      {658, 4, "fmt ", 0},
      {662, 4, "", 16},
      {666, 2, "", 3},
      {668, 2, "", 3},
      {670, 4, "", 44100},
      {674, 4, "", 44100 * 3 * 4},
      {678, 2, "", 12},
      {680, 2, "", 32},
      {682, 4, "data", 0},
      {686, 4, "", 0},
  };
  std::size_t covered = 0;
  for (const Field& field : fields) {
    SCOPED_TRACE(field.offset);
    EXPECT_EQ(field.offset, covered) << "the table leaves no gap";
    covered = field.offset + field.size;
    const std::uint8_t* at = header.data() + field.offset;
    if (!field.text.empty()) {
      EXPECT_EQ(TextAt(at, field.size), field.text);
    } else {
      EXPECT_EQ(ReadLittleEndian(at, static_cast<int>(field.size)), field.number);
    }
  }
  EXPECT_EQ(covered, header.size());
}

TEST(BroadcastWaveHeaderTest, TextFieldsKeepPrintableAsciiOnly) {
  struct Case {
    std::u16string text;
    std::string field;  // the first bytes of the 256-byte field; spaces follow
  };
  const Case cases[] = {
      {u"short", "short"},
      {u"Gr\u00fc\u00dfe", "Gr__e"},
      {u"\u65e5\u672c", "__"},
      {u"a\U0001F3A4b", "a__b"},  // a surrogate pair is two units
      {u"tab\there", "tab_here"},
      {std::u16string(300, u'x'), std::string(256, 'x')},
  };
  for (const Case& c : cases) {
    const auto field = WaveTextField<256>(c.text);
    const std::string text(field.begin(), field.end());
    EXPECT_EQ(text, c.field + std::string(256 - c.field.size(), ' '));
  }
}

TEST(BroadcastWaveHeaderTest, ANegativeTimeReferenceIsZero) {
  AudioFileFormat format;
  format.timeReference = -5;
  const auto header = BroadcastWaveHeader(format);
  EXPECT_EQ(ReadLittleEndian(header.data() + 394, 8), 0u);
}

TEST(BroadcastWaveHeaderTest, SizesBecomeRf64PastWhatThirtyTwoBitsHold) {
  struct Case {
    std::int64_t frames;
    std::int32_t channels;
    bool rf64;
    std::uint32_t riffSize;
    std::uint32_t dataSize;
  };
  // 4 bytes a sample: the 32-bit RIFF size holds 682 + data bytes up to 0xFFFFFFFF.
  const std::int64_t lastMonoFrame = (0xFFFFFFFFLL - 682) / 4;
  const Case cases[] = {
      {0, 2, false, 682, 0},
      {48000, 2, false, 682 + 384000, 384000},
      {lastMonoFrame, 1, false, static_cast<std::uint32_t>(682 + lastMonoFrame * 4),
       static_cast<std::uint32_t>(lastMonoFrame * 4)},
      {lastMonoFrame + 1, 1, true, 0xFFFFFFFFu, 0xFFFFFFFFu},
      {3LL * 3600 * 48000, 2, false, 4147200682u, 4147200000u},  // three hours of stereo
      {4LL * 3600 * 48000, 2, true, 0xFFFFFFFFu, 0xFFFFFFFFu},  // four
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const WaveSizeFields sizes = BroadcastWaveSizes(c.frames, c.channels);
    const std::uint8_t* lead = sizes.lead.data();
    EXPECT_EQ(TextAt(lead, 4), c.rf64 ? "RF64" : "RIFF");
    EXPECT_EQ(ReadLittleEndian(lead + 4, 4), c.riffSize);
    EXPECT_EQ(TextAt(lead + 8, 4), "WAVE");
    EXPECT_EQ(TextAt(lead + 12, 4), c.rf64 ? "ds64" : "JUNK");
    EXPECT_EQ(ReadLittleEndian(lead + 16, 4), 28u);
    EXPECT_EQ(ReadLittleEndian(sizes.dataSize.data(), 4), c.dataSize);
    const std::uint64_t dataBytes = static_cast<std::uint64_t>(c.frames) * c.channels * 4;
    EXPECT_EQ(ReadLittleEndian(lead + 20, 8), c.rf64 ? dataBytes + 682 : 0);
    EXPECT_EQ(ReadLittleEndian(lead + 28, 8), c.rf64 ? dataBytes : 0);
    EXPECT_EQ(ReadLittleEndian(lead + 36, 8), c.rf64 ? static_cast<std::uint64_t>(c.frames) : 0);
    EXPECT_EQ(ReadLittleEndian(lead + 44, 4), 0u);
  }
}

// An independent reader takes the 64-bit sizes: the file is sparse, only its header is written.
TEST(BroadcastWaveHeaderTest, ReadersFollowTheSizesOfAnRf64File) {
  crl::platform::testing::TempFolder folder("rhv-bwf");
  const auto path = folder / "Long.wav";
  AudioFileFormat format;
  const std::int64_t frames = 4LL * 3600 * 48000;
  auto header = BroadcastWaveHeader(format);
  const WaveSizeFields sizes = BroadcastWaveSizes(frames, format.channelCount);
  std::memcpy(header.data(), sizes.lead.data(), sizes.lead.size());
  std::memcpy(header.data() + kWaveDataSizeOffset, sizes.dataSize.data(), sizes.dataSize.size());
  {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(header.data()), header.size());
  }
  std::filesystem::resize_file(path, kWaveHeaderBytes + frames * 8);
  const auto probe = crl::platform::testing::RunTool(
      {"ffprobe", "-v", "error", "-show_entries", "stream=codec_name,duration_ts", "-of",
       "default=nw=1", path.string()});
  ASSERT_EQ(probe.exit_code, 0) << probe.output;
  EXPECT_NE(probe.output.find("codec_name=pcm_f32le"), std::string::npos) << probe.output;
  EXPECT_NE(probe.output.find("duration_ts=" + std::to_string(frames)), std::string::npos)
      << probe.output;
}

}  // namespace
}  // namespace rhv::media
