#include "media/audio/native_audio_file_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "media/audio/audio_decoder.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint64_t Le(const Bytes& b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i)
    v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

std::uint64_t Be(const Bytes& b, std::size_t at, int n) {
  std::uint64_t v = 0;
  for (int i = 0; i < n; ++i)
    v = v << 8 | b[at + static_cast<std::size_t>(i)];
  return v;
}

NativeAudioFormat Format(std::int32_t container, std::int32_t kind, std::uint32_t rate,
                         std::uint16_t channels, std::uint16_t bits) {
  return NativeAudioFormat{container, kind, rate, channels, bits};
}

class NativeAudioWriterTest : public ::testing::Test {
 protected:
  // Writes the samples as one block and commits; the file's bytes.
  Bytes Write(const NativeAudioFormat& format, const std::vector<float>& samples,
              std::span<const NativeAudioChunk> chunks = {}) {
    NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
    EXPECT_TRUE(writer.Open(target_.u16string(), format, chunks)) << writer.LastError();
    EXPECT_TRUE(writer.WriteFrames(samples.data(), samples.size() / format.channels))
        << writer.LastError();
    EXPECT_TRUE(writer.Commit()) << writer.LastError();
    return ReadAll(target_);
  }

  crl::platform::testing::TempFolder temp_{"rhv-audio-writer"};
  fs::path target_ = temp_.path() / "out" / "sound.wav";
};

TEST_F(NativeAudioWriterTest, WavHeaders) {
  struct Case {
    NativeAudioFormat format;
    std::uint64_t formatSize, tag, byteRate, blockAlign, mask;
  };
  const Case cases[] = {
      {Format(0, 0, 16000, 1, 16), 16, 1, 32000, 2, 0},
      {Format(0, 1, 48000, 2, 32), 16, 3, 384000, 8, 0},
      {Format(0, 1, 48000, 3, 32), 40, 0xFFFE, 576000, 12, 0x0B},
      {Format(0, 0, 48000, 4, 16), 40, 0xFFFE, 384000, 8, 0x107},  // the order written: FL FR FC BC
      {Format(0, 0, 48000, 5, 16), 40, 0xFFFE, 480000, 10, 0x37},
      {Format(0, 1, 48000, 6, 32), 40, 0xFFFE, 1152000, 24, 0x3F},
      {Format(0, 0, 48000, 7, 16), 40, 0xFFFE, 672000, 14, 0x70F},
      {Format(0, 0, 48000, 8, 24), 40, 0xFFFE, 1152000, 24, 0x63F},
      {Format(0, 0, 8000, 9, 8), 40, 0xFFFE, 72000, 9, 0},
  };
  for (const Case& c : cases) {
    const Bytes file = Write(c.format, std::vector<float>(c.format.channels * 2u, 0.0f));
    const std::size_t dataAt = 20 + c.formatSize;
    ASSERT_GE(file.size(), dataAt + 8);
    EXPECT_EQ(Le(file, 16, 4), c.formatSize) << c.format.channels;
    EXPECT_EQ(Le(file, 20, 2), c.tag);
    EXPECT_EQ(Le(file, 22, 2), c.format.channels);
    EXPECT_EQ(Le(file, 28, 4), c.byteRate);
    EXPECT_EQ(Le(file, 32, 2), c.blockAlign);
    EXPECT_EQ(Le(file, 34, 2), c.format.bitsPerSample);
    if (c.formatSize == 40) {
      EXPECT_EQ(Le(file, 40, 4), c.mask) << c.format.channels;
      EXPECT_EQ(Le(file, 44, 4), c.format.sampleKind == 1 ? 3u : 1u);
    }
    EXPECT_EQ(std::string(file.begin() + static_cast<std::ptrdiff_t>(dataAt),
                          file.begin() + static_cast<std::ptrdiff_t>(dataAt + 4)),
              "data");
    EXPECT_EQ(Le(file, dataAt + 4, 4), 2 * c.blockAlign);
    EXPECT_EQ(Le(file, 4, 4), file.size() - 8);
  }
  // One second of mono 16 kHz silence: the textbook 44-byte header.
  const Bytes second = Write(Format(0, 0, 16000, 1, 16), std::vector<float>(16000, 0.0f));
  EXPECT_EQ(second.size(), 32044u);
  EXPECT_EQ(Le(second, 4, 4), 32036u);
  EXPECT_EQ(Le(second, 40, 4), 32000u);
}

