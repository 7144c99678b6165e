#include "platform/files/process_token.h"

#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

TEST(ProcessTokenTest, IsEightLowerHexDigitsFixedForTheProcess) {
  const std::u16string& token = ProcessToken();
  ASSERT_EQ(token.size(), 8u);
  EXPECT_EQ(token.find_first_not_of(u"0123456789abcdef"), std::u16string::npos)
      << NarrowText(token);
  EXPECT_EQ(&ProcessToken(), &token);

  std::u16string from_thread;
  std::thread([&] { from_thread = ProcessToken(); }).join();
  EXPECT_EQ(from_thread, token);
}

TEST(ProcessTokenTest, AForkedChildGetsItsOwnToken) {
  const std::string parent = NarrowText(ProcessToken());
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string mine = NarrowText(ProcessToken());
    _exit(write(fds[1], mine.data(), mine.size()) == 8 ? 0 : 1);
  }
  close(fds[1]);
  char buffer[8];
  std::size_t got = 0;
  while (got < sizeof buffer) {
    const ssize_t n = read(fds[0], buffer + got, sizeof buffer - got);
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_EQ(got, 8u);
  EXPECT_NE(std::string(buffer, 8), parent);
  EXPECT_EQ(NarrowText(ProcessToken()), parent);
}

}  // namespace
}  // namespace crl::platform
