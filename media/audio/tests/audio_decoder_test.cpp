#include "media/audio/audio_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "media/ffmpeg/readable_media.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;

std::u16string PathOf(const char* fixture) {
  return crl::platform::WidenText(Fixture(fixture).string());
}

// Serves one file's bytes from memory, as the source byte cache does.
class BytesOfFile final : public SourceBytesProvider {
 public:
  explicit BytesOfFile(const std::u16string& path) : path_(path) {
    std::ifstream in(crl::platform::NarrowText(path), std::ios::binary);
    bytes_ = std::make_shared<const MediaBytes>(std::istreambuf_iterator<char>(in),
                                                std::istreambuf_iterator<char>());
  }
  SharedMediaBytes Take(std::u16string_view path) override {
    ++asked;
    return path == path_ ? bytes_ : nullptr;
  }
  int asked = 0;

 private:
  std::u16string path_;
  SharedMediaBytes bytes_;
};

// Everything left in the decoder, read in uneven blocks.
std::vector<float> ReadAll(AudioDecoder& decoder, int channels) {
  std::vector<float> all;
  std::vector<float> block(1000 * static_cast<std::size_t>(channels));
  for (;;) {
    const std::uint64_t got = decoder.Read(block.data(), 1000);
    all.insert(
        all.end(), block.begin(),
        block.begin() + static_cast<std::ptrdiff_t>(got * static_cast<std::uint64_t>(channels)));
    if (got < 1000) return all;
  }
}

TEST(AudioDecoderTest, RateAndChannelsAreWhatTheCallerAsks) {
  struct Case {
    int rate;
    int channels;
    int wantRate;
    int wantChannels;
  };
  const Case cases[] = {{0, 0, 8000, 1},
                        {-5, -2, 8000, 1},
                        {44100, 2, 44100, 2},
                        {48000, 2, 48000, 2},
                        {96000, 6, 96000, 6}};
  for (const Case& c : cases) {
    AudioDecoder decoder = AudioDecoder::Create();
    ASSERT_TRUE(decoder.Open(PathOf("audio.wav"), -1, c.rate, c.channels)) << decoder.LastError();
    const std::vector<float> all = ReadAll(decoder, c.wantChannels);
    EXPECT_EQ(decoder.LastError(), "");
    // One second of sound, give or take the resampler's rounding at the end.
    const auto frames =
        static_cast<std::int64_t>(all.size() / static_cast<std::size_t>(c.wantChannels));
    EXPECT_NEAR(frames, c.wantRate, 2) << c.rate << "/" << c.channels;
  }
}

TEST(AudioDecoderTest, SixChannelsComeInTheDefaultOrder) {
  AudioDecoder decoder = AudioDecoder::Create();
  ASSERT_TRUE(decoder.Open(PathOf("six.wav"), -1, 48000, 6)) << decoder.LastError();
  float frame[6] = {};
  ASSERT_EQ(decoder.Read(frame, 1), 1u);
  for (int c = 0; c < 6; ++c)
    EXPECT_NEAR(frame[c], (c + 1) / 10.0f, 1e-6f) << c;
}

TEST(AudioDecoderTest, StreamChoice) {
  struct Case {
    const char* fixture;
    int index;
    bool opens;
  };
  const Case cases[] = {
      {"h264_1080p.mp4", -1, true}, {"h264_1080p.mp4", 0, true},  // 0 is the video stream
      {"h264_1080p.mp4", 99, true}, {"h264_1080p.mp4", 1, true},
      {"audio.flac", 0, true},      {"h264_576p.mp4", -1, false},
  };
  for (const Case& c : cases) {
    AudioDecoder decoder = AudioDecoder::Create();
    EXPECT_EQ(decoder.Open(PathOf(c.fixture), c.index, 48000, 2), c.opens)
        << c.fixture << " " << c.index;
    EXPECT_EQ(decoder.IsOpen(), c.opens);
    if (c.opens) {
      std::vector<float> block(200);
      EXPECT_EQ(decoder.Read(block.data(), 100), 100u) << c.fixture;
    } else {
      EXPECT_EQ(decoder.LastError(), "The media has no decodable audio stream.");
    }
  }
}

