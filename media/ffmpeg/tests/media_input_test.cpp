#include "media/ffmpeg/media_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "media/ffmpeg/readable_media.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace rhv::media {
namespace {

using crl::platform::testing::TempFolder;

struct UrlCase {
  const char* url;
  const char* local;  // "" when refused
};

class LocalPathOfUrlTest : public ::testing::TestWithParam<UrlCase> {};

TEST_P(LocalPathOfUrlTest, OnlyLocalPathsPass) {
  EXPECT_EQ(LocalPathOfUrl(GetParam().url), GetParam().local) << GetParam().url;
}

INSTANTIATE_TEST_SUITE_P(Cases, LocalPathOfUrlTest,
                         ::testing::Values(UrlCase{"/media/clip.mp4", "/media/clip.mp4"},
                                           UrlCase{"file:/media/clip.mp4", "/media/clip.mp4"},
                                           UrlCase{"FILE:/media/clip.mp4", "/media/clip.mp4"},
                                           UrlCase{"relative/a.png", "relative/a.png"},
                                           UrlCase{"/dir:with/colon.mp4", "/dir:with/colon.mp4"},
                                           UrlCase{"http://example.invalid/a.ts", ""},
                                           UrlCase{"concat:/a.mp4|/b.mp4", ""},
                                           UrlCase{"pipe:0", ""}, UrlCase{"file:", ""},
                                           UrlCase{"file:pipe:0", ""}, UrlCase{"", ""}));

SharedMediaBytes Bytes(size_t count) {
  auto bytes = std::make_shared<MediaBytes>(count);
  std::iota(bytes->begin(), bytes->end(), 0);
  return bytes;
}

TEST(MemoryInputTest, ReadGivesWhatRemainsThenEndOfFile) {
  MemoryReader reader{Bytes(10), 0, {}};
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(MemoryInputRead(&reader, buffer, 4), 4);
  EXPECT_EQ(buffer[3], 3);
  EXPECT_EQ(MemoryInputRead(&reader, buffer, 16), 6);
  EXPECT_EQ(buffer[0], 4);
  EXPECT_EQ(MemoryInputRead(&reader, buffer, 16), AVERROR_EOF);
  EXPECT_EQ(MemoryInputRead(&reader, buffer, 0), AVERROR_EOF);
  MemoryReader empty;
  EXPECT_EQ(MemoryInputRead(&empty, buffer, 4), AVERROR_EOF);
  EXPECT_EQ(MemoryInputRead(nullptr, buffer, 4), AVERROR_EOF);
}

TEST(MemoryInputTest, ReadStopsWhenInterrupted) {
  MemoryReader reader{Bytes(10), 0, [] { return true; }};
  std::uint8_t buffer[4];
  EXPECT_EQ(MemoryInputRead(&reader, buffer, 4), AVERROR_EXIT);
  EXPECT_EQ(MemoryInputSeek(&reader, 0, SEEK_SET), AVERROR_EXIT);
}

struct SeekCase {
  std::int64_t start;
  std::int64_t offset;
  int whence;
  std::int64_t result;
};

class MemorySeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(MemorySeekTest, StaysInsideTheBytes) {
  const SeekCase& c = GetParam();
  MemoryReader reader{Bytes(100), c.start, {}};
  EXPECT_EQ(MemoryInputSeek(&reader, c.offset, c.whence), c.result);
  EXPECT_EQ(reader.position, c.result >= 0 && c.whence != AVSEEK_SIZE ? c.result : c.start);
}

constexpr std::int64_t kInvalid = AVERROR(EINVAL);
INSTANTIATE_TEST_SUITE_P(
    Cases, MemorySeekTest,
    ::testing::Values(SeekCase{0, 100, SEEK_SET, 100}, SeekCase{0, 101, SEEK_SET, kInvalid},
                      SeekCase{0, -1, SEEK_SET, kInvalid}, SeekCase{50, -50, SEEK_CUR, 0},
                      SeekCase{50, -51, SEEK_CUR, kInvalid}, SeekCase{50, 50, SEEK_CUR, 100},
                      SeekCase{0, -10, SEEK_END, 90}, SeekCase{0, 1, SEEK_END, kInvalid},
                      SeekCase{7, 0, AVSEEK_SIZE, 100},
                      SeekCase{0, 5, SEEK_SET | AVSEEK_FORCE, 5}, SeekCase{0, 0, 7, kInvalid},
                      SeekCase{10, INT64_MIN, SEEK_CUR, kInvalid},
                      SeekCase{10, INT64_MAX, SEEK_CUR, kInvalid}));

// The nested-open hook as FFmpeg calls it.
class NestedOpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = avformat_alloc_context();
    ASSERT_NE(context_, nullptr);
    InstallFileInput(context_);
  }
  void TearDown() override { avformat_free_context(context_); }
  int Open(const std::string& url, int flags = AVIO_FLAG_READ) {
    AVIOContext* io = nullptr;
    const int result = context_->io_open(context_, &io, url.c_str(), flags, nullptr);
    if (io != nullptr) {
      EXPECT_EQ(context_->io_close2(context_, io), 0);
    }
    return result;
  }
  AVFormatContext* context_ = nullptr;
  TempFolder folder_;
};

TEST_F(NestedOpenTest, OpensLocalRegularFilesOnly) {
  const std::filesystem::path file = folder_ / "part.bin";
  std::ofstream(file) << "data";
  EXPECT_EQ(Open(file.string()), 0);
  EXPECT_EQ(Open("file:" + file.string()), 0);
  EXPECT_EQ(Open(file.string(), AVIO_FLAG_WRITE), AVERROR(EPERM));
  EXPECT_EQ(Open("http://127.0.0.1:9/segment.ts"), AVERROR(EPERM));
  EXPECT_EQ(Open("concat:" + file.string()), AVERROR(EPERM));
  EXPECT_EQ(Open(folder_.path().string()), AVERROR(EISDIR));
  EXPECT_EQ(Open((folder_ / "missing.bin").string()), AVERROR(ENOENT));
  EXPECT_EQ(Open("/dev/zero"), AVERROR(EINVAL));
}

