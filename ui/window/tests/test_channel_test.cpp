#include "ui/window/test_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"
#include "ui/window/tests/headless_fixture.h"

namespace crl::ui {
namespace {

using testing::HeadlessWindowTest;

// Connects to the channel and sends one request; the answer, or nothing when refused.
std::optional<int64_t> Request(const std::filesystem::path& socket, uint32_t window,
                               uint32_t message, uint64_t wParam, int64_t lParam) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, socket.c_str(), socket.native().size());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  uint8_t request[24];
  std::memcpy(request, &window, 4);
  std::memcpy(request + 4, &message, 4);
  std::memcpy(request + 8, &wParam, 8);
  std::memcpy(request + 16, &lParam, 8);
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  std::optional<int64_t> answer;
  int64_t result = 0;
  if (::send(fd, request, sizeof request, MSG_NOSIGNAL) == sizeof request &&
      ::recv(fd, &result, sizeof result, MSG_WAITALL) == sizeof result) {
    answer = result;
  }
  ::close(fd);
  return answer;
}

class TestChannelTest : public HeadlessWindowTest {
 protected:
  explicit TestChannelTest(bool testMode = true) : HeadlessWindowTest(testMode) {
    ::chmod(runtime_.path().c_str(), 0700);
    platform::SetRuntimeFolderForTesting(runtime_.path());
  }
  ~TestChannelTest() override {
    TestChannel::Close();
    platform::SetRuntimeFolderForTesting({});
  }
  platform::testing::TempFolder runtime_;
};

class TestChannelOutsideTestModeTest : public TestChannelTest {
 protected:
  TestChannelOutsideTestModeTest() : TestChannelTest(false) {}
};

TEST_F(TestChannelOutsideTestModeTest, ThereIsNoChannelOutsideTestMode) {
  Open(std::make_shared<Element>());
  EXPECT_FALSE(TestChannel::Open());
  EXPECT_FALSE(TestChannel::IsOpen());
  EXPECT_FALSE(std::filesystem::exists(TestChannel::SocketPath()));
  // And the in-process path answers nothing for the picture messages either.
  EXPECT_EQ(window_->HandleTestMessage(0x8003, 1, 0), 0);
  EXPECT_EQ(window_->HandleTestMessage(0x8004, 0, 0), 0);
}

TEST_F(TestChannelTest, AnOwnerOnlySocketCarriesTheTestMessagesToTheWindow) {
  Open(std::make_shared<Element>());
  uint64_t seen = 0;
  window_->onTestCommand = [&](uint64_t w, int64_t) { seen = w; };
  ASSERT_TRUE(TestChannel::Open());
  struct stat info{};
  ASSERT_EQ(::lstat(TestChannel::SocketPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::optional<int64_t> answer;
  std::thread client([&] {
    answer = Request(TestChannel::SocketPath(), 0, 0x8007, 42, 0);
    PostToUiThread([] { PostQuit(0); });
  });
  RunMessageLoop();
  client.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, 1);
  EXPECT_EQ(seen, 42u);
}

TEST_F(TestChannelTest, AnotherUserCannotReachTheChannel) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  Open(std::make_shared<Element>());
  ASSERT_TRUE(TestChannel::Open());
  const std::filesystem::path socket = TestChannel::SocketPath();
  EXPECT_TRUE(platform::testing::RunUnprivileged(
      [&] { return !Request(socket, 0, 0x8007, 1, 0).has_value(); }));
}

}  // namespace
}  // namespace crl::ui
