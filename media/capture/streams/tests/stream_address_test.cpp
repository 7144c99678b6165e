#include "media/capture/streams/stream_address.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/secrets/credential_store.h"
#include "platform/secrets/scripted_credential_backend.h"

namespace rhv::media::capture {
namespace {

using crl::platform::ScriptedCredentialBackend;

TEST(StreamAddressTest, ParsesHostsAndUserInformation) {
  struct Case {
    std::string address;
    bool valid;
    std::string host;
    bool userInfo;
  };
  const Case cases[] = {
      {"rtsp://user:secret@Cam.Local:554/stream", true, "Cam.Local", true},
      {"rtsp://[fe80::1]:554/live", true, "fe80::1", false},
      {"rtsp://[fe80::1]x/live", false, "", false},
      {"rtsp://[]:554", false, "", false},
      {"rtsp://[fe80::1/live", false, "", false},
      {"srt://cam:9000/a:b:c", true, "cam", false},
      {"udp://fe80::1:5000", true, "fe80::1:5000", false},
      {"http://@host/feed", true, "host", true},
      {"http://user@/feed", false, "", true},
      {"http:///feed", false, "", false},
      {"://host", false, "", false},
      {"ab", false, "", false},
      {"no scheme here", false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    const StreamUrlParts parts = ParseStreamUrl(c.address);
    EXPECT_EQ(parts.valid, c.valid);
    EXPECT_EQ(StreamHost(c.address), c.host);
    if (c.valid) {
      EXPECT_EQ(parts.userInfoEnd != kNoPosition, c.userInfo);
    }
  }
}

TEST(StreamAddressTest, CredentialTargetsNameSchemeHostAndPort) {
  struct Case {
    std::string address;
    std::string target;
  };
  const Case cases[] = {
      {"rtsp://Cam.Local:554/stream", "rhv.stream.rtsp://cam.local:554"},
      {"rtsp://cam/stream", "rhv.stream.rtsp://cam:554"},  // the scheme's own port
      {"http://cam:8080/feed", "rhv.stream.http://cam:8080"},
      {"HTTP://cam/feed", "rhv.stream.http://cam:80"},
      {"srt://cam:9000", "rhv.stream.srt://cam:9000"},
      {"rtsp://[FE80::1]:554/x", "rhv.stream.rtsp://fe80::1:554"},
      {"not an address", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(StreamCredentialTarget(c.address), c.target);
  }
  EXPECT_EQ(StreamCredentialTarget("rtsp://Cam:554/", true), "rhv.stream.rtsp://Cam:554");
}

// The store of the test's own for one test, the process's one again afterwards.
struct ScriptedStore {
  std::shared_ptr<ScriptedCredentialBackend> backend = std::make_shared<ScriptedCredentialBackend>();
  std::shared_ptr<crl::platform::CredentialBackend> previous =
      crl::platform::SetCredentialBackend(backend);
  ~ScriptedStore() { crl::platform::SetCredentialBackend(previous); }
};

TEST(StreamAddressTest, UserInformationMovesToTheStoreAndComesBackForTheSameServiceOnly) {
  ScriptedStore store;
  store.backend->QueueWriteAnswer(true);
  const std::optional<std::string> stripped =
      StripStreamCredentials("rtsp://user:s3cret@Cam.Local:554/stream");
  ASSERT_TRUE(stripped);
  EXPECT_EQ(*stripped, "rtsp://Cam.Local:554/stream");
  ASSERT_EQ(store.backend->Calls().size(), 1u);
  EXPECT_EQ(store.backend->Calls()[0].targetName, u"Corlane/rhv.stream.rtsp://cam.local:554");
  EXPECT_EQ(store.backend->Calls()[0].secret, "user:s3cret");

  store.backend->QueueReadAnswer(std::string("user:s3cret"));
  EXPECT_EQ(ResolveStreamCredentials(*stripped), "rtsp://user:s3cret@Cam.Local:554/stream");
  // Another service of the same host asks under its own key, never the camera's.
  EXPECT_EQ(ResolveStreamCredentials("http://Cam.Local:8080/feed"), "http://Cam.Local:8080/feed");
  const auto calls = store.backend->Calls();
  EXPECT_EQ(calls.back().targetName, u"Corlane/rhv.stream.http://Cam.Local:8080");
  EXPECT_EQ(calls[calls.size() - 2].targetName, u"Corlane/rhv.stream.http://cam.local:8080");

  // A store that refuses: the address with its password is kept nowhere.
  store.backend->QueueWriteAnswer(false);
  EXPECT_FALSE(StripStreamCredentials("srt://u:p@host:9000"));
  // Nothing to move.
  EXPECT_EQ(StripStreamCredentials("srt://host:9000"), "srt://host:9000");
  EXPECT_EQ(StripStreamCredentials("http://@host/x"), "http://host/x");
  EXPECT_EQ(ResolveStreamCredentials("rtsp://a:b@host/x"), "rtsp://a:b@host/x");
}

TEST(StreamAddressTest, OnlyNetworkProtocolsAreOpened) {
  struct Case {
    std::string address;
    bool supported;
  };
  const Case cases[] = {
      {"rtmp://host/live/key", true},   {"srt://host:9000", true},  {"http://host/feed.ts", true},
      {"tcp://host:5000", true},        {"RTMP://host/live", true}, {"pipe:0", false},
      {"/etc/passwd", false},           {"fd:3", false},            {"concat:a.ts|b.ts", false},
      {"file:///etc/passwd", false},    {"", false},                {"gopher://host", false},
      {"unknownproto://host", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(IsProtocolSupported(c.address), c.supported);
  }
  const std::string whitelist = StreamProtocolWhitelist();
  for (const char* local : {"file", "pipe", "fd", "concat", "subfile", "data"}) {
    EXPECT_EQ(("," + whitelist + ",").find(std::string(",") + local + ","), std::string::npos);
  }
}

TEST(StreamAddressTest, PartPaths) {
  EXPECT_EQ(StreamPartPath(u"/takes/3 Feed.mp4", 1), u"/takes/3 Feed part 2.mp4");
  EXPECT_EQ(StreamPartPath(u"/takes/3 Feed.mp4", 4), u"/takes/3 Feed part 5.mp4");
  EXPECT_EQ(StreamPartPath(u"/takes/Feed", 1), u"/takes/Feed part 2");
}

}  // namespace
}  // namespace rhv::media::capture