TEST_F(NestedOpenTest, AFifoIsRefusedWithoutBlocking) {
  const std::filesystem::path fifo = folder_ / "pipe.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Open(fifo.string()), AVERROR(EINVAL));
}

TEST(MediaFileTest, FailedOpensAndClosesFreeTheirInput) {
  TempFolder folder;
  const std::filesystem::path text = folder / "words.mp4";
  std::ofstream(text) << "not a video at all, only words that no demuxer takes";
  for (const std::filesystem::path& path :
       {text, folder / "missing.mp4", folder.path(), std::filesystem::path()}) {
    AVFormatContext* context = avformat_alloc_context();
    ASSERT_NE(context, nullptr);
    EXPECT_LT(OpenMediaFile(&context, path, nullptr), 0) << path;
    EXPECT_EQ(context, nullptr);
  }
}

// FFmpeg's playlist demuxer opens the files a list names by its own means, past the local-file
// input: a FIFO among them blocked the opener for ever.
TEST(MediaFileTest, APlaylistNamingAFifoIsRefusedWithoutBlocking) {
  TempFolder folder;
  const std::filesystem::path fifo = folder / "f.mp4";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path list = folder / "list.mp4";
  std::ofstream(list) << "ffconcat version 1.0\nfile 'f.mp4'\n";
  crl::platform::test_sync::Gate done;
  int result = 0;
  std::thread opener([&] {
    AVFormatContext* context = avformat_alloc_context();
    result = OpenMediaFile(&context, list, nullptr);
    CloseFormatInput(&context);
    done.Open();
  });
  const bool finished = done.Wait();
  if (!finished) {
    // A writer lets the blocked reader go, so the test ends.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
  }
  opener.join();
  EXPECT_TRUE(finished) << "opening the playlist blocked on the FIFO it names";
  EXPECT_EQ(result, kUnreadableMediaError);
}

// Formats outside what the editor reads are refused by file and from memory alike, whatever the
// file is named; what the editor reads still opens (the WAV test below).
TEST(MediaFileTest, FormatsTheEditorDoesNotReadAreRefused) {
  TempFolder folder;
  const std::filesystem::path clip = folder / "clip.wav";
  std::ofstream(clip) << "RIFF";
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"a playlist naming a file that exists",
       "ffconcat version 1.0\nfile '" + clip.string() + "'\n"},
      {"a damaged JPEG XL stream",
       std::string("\xff\x0a\x70\x72\x6f\x74\x6f\x63\x6f\x6c\x5f\x77\x68\x69\x74\x65\x6c"
                   "\x65\x78\x20\x66\x69\x6c\x65\x2c\x53\x54\x59\x4c\x45\xdc\x40\x0a\xff"
                   "\x0a\xff",
                   36)},
      {"a raw YUV stream", "YUV4MPEG2 W16000 H16000 F25:1 Ip A1:1 C420jpeg\nFRAME\n"},
      {"an FFmpeg metadata file", ";FFMETADATA1\ntitle=words\n"},
  };
  for (const Case& c : cases) {
    const std::filesystem::path file = folder / "input.mp4";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    AVFormatContext* context = avformat_alloc_context();
    EXPECT_EQ(OpenMediaFile(&context, file, nullptr), kUnreadableMediaError) << c.what;
    EXPECT_EQ(context, nullptr) << c.what;
    CloseFormatInput(&context);
    context = avformat_alloc_context();
    auto bytes = std::make_shared<MediaBytes>(c.bytes.begin(), c.bytes.end());
    EXPECT_EQ(OpenMediaBytes(&context, bytes, 4096, "", nullptr), kUnreadableMediaError)
        << c.what << " in memory";
    EXPECT_EQ(context, nullptr) << c.what;
    CloseFormatInput(&context);
  }
}

TEST(MediaFileTest, ReadsAFileOpenedByItselfAndClosesIt) {
  TempFolder folder;
  const std::filesystem::path wav = folder / "tone.wav";
  {
    // A minimal PCM WAV: 8 mono 16-bit samples at 8000 Hz.
    const unsigned char header[] = {'R', 'I', 'F', 'F', 52, 0, 0, 0, 'W', 'A', 'V', 'E', 'f',
                                    'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1f, 0, 0,
                                    0x80, 0x3e, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 16, 0,
                                    0, 0};
    std::ofstream out(wav, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header), sizeof header);
    out.write(std::string(16, '\0').data(), 16);
  }
  AVFormatContext* context = avformat_alloc_context();
  ASSERT_EQ(OpenMediaFile(&context, wav, nullptr), 0);
  ASSERT_NE(context, nullptr);
  EXPECT_GE(avformat_find_stream_info(context, nullptr), 0);
  ASSERT_EQ(context->nb_streams, 1u);
  EXPECT_EQ(context->streams[0]->codecpar->sample_rate, 8000);
  CloseFormatInput(&context);
  EXPECT_EQ(context, nullptr);

  std::ifstream in(wav, std::ios::binary);
  auto bytes = std::make_shared<MediaBytes>(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>());
  context = avformat_alloc_context();
  ASSERT_EQ(OpenMediaBytes(&context, bytes, 4096, "", nullptr), 0);
  EXPECT_GE(avformat_find_stream_info(context, nullptr), 0);
  EXPECT_EQ(context->streams[0]->codecpar->sample_rate, 8000);
  CloseFormatInput(&context);
}

}  // namespace
}  // namespace rhv::media
