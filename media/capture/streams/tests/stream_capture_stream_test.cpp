#include "media/capture/streams/stream_capture_stream.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>

#include "media/capture/frames/capture_frame.h"
#include "media/capture/streams/tests/loopback_port.h"
#include "media/capture/testing/video_probe.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

extern char** environ;

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;
using crl::platform::testing::TempFolder;

bool HasProtocol(const std::string& name) {
  const auto run = crl::platform::testing::RunTool({"ffmpeg", "-hide_banner", "-protocols"});
  return run.output.find("  " + name + "\n") != std::string::npos;
}

// The ffmpeg program serving a short H.264 test picture with sound to one client.
class FeedServer {
 public:
  FeedServer(const std::string& format, const std::string& url, const std::string& audioCodec,
             const std::string& seconds, const std::vector<std::string>& urlOptions = {}) {
    // Every sound frame in a packet of its own, so that nothing waits in the server at its end.
    std::vector<std::string> args = {
        "ffmpeg", "-nostdin", "-loglevel", "quiet", "-re", "-f", "lavfi", "-i",
        "testsrc2=size=160x120:rate=25:duration=" + seconds, "-f", "lavfi", "-i",
        "sine=frequency=440:sample_rate=" + std::string(audioCodec == "aac" ? "48000" : "8000") +
            ":duration=" + seconds,
        "-c:v", "libx264", "-preset",
        "ultrafast", "-tune", "zerolatency", "-g", "10", "-c:a", audioCodec, "-pes_payload_size",
        "0", "-f", format};
    args.insert(args.end(), urlOptions.begin(), urlOptions.end());
    args.push_back(url);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~FeedServer() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  FeedServer(const FeedServer&) = delete;
  FeedServer& operator=(const FeedServer&) = delete;

  // The server ended (its one client was served). Once reaped, its pid is forgotten: the
  // number may soon name another process, which the destructor must not kill.
  bool Ended() {
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) pid_ = -1;
    return pid_ <= 0;
  }

 private:
  pid_t pid_ = -1;
};

struct Feed {
  int port = 0;
  std::string protocol;
  std::string serverFormat;
  std::string serverUrl;
  std::string clientUrl;
  std::string audioCodec;
  std::vector<std::string> serverOptions;
  // SRT drops what the server has not sent when it ends: a longer feed keeps most of it.
  std::string seconds = "0.5";
};

Feed FeedOfPort(const std::string& protocol, int number) {
  const std::string port = std::to_string(number);
  if (protocol == "tcp") {
    return {number, protocol, "mpegts", "tcp://127.0.0.1:" + port + "?listen=1",
            "tcp://127.0.0.1:" + port, "aac", {}};
  }
  if (protocol == "http") {
    return {number, protocol, "mpegts", "http://127.0.0.1:" + port + "/feed.ts",
            "http://127.0.0.1:" + port + "/feed.ts", "aac", {"-listen", "1"}};
  }
  if (protocol == "srt") {
    // More latency than the default, so that a loaded machine does not drop the feed's late
    // packets; libsrt refuses the connection from about half a second on.
    return {number, protocol, "mpegts",
            "srt://127.0.0.1:" + port + "?mode=listener",
            "srt://127.0.0.1:" + port + "?latency=200000", "aac", {}, "1.5"};
  }
  // G.711 sound, which MP4 does not take: the part keeps the picture.
  return {number, protocol, "flv", "rtmp://127.0.0.1:" + port + "/live/feed",
          "rtmp://127.0.0.1:" + port + "/live/feed", "pcm_mulaw", {"-listen", "1"}};
}

Feed FeedOf(const std::string& protocol) {
  Feed feed = FeedOfPort(protocol, testing::UnusedLoopbackPort());
  return feed;
}

// Whether a server listens on the feed's port: seen in the kernel's socket tables, so that no
// connection of the server's one client is spent on asking.
bool Listening(const Feed& feed) {
  char port[8];
  std::snprintf(port, sizeof(port), ":%04X", feed.port);
  const bool udp = feed.protocol == "srt";
  for (const char* table : {udp ? "/proc/net/udp" : "/proc/net/tcp",
                            udp ? "/proc/net/udp6" : "/proc/net/tcp6"}) {
    std::ifstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
      // Local address second; state 0A is a listening TCP socket, 07 a bound UDP one.
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      if (local.size() > 5 && local.compare(local.size() - 5, 5, port) == 0 &&
          state == (udp ? "07" : "0A")) {
        return true;
      }
    }
  }
  return false;
}