TEST(AudioDecoderTest, FilesThatDoNotOpenSayWhy) {
  struct Case {
    std::u16string path;
    const char* prefix;
  };
  const Case cases[] = {
      {PathOf("empty.mp4"), "FFmpeg could not "},
      {PathOf("text.mp4"), "FFmpeg could not open audio: "},
      {PathOf("audio.wav") + u".missing", "FFmpeg could not open audio: "},
      {u"/dev/zero", "FFmpeg could not open audio: "},
      {u"http://example.invalid/a.wav", "FFmpeg could not open audio: "},
  };
  for (const Case& c : cases) {
    AudioDecoder decoder = AudioDecoder::Create();
    EXPECT_FALSE(decoder.Open(c.path, -1, 48000, 2));
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(decoder.LastError().rfind(c.prefix, 0), 0u) << decoder.LastError();
    float sample[2];
    EXPECT_EQ(decoder.Read(sample, 1), 0u);
    EXPECT_FALSE(decoder.Seek(0));
  }
}

TEST(AudioDecoderTest, FormatsTheEditorDoesNotReadAreRefused) {
  for (const char* fixture : {"concat_list.mp4", "jpegxl.mp4"}) {
    AudioDecoder decoder = AudioDecoder::Create();
    EXPECT_FALSE(decoder.Open(PathOf(fixture), -1, 48000, 2)) << fixture;
    EXPECT_EQ(decoder.LastError(), kUnreadableMediaSentence) << fixture;
    BytesOfFile bytes(PathOf(fixture));
    EXPECT_FALSE(decoder.Open(PathOf(fixture), -1, 48000, 2, &bytes)) << fixture;
    EXPECT_EQ(decoder.LastError(), kUnreadableMediaSentence) << fixture << " in memory";
  }
}

// Every importable audio extension, and every video container with sound, in the codecs the
// editor writes or cameras use: what the editor refuses must not reach these.
TEST(AudioDecoderTest, EveryImportableSoundKindDecodes) {
  const std::vector<std::filesystem::path> files = rhv::media::testing::ImportableKinds("sounds");
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    AudioDecoder decoder = AudioDecoder::Create();
    ASSERT_TRUE(decoder.Open(crl::platform::WidenText(file.string()), -1, 48000, 2))
        << file.filename() << ": " << decoder.LastError();
    const std::vector<float> all = ReadAll(decoder, 2);
    EXPECT_EQ(decoder.LastError(), "") << file.filename();
    // 0.2 s of a tone, give or take the codecs' padding and priming.
    EXPECT_GT(all.size(), 2u * 4800) << file.filename();
    EXPECT_GT(*std::max_element(all.begin(), all.end()), 0.05f) << file.filename();
  }
}

TEST(AudioDecoderTest, ReadsThatDecodeNothing) {
  AudioDecoder unopened = AudioDecoder::Create();
  float sample[2];
  EXPECT_EQ(unopened.Read(sample, 1), 0u);
  AudioDecoder decoder = AudioDecoder::Create();
  ASSERT_TRUE(decoder.Open(PathOf("ramp.wav"), -1, 48000, 2));
  EXPECT_EQ(decoder.Read(nullptr, 10), 0u);
  EXPECT_EQ(decoder.Read(sample, 0), 0u);
  // Nothing was consumed: the first sample is still sample 0.
  ASSERT_EQ(decoder.Read(sample, 1), 1u);
  EXPECT_EQ(sample[0], 0.0f);
  AudioDecoder moved = std::move(decoder);
  EXPECT_FALSE(decoder.IsOpen());  // NOLINT(bugprone-use-after-move): moved-from is legal
  EXPECT_EQ(decoder.Read(sample, 1), 0u);
  EXPECT_FALSE(decoder.Seek(0));
  EXPECT_TRUE(moved.IsOpen());
}

