#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "automation/link/link_names.h"
#include "automation/link/native_transport.h"
#include "platform/runtime/runtime_folder.h"
#include "platform/testing/child_process.h"
#include "platform/testing/temp_folder.h"

namespace crl::link::detail {
namespace {

using platform::testing::ChildProcess;

class SocketTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(runtime_.path().empty());
    platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  void TearDown() override { platform::SetRuntimeFolderForTesting({}); }

  static LinkEndpointConfig Config(bool listen, std::uint64_t peerProcess = 0) {
    LinkEndpointConfig config;
    config.applicationId = "test";
    config.sessionNonce = "transport-nonce";
    config.listen = listen;
    config.peerProcessId = peerProcess;
    return config;
  }

  // Reads until `wanted` bytes arrived or the peer stopped sending.
  static std::string ReadBytes(NativeTransport& transport, std::size_t wanted,
                               std::size_t* largestRead = nullptr) {
    std::string all;
    std::string piece;
    std::atomic<bool> stop{false};
    int idleTurns = 0;
    while (all.size() < wanted && idleTurns < 400) {
      const ReadStatus status = transport.Read(&piece, 25, stop, nullptr);
      if (status == ReadStatus::Idle) {
        ++idleTurns;
        continue;
      }
      if (status != ReadStatus::Data) break;
      if (largestRead != nullptr) *largestRead = std::max(*largestRead, piece.size());
      all += piece;
    }
    return all;
  }

  static std::string SocketPath() { return MakePipeName("transport-nonce"); }

  // Opens as listener, giving up at the shared deadline instead of waiting for ever.
  static bool OpenListener(NativeTransport& transport, std::string* error = nullptr) {
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable changed;
    bool done = false;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!changed.wait_for(lock, platform::test_sync::kDeadline, [&] { return done; }))
        stop = true;
    });
    const bool opened = transport.Open(Config(true), stop, error);
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    changed.notify_all();
    watchdog.join();
    return opened;
  }

  // A client as the endpoint runs one: a connection that closes before it was served (it landed
  // while the listener handed over its previous client) is made again.
  static int ServedClient(const std::string& hello, const std::string& answer) {
    auto transport = CreateNativeTransport();
    std::atomic<bool> stop{false};
    const bool served = platform::test_sync::Eventually([&] {
      transport->Close();
      return transport->Open(Config(false), stop, nullptr) &&
             transport->Write(hello, stop, nullptr) &&
             ReadBytes(*transport, answer.size()) == answer;
    });
    return served ? 0 : 1;
  }

  platform::testing::TempFolder runtime_{"crl-link-transport"};
  std::atomic<bool> stop_{false};
};