TEST_F(NativeAudioWriterTest, SampleEncodings) {
  struct Case {
    const char* what;
    NativeAudioFormat format;
    std::vector<float> samples;
    Bytes data;
  };
  const Case cases[] = {
      {"8-bit WAV", Format(0, 0, 8000, 1, 8), {0.0f, -1.0f, 1.0f}, {128, 1, 255, 0}},  // padded
      {"8-bit AIFF", Format(1, 0, 8000, 1, 8), {0.0f, -1.0f}, {0, 0x81}},
      {"16-bit clamps", Format(0, 0, 8000, 2, 16), {1.5f, -1.5f}, {0xFF, 0x7F, 0x01, 0x80}},
      {"16-bit NaN is silence", Format(0, 0, 8000, 1, 16), {std::nanf("")}, {0, 0}},
      {"24-bit WAV", Format(0, 0, 8000, 1, 24), {0.5f}, {0x00, 0x00, 0x40, 0}},
      {"24-bit AIFF", Format(1, 0, 8000, 1, 24), {0.5f}, {0x40, 0x00, 0x00, 0}},
      {"32-bit float WAV", Format(0, 1, 8000, 1, 32), {1.0f}, {0x00, 0x00, 0x80, 0x3F}},
      {"64-bit float WAV", Format(0, 1, 8000, 1, 64), {-2.0f}, {0, 0, 0, 0, 0, 0, 0, 0xC0}},
  };
  for (const Case& c : cases) {
    const Bytes file = Write(c.format, c.samples);
    ASSERT_GE(file.size(), c.data.size()) << c.what;
    const Bytes tail(file.end() - static_cast<std::ptrdiff_t>(c.data.size()), file.end());
    EXPECT_EQ(tail, c.data) << c.what;
  }
}

TEST_F(NativeAudioWriterTest, AiffLayout) {
  const Bytes rate44 = Write(Format(1, 0, 44100, 1, 24), {0.25f});
  EXPECT_EQ(std::string(rate44.begin(), rate44.begin() + 4), "FORM");
  EXPECT_EQ(Bytes(rate44.begin() + 28, rate44.begin() + 38),
            (Bytes{0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Be(rate44, 22, 4), 1u);  // sample frames
  // One 3-byte frame: a pad byte that FORM counts and SSND does not.
  EXPECT_EQ(rate44.size(), 38u + 16u + 3u + 1u);
  EXPECT_EQ(Be(rate44, 4, 4), rate44.size() - 8);
  EXPECT_EQ(Be(rate44, 42, 4), 3u + 8u);
  const Bytes rate48 = Write(Format(1, 0, 48000, 2, 16), {0.0f, 0.0f});
  EXPECT_EQ(Bytes(rate48.begin() + 28, rate48.begin() + 38),
            (Bytes{0x40, 0x0E, 0xBB, 0x80, 0, 0, 0, 0, 0, 0}));
}

TEST_F(NativeAudioWriterTest, ExtraChunks) {
  std::vector<NativeAudioChunk> chunks(2);
  chunks[0].id = {'d', 'a', 't', 'a'};
  chunks[0].payload = {1, 2};
  chunks[1].id = {'L', 'I', 'S', 'T'};
  chunks[1].payload = {1, 2, 3, 4, 5};
  const Bytes file = Write(Format(0, 0, 8000, 1, 16), {0.0f}, chunks);
  EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40),
            "LIST");  // the "data" chunk was skipped
  EXPECT_EQ(Le(file, 40, 4), 5u);
  EXPECT_EQ(file[49], 0);  // pad byte
  EXPECT_EQ(std::string(file.begin() + 50, file.begin() + 54), "data");
  EXPECT_EQ(Le(file, 54, 4), 2u);
}