TEST(AudioDecoderTest, EndOfStreamThenSeekToTheStartReadsItAgain) {
  AudioDecoder decoder = AudioDecoder::Create();
  ASSERT_TRUE(decoder.Open(PathOf("ramp.wav"), -1, 48000, 2));
  const std::vector<float> first = ReadAll(decoder, 2);
  ASSERT_EQ(first.size(), 96000u);
  for (std::size_t n = 0; n < 48000; n += 997) {
    ASSERT_EQ(first[2 * n], static_cast<float>(n) / 48000.0f) << n;
    ASSERT_EQ(first[2 * n + 1], -static_cast<float>(n) / 48000.0f) << n;
  }
  float sample[2];
  EXPECT_EQ(decoder.Read(sample, 1), 0u);
  EXPECT_EQ(decoder.Read(sample, 1), 0u);
  EXPECT_EQ(decoder.LastError(), "");
  ASSERT_TRUE(decoder.Seek(0));
  EXPECT_EQ(ReadAll(decoder, 2), first);
}

// The ramp's value names the sample, so the first sample after a seek shows where it landed.
TEST(AudioDecoderTest, SeekLandsOnTheSampleOfTheTime) {
  struct Case {
    std::int64_t ticks;
    std::int64_t sample;
  };
  const std::int64_t perSample = crl::kTicksPerSecond / 48000;  // 5292000
  const Case cases[] = {
      {0, 0},
      {-crl::kTicksPerSecond, 0},
      {perSample * 1000, 1000},
      {perSample * 4700, 4700},                  // inside the second compressed FLAC block
      {perSample * 4700 + perSample / 2, 4701},  // halves round away from zero
      {perSample * 4700 + perSample / 2 - 1, 4700},
      {crl::kTicksPerSecond / 2, 24000},
      {8475667200 * 7, 11211},  // seven frames at 30000/1001 end between two samples
      {perSample * 47999, 47999},
  };
  for (const char* fixture : {"ramp.wav", "ramp.flac"}) {
    AudioDecoder decoder = AudioDecoder::Create();
    ASSERT_TRUE(decoder.Open(PathOf(fixture), -1, 48000, 2)) << decoder.LastError();
    for (const Case& c : cases) {
      ASSERT_TRUE(decoder.Seek(c.ticks)) << decoder.LastError();
      float sample[4] = {};
      const std::uint64_t left = std::min<std::int64_t>(2, 48000 - c.sample);
      ASSERT_EQ(decoder.Read(sample, 2), left) << fixture << " " << c.ticks;
      const float tolerance = 1e-6f;  // 24-bit FLAC holds the ramp to about 1e-7
      EXPECT_NEAR(sample[0], static_cast<float>(c.sample) / 48000.0f, tolerance)
          << fixture << " at " << c.ticks;
      EXPECT_NEAR(sample[1], -static_cast<float>(c.sample) / 48000.0f, tolerance);
      if (c.sample < 47999) {
        EXPECT_NEAR(sample[2], static_cast<float>(c.sample + 1) / 48000.0f, tolerance);
      }
    }
    // Past the end there is nothing more to read.
    ASSERT_TRUE(decoder.Seek(2 * crl::kTicksPerSecond));
    float sample[2];
    EXPECT_EQ(decoder.Read(sample, 1), 0u) << fixture;
  }
}

// Once a FLAC file was read to its end, its demuxer refuses seeks into the last block; an earlier
// position and the sample trimming after it land on the same sample.
TEST(AudioDecoderTest, SeekNearTheEndAfterReadingToTheEnd) {
  const std::int64_t perSample = crl::kTicksPerSecond / 48000;
  for (const char* fixture : {"ramp.flac", "ramp.wav"}) {
    AudioDecoder decoder = AudioDecoder::Create();
    ASSERT_TRUE(decoder.Open(PathOf(fixture), -1, 48000, 2)) << decoder.LastError();
    for (const std::int64_t wanted : {47999, 47000, 43300, 47999, 100}) {
      ASSERT_EQ(ReadAll(decoder, 2).size() % 2, 0u);
      ASSERT_TRUE(decoder.Seek(wanted * perSample)) << fixture << " " << decoder.LastError();
      float sample[2] = {};
      ASSERT_EQ(decoder.Read(sample, 1), 1u) << fixture << " at sample " << wanted;
      EXPECT_NEAR(sample[0], static_cast<float>(wanted) / 48000.0f, 1e-6f)
          << fixture << " at sample " << wanted;
    }
  }
}