TEST_F(SocketTransport, StopEndsAWaitingListenerQuietly) {
  auto listener = CreateNativeTransport();
  bool opened = true;
  std::string error = "untouched";
  std::thread waiting([&] { opened = listener->Open(Config(true), stop_, &error); });
  ASSERT_TRUE(
      platform::test_sync::Eventually([] { return std::filesystem::exists(SocketPath()); }));
  stop_ = true;
  waiting.join();
  EXPECT_FALSE(opened);
  EXPECT_EQ(error, "untouched");
  EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

TEST_F(SocketTransport, ClientStartedFirstConnectsOnceTheListenerExistsAndBytesArriveWhole) {
  std::string big(200000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i)
    big[i] = static_cast<char>('a' + i % 26);
  ChildProcess client([&] { return ServedClient(big, "done\n"); });
  auto listener = CreateNativeTransport();
  ASSERT_TRUE(OpenListener(*listener));
  EXPECT_EQ(listener->Name(), SocketPath());
  std::size_t largestRead = 0;
  EXPECT_EQ(ReadBytes(*listener, big.size(), &largestRead), big);
  EXPECT_LE(largestRead, kReadChunk);
  EXPECT_TRUE(listener->Write("done\n", stop_, nullptr));
  EXPECT_EQ(client.Wait(), 0);
}

TEST_F(SocketTransport, OneClientAtATimeTheOtherWaitsItsTurn) {
  ChildProcess first([] { return ServedClient("A", "bye"); });
  ChildProcess second([] { return ServedClient("B", "bye"); });
  std::string served;
  for (int turn = 0; turn < 8 && served.size() < 2; ++turn) {
    auto listener = CreateNativeTransport();
    ASSERT_TRUE(OpenListener(*listener));
    // Nothing listens while a client is served: the other finds no socket and retries.
    EXPECT_FALSE(std::filesystem::exists(SocketPath()));
    const std::string name = ReadBytes(*listener, 1);
    if (name.empty()) continue;
    served += name;
    EXPECT_TRUE(listener->Write("bye", stop_, nullptr));
    listener->Close();
  }
  std::sort(served.begin(), served.end());
  EXPECT_EQ(served, "AB");
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
}

TEST_F(SocketTransport, APeerThatLeavesShowsAsClosedReadAndAQuietWriteFailure) {
  ChildProcess client([] {
    auto transport = CreateNativeTransport();
    std::atomic<bool> stop{false};
    return transport->Open(Config(false), stop, nullptr) ? 0 : 1;
  });
  auto listener = CreateNativeTransport();
  ASSERT_TRUE(OpenListener(*listener));
  EXPECT_EQ(client.Wait(), 0);
  std::string piece;
  EXPECT_EQ(listener->Read(&piece, 1000, stop_, nullptr), ReadStatus::Closed);
  std::string error;
  bool written = true;
  for (int attempt = 0; attempt < 64 && written; ++attempt)
    written = listener->Write(std::string(kWriteChunk, 'x'), stop_, &error);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "");
  listener->Close();
  EXPECT_EQ(listener->Read(&piece, 1, stop_, nullptr), ReadStatus::Closed);
}

TEST_F(SocketTransport, ClientRefusesAServerThatIsNotTheSessionFilesProcess) {
  ChildProcess server([] {
    for (int turn = 0; turn < 20; ++turn) {
      auto transport = CreateNativeTransport();
      std::atomic<bool> stop{false};
      if (!transport->Open(Config(true), stop, nullptr)) return 1;
      transport->Write("ok", stop, nullptr);
      if (ReadBytes(*transport, 1) == "y") return 0;
    }
    return 2;
  });
  auto client = CreateNativeTransport();
  std::string error;
  EXPECT_FALSE(
      client->Open(Config(false, static_cast<std::uint64_t>(server.Pid()) + 1), stop_, &error));
  EXPECT_NE(error.find("session file"), std::string::npos) << error;
  // A client that connected while the listener was handing over its previous client finds its
  // connection closed, as any client that loses its server does, and connects again.
  EXPECT_TRUE(platform::test_sync::Eventually([&] {
    client->Close();
    return client->Open(Config(false, static_cast<std::uint64_t>(server.Pid())), stop_, &error) &&
           ReadBytes(*client, 2) == "ok" && client->Write("y", stop_, nullptr);
  }));
  EXPECT_EQ(server.Wait(), 0);
}

TEST_F(SocketTransport, ListenerRefusesAClientOfAnotherUserEvenIfTheSocketWereOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  // The runtime folder already keeps other users out; open the way on purpose to show that the
  // peer check alone still refuses them. The child reaches the socket through a path descriptor
  // taken before it drops its privileges.
  ChildProcess intruder([] {
    if (!platform::test_sync::Eventually([] { return std::filesystem::exists(SocketPath()); }))
      return 1;
    chmod(SocketPath().c_str(), 0666);
    const int path = open(SocketPath().c_str(), O_PATH | O_CLOEXEC);
    if (path < 0 || setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
      return 2;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string alias = "/proc/self/fd/" + std::to_string(path);
    std::memcpy(address.sun_path, alias.c_str(), alias.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 3;
    char byte;
    return read(fd, &byte, 1) <= 0 ? 0 : 4;  // the listener hangs up without a word
  });
  auto listener = CreateNativeTransport();
  std::string error;
  EXPECT_FALSE(OpenListener(*listener, &error));
  EXPECT_NE(error.find("user 65534"), std::string::npos) << error;
  listener->Close();
  EXPECT_EQ(intruder.Wait(), 0);
}

}  // namespace
}  // namespace crl::link::detail