TEST_F(NativeAudioWriterTest, InvalidFormatsAreRefused) {
  const NativeAudioFormat cases[] = {
      Format(0, 0, 0, 1, 16),     Format(0, 0, 768001, 1, 16), Format(0, 0, 48000, 65, 16),
      Format(0, 0, 48000, 0, 16), Format(0, 0, 48000, 1, 12),  Format(1, 1, 48000, 1, 32),
      Format(0, 1, 48000, 1, 16), Format(2, 0, 48000, 1, 16),
  };
  for (const NativeAudioFormat& f : cases) {
    NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
    EXPECT_FALSE(writer.Open(target_.u16string(), f));
    EXPECT_EQ(writer.LastError(), "The native audio output format is invalid.");
  }
  NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
  EXPECT_FALSE(writer.Open(u"", Format(0, 0, 48000, 1, 16)));
  EXPECT_FALSE(fs::exists(target_.parent_path()));
}

TEST_F(NativeAudioWriterTest, StagingFileLifecycle) {
  auto stagingFiles = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(target_.parent_path()))
      n += entry.path() != target_;
    return n;
  };
  const float samples[2] = {0.1f, 0.2f};
  {
    NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
    ASSERT_TRUE(writer.Open(target_.u16string(), Format(0, 1, 48000, 2, 32)));
    ASSERT_TRUE(writer.WriteFrames(samples, 1));
    EXPECT_EQ(stagingFiles(), 1);
    EXPECT_FALSE(fs::exists(target_));  // nothing touches the target before Commit
  }
  EXPECT_EQ(stagingFiles(), 0);  // destroyed unfinished: the staging file went too
  std::u16string staged;
  {
    NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
    ASSERT_TRUE(writer.Open(target_.u16string(), Format(0, 1, 48000, 2, 32)));
    EXPECT_FALSE(writer.Finish(nullptr));
    EXPECT_EQ(writer.LastError(), "The native audio staging destination is missing.");
    ASSERT_TRUE(writer.Finish(&staged));
    EXPECT_EQ(writer.FramesWritten(), 0u);
  }
  EXPECT_TRUE(fs::exists(fs::path(staged)));  // handed off: the writer leaves it
  fs::remove(fs::path(staged));
  // Committing over an existing target keeps the old file as ".bak".
  std::ofstream(target_) << "old sound";
  NativeAudioFileWriter writer = NativeAudioFileWriter::Create();
  ASSERT_TRUE(writer.Open(target_.u16string(), Format(0, 1, 48000, 2, 32)));
  ASSERT_TRUE(writer.WriteFrames(samples, 1));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(writer.FramesWritten(), 1u);
  EXPECT_EQ(ReadAll(fs::path(target_.string() + ".bak")),
            (Bytes{'o', 'l', 'd', ' ', 's', 'o', 'u', 'n', 'd'}));
  EXPECT_EQ(ReadAll(target_).size(), 44u + 8u);
  EXPECT_FALSE(writer.WriteFrames(samples, 1));  // nothing is open any more
  EXPECT_TRUE(writer.WriteFrames(nullptr, 0));
}

TEST_F(NativeAudioWriterTest, WrittenFileDecodesToTheSamples) {
  std::vector<float> samples;
  for (int i = 0; i < 4800; ++i)
    samples.insert(samples.end(), {i / 4800.0f, -i / 4800.0f, 0.5f, -0.25f});
  Write(Format(0, 1, 48000, 4, 32), samples);
  AudioDecoder decoder = AudioDecoder::Create();
  ASSERT_TRUE(decoder.Open(target_.u16string(), -1, 48000, 4)) << decoder.LastError();
  std::vector<float> read(samples.size());
  ASSERT_EQ(decoder.Read(read.data(), 4800), 4800u);
  EXPECT_EQ(read, samples);  // the channel mask names the order the decoder reads back
}

}  // namespace
}  // namespace rhv::media