TEST(AudioDecoderTest, CancelStopsReadingWithoutAMessage) {
  struct Case {
    const char* what;
    bool throws;
  };
  for (const Case& c : {Case{"answers true", false}, Case{"throws", true}}) {
    int calls = 0;
    bool stop = false;
    AudioDecoder decoder = AudioDecoder::Create();
    ASSERT_TRUE(decoder.Open(PathOf("audio.flac"), -1, 48000, 2, nullptr, [&] {
      ++calls;
      if (stop && c.throws) throw std::runtime_error("stop");
      return stop;
    }));
    std::vector<float> block(2 * 48000);
    ASSERT_EQ(decoder.Read(block.data(), 100), 100u);
    stop = true;
    EXPECT_LT(decoder.Read(block.data(), 48000), 48000u) << c.what;
    EXPECT_TRUE(decoder.IsCancelled()) << c.what;
    EXPECT_EQ(decoder.LastError(), "");
    // Sticky until a new job takes the decoder.
    stop = false;
    EXPECT_EQ(decoder.Read(block.data(), 10), 0u);
    EXPECT_FALSE(decoder.Seek(0));
    decoder.SetCancelCallback([] { return false; });
    EXPECT_FALSE(decoder.IsCancelled());
    ASSERT_TRUE(decoder.Seek(0));
    EXPECT_EQ(decoder.Read(block.data(), 100), 100u);
    EXPECT_GT(calls, 0);
  }
}

TEST(AudioDecoderTest, CancelledBeforeOpeningLeavesNoMessage) {
  AudioDecoder decoder = AudioDecoder::Create();
  EXPECT_FALSE(decoder.Open(PathOf("audio.wav"), -1, 48000, 2, nullptr, [] { return true; }));
  EXPECT_TRUE(decoder.IsCancelled());
  EXPECT_EQ(decoder.LastError(), "");
}

TEST(AudioDecoderTest, MemoryInputGivesTheSameSamples) {
  for (const char* fixture : {"audio.flac", "h264_1080p.mp4"}) {
    AudioDecoder fromFile = AudioDecoder::Create();
    ASSERT_TRUE(fromFile.Open(PathOf(fixture), -1, 44100, 2));
    BytesOfFile bytes(PathOf(fixture));
    AudioDecoder fromMemory = AudioDecoder::Create();
    ASSERT_TRUE(fromMemory.Open(PathOf(fixture), -1, 44100, 2, &bytes)) << fromMemory.LastError();
    EXPECT_EQ(bytes.asked, 1);
    const std::vector<float> expected = ReadAll(fromFile, 2);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(ReadAll(fromMemory, 2), expected) << fixture;
  }
}

TEST(AudioDecoderTest, TruncatedFileDeliversWhatItHolds) {
  const std::filesystem::path whole = Fixture("ramp.flac");
  // Beside the test's own files, not among the fixtures that other test binaries share.
  const crl::platform::testing::TempFolder folder;
  const std::filesystem::path cut = folder / "ramp_cut.flac";
  {
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(cut, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  }
  AudioDecoder decoder = AudioDecoder::Create();
  ASSERT_TRUE(decoder.Open(crl::platform::WidenText(cut.string()), -1, 48000, 2));
  const std::vector<float> all = ReadAll(decoder, 2);
  EXPECT_GT(all.size(), 2u * 4608u);
  EXPECT_LT(all.size(), 2u * 48000u);
  // What came out is the ramp from its start, not noise.
  for (std::size_t n = 0; n < 4608; n += 101)
    EXPECT_NEAR(all[2 * n], static_cast<float>(n) / 48000.0f, 1e-6f);
}

// Joined files change their channel count mid-stream; the resampler must follow instead of
// reading a mono frame as if it had two planes.
TEST(AudioDecoderTest, StreamThatChangesItsChannelsMidwayDecodesToTheEnd) {
  AudioDecoder decoder = AudioDecoder::Create();
  ASSERT_TRUE(decoder.Open(PathOf("channels_change.mp3"), -1, 44100, 2)) << decoder.LastError();
  const std::vector<float> all = ReadAll(decoder, 2);
  EXPECT_EQ(decoder.LastError(), "");
  EXPECT_GT(all.size() / 2, 44100u * 9 / 10);  // both halves, not only the first
  for (const float value : all)
    ASSERT_TRUE(std::isfinite(value));
}

}  // namespace
}  // namespace rhv::media
