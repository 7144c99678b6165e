#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>

#include "media/capture/frames/capture_frame.h"
#include "media/capture/streams/tests/loopback_port.h"
#include "media/capture/streams/stream_capture_stream.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;
using crl::platform::testing::TempFolder;

TEST(StreamCaptureStopTest, AFeedThatNeverAnswersIsGivenUpAndLeavesNoFile) {
  TempFolder folder("rhv-feeds");
  StreamCaptureStream stream;
  const std::filesystem::path path = folder / "Feed.mp4";
  ASSERT_TRUE(stream.Start("tcp://127.0.0.1:" + std::to_string(testing::UnusedLoopbackPort()),
                           crl::platform::WidenText(path.string()), SteadyNanos()));
  ASSERT_TRUE(Eventually([&] { return stream.Status().failed; }));
  const StreamCaptureStatus status = stream.Status();
  EXPECT_FALSE(status.running);
  EXPECT_EQ(status.statusText,
            u"The network feed delivered no media after 3 attempts. Check the feed address and "
            u"network connection, then start a new take.");
  EXPECT_TRUE(status.parts.empty());
  stream.Stop();
  EXPECT_TRUE(folder.Names().empty());
}

TEST(StreamCaptureStopTest, StopEndsAWaitingReadAtOnce) {
  TempFolder folder("rhv-feeds");
  // A listener that accepts and never sends: the read would wait for its whole time-out.
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  const int port = testing::BindToFreeLoopbackPort(listener);
  ::listen(listener, 4);
  StreamCaptureStream stream;
  ASSERT_TRUE(stream.Start("tcp://127.0.0.1:" + std::to_string(port),
                           crl::platform::WidenText((folder / "Feed.mp4").string()),
                           SteadyNanos()));
  EXPECT_TRUE(stream.Status().running);
  stream.Stop();
  EXPECT_FALSE(stream.Status().running);
  EXPECT_FALSE(stream.Status().failed);
  ::close(listener);
}

TEST(StreamCaptureStopTest, RefusesWhatIsNotANetworkFeed) {
  struct Case {
    std::string address;
    std::u16string sentence;
  };
  const Case cases[] = {
      {"", u"A stream URL and an output file are required."},
      {"pipe:0",
       u"A stream address must start with a network protocol, such as rtmp://, srt:// or http://."},
      {"/etc/passwd",
       u"A stream address must start with a network protocol, such as rtmp://, srt:// or http://."},
      {"file:///etc/passwd",
       u"This build cannot open file feeds. Install a build that includes this network protocol, "
       u"then try again."},
      {"Nope://host",
       u"This build cannot open Nope feeds. Install a build that includes this network protocol, "
       u"then try again."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    StreamCaptureStream stream;
    EXPECT_FALSE(stream.Start(c.address, u"/tmp/never.mp4", SteadyNanos()));
    EXPECT_TRUE(stream.Status().failed);
    EXPECT_FALSE(stream.Status().running);
    EXPECT_EQ(stream.Status().statusText, c.sentence);
  }
}

}  // namespace
}  // namespace rhv::media::capture
