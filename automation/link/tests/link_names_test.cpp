#include "automation/link/link_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/runtime/runtime_folder.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"

namespace crl::link {
namespace {

TEST(LinkNames, HashIsFnv1aOverTheBytes) {
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(UserIdHash(), Fnv1a64(std::to_string(getuid())));
}

TEST(LinkNames, NonceChangesTheNameButNeverItsLength) {
  const std::string a = LinkSocketFileName("nonce-a");
  const std::string b = LinkSocketFileName("nonce-b");
  const std::string empty = LinkSocketFileName("");
  EXPECT_NE(a, b);
  EXPECT_EQ(a.size(), std::string("crl-link-").size() + 16 + 1 + 16);
  EXPECT_EQ(b.size(), a.size());
  EXPECT_EQ(empty.size(), a.size());
  EXPECT_EQ(a.rfind("crl-link-", 0), 0u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef-", 9), std::string::npos);
}

TEST(LinkNames, SocketLivesInThePerUserRuntimeFolder) {
  platform::testing::TempFolder folder("crl-link-names");
  platform::SetRuntimeFolderForTesting(folder.path());
  EXPECT_EQ(MakePipeName("n"), (folder.path() / LinkSocketFileName("n")).string());
  platform::SetRuntimeFolderForTesting({});
}

TEST(LinkNames, AnotherUserGetsAnotherName) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to compute the name as another user";
  const std::string mine = LinkSocketFileName("shared nonce");
  EXPECT_TRUE(platform::testing::RunUnprivileged(
      [&] { return LinkSocketFileName("shared nonce") != mine; }));
}

}  // namespace
}  // namespace crl::link