TEST(StreamCaptureStreamTest, RecordsFeedsOfEveryProtocolIntoPartsAndReconnects) {
  TempFolder folder("rhv-feeds");
  struct Running {
    Feed feed;
    std::unique_ptr<FeedServer> server;
    std::unique_ptr<StreamCaptureStream> stream;
    std::u16string path;
  };
  std::vector<Running> feeds;
  for (const char* protocol : {"tcp", "http", "srt", "rtmp"}) {
    if (!HasProtocol(protocol)) {
      std::cout << "This ffmpeg has no " << protocol << " protocol; that feed is not tried.\n";
      continue;
    }
    Running running;
    running.feed = FeedOf(protocol);
    running.server = std::make_unique<FeedServer>(running.feed.serverFormat,
                                                  running.feed.serverUrl, running.feed.audioCodec,
                                                  running.feed.seconds, running.feed.serverOptions);
    running.path = crl::platform::WidenText((folder / (std::string(protocol) + ".mp4")).string());
    feeds.push_back(std::move(running));
  }
  for (Running& running : feeds) {
    ASSERT_TRUE(Eventually([&] { return Listening(running.feed); })) << running.feed.protocol;
    running.stream = std::make_unique<StreamCaptureStream>();
    ASSERT_TRUE(running.stream->Start(running.feed.clientUrl, running.path, SteadyNanos()))
        << running.feed.protocol;
  }
  for (Running& running : feeds) {
    SCOPED_TRACE(running.feed.protocol);
    ASSERT_TRUE(Eventually([&] {
      return running.server->Ended() && !running.stream->Status().parts.empty();
    })) << crl::platform::NarrowText(running.stream->Status().statusText);
    std::size_t expectedParts = 1;
    if (running.feed.protocol == "tcp") {
      // The feed ended and comes back: the stream reconnects into its next part.
      ASSERT_TRUE(Eventually([&] { return running.stream->Status().reconnecting; }));
      EXPECT_NE(running.stream->Status().statusText.find(
                    u"Network feed interrupted. Reconnecting..."),
                std::u16string::npos);
      running.server = std::make_unique<FeedServer>(running.feed.serverFormat,
                                                    running.feed.serverUrl,
                                                    running.feed.audioCodec, running.feed.seconds);
      ASSERT_TRUE(Eventually([&] {
        return running.server->Ended() && running.stream->Status().parts.size() == 2;
      }));
      expectedParts = 2;
    }
    // Stopping interrupts whatever the stream waits for, and closes the part.
    running.stream->Stop();
    const StreamCaptureStatus status = running.stream->Status();
    EXPECT_FALSE(status.running);
    EXPECT_GT(status.packetsWritten, 0);
    ASSERT_EQ(status.parts.size(), expectedParts);
    EXPECT_EQ(status.parts[0].path, running.path);
    EXPECT_GE(status.parts[0].start, 0);
    if (expectedParts == 2) {
      EXPECT_NE(status.parts[1].path.find(u"tcp part "), std::u16string::npos);
      EXPECT_GT(status.parts[1].start, status.parts[0].start);
      EXPECT_GE(status.reconnects, 1);
    }
    for (const StreamCapturePart& part : status.parts) {
      const testing::ProbedVideo video =
          testing::ProbeVideo(crl::platform::NarrowText(part.path));
      ASSERT_TRUE(video.ok);
      EXPECT_EQ(video.codec, "h264");
      EXPECT_GT(video.frames, 5);
      EXPECT_EQ(video.keyFrames.front(), 0) << "a part starts at a key frame";
      // A part is fragmented: what a crash leaves after its first fragment plays.
      const testing::CutFile cut =
          testing::CutAfterFirstFragment(crl::platform::NarrowText(part.path));
      if (cut.fragments >= 2) {
        const testing::ProbedVideo kept = testing::ProbeVideo(cut.path);
        EXPECT_TRUE(kept.ok);
        EXPECT_GT(kept.frames, 0);
      } else {
        EXPECT_EQ(cut.fragments, 1u) << "a part's one fragment";
      }
      if (running.feed.audioCodec == "aac") {
        EXPECT_EQ(video.streams.size(), 2u);
        EXPECT_GT(video.audioPackets, 5);
      } else {
        EXPECT_EQ(video.streams.size(), 1u) << "G.711 is not what MP4 takes";
      }
    }
  }
}

}  // namespace
}  // namespace rhv::media::capture
