#include "platform/secrets/credential_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/secrets/scripted_credential_backend.h"

namespace crl::platform {
namespace {

using Operation = ScriptedCredentialBackend::Operation;

class CredentialStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetCredentialBackend(script); }
  void TearDown() override { SetCredentialBackend(previous_); }

  std::shared_ptr<ScriptedCredentialBackend> script = std::make_shared<ScriptedCredentialBackend>();

 private:
  std::shared_ptr<CredentialBackend> previous_;
};

TEST(CredentialTargetNameTest, PrefixesTheKeyInItsUtf16Form) {
  EXPECT_EQ(CredentialTargetName("rtsp/cam1.local"), u"Corlane/rtsp/cam1.local");
  EXPECT_EQ(CredentialTargetName("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87 \xF0\x9F\x94\x91"),
            u"Corlane/\u043A\u043B\u044E\u0447 \U0001F511");
  EXPECT_EQ(CredentialTargetName("bad\xFF"), u"Corlane/bad\uFFFD");
}

TEST_F(CredentialStoreTest, OperationsReachTheStoreUnderTheTargetNameWithTheSecretUnchanged) {
  const std::string binary("user:p\0ss\xFF", 10);
  script->QueueWriteAnswer(true);
  script->QueueWriteAnswer(true);
  script->QueueReadAnswer(binary);
  script->QueueReadAnswer(std::string());

  EXPECT_TRUE(WriteCredential("cam", binary));
  EXPECT_TRUE(WriteCredential("\xC3\xA9t\xC3\xA9", ""));
  EXPECT_EQ(ReadCredential("cam"), binary);
  EXPECT_EQ(ReadCredential("\xC3\xA9t\xC3\xA9"), std::string());
  // Queues exhausted: the store answers as one that cannot be reached.
  EXPECT_EQ(ReadCredential("cam"), std::nullopt);
  EXPECT_FALSE(WriteCredential("cam", "x"));

  const auto calls = script->Calls();
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0].operation, Operation::Write);
  EXPECT_EQ(calls[0].targetName, u"Corlane/cam");
  EXPECT_EQ(calls[0].secret, binary);
  EXPECT_EQ(calls[1].targetName, u"Corlane/\u00E9t\u00E9");
  EXPECT_EQ(calls[1].secret, "");
  EXPECT_EQ(calls[2].operation, Operation::Read);
  EXPECT_EQ(calls[2].targetName, u"Corlane/cam");
  EXPECT_EQ(calls[3].targetName, u"Corlane/\u00E9t\u00E9");
}

TEST_F(CredentialStoreTest, EmptyKeyNeverReachesTheStore) {
  script->QueueReadAnswer(std::string("secret"));
  script->QueueWriteAnswer(true);
  EXPECT_EQ(ReadCredential(""), std::nullopt);
  EXPECT_FALSE(WriteCredential("", "secret"));
  EXPECT_TRUE(script->Calls().empty());
}

TEST_F(CredentialStoreTest, UnavailableStoreFindsNothingAndStoresNothing) {
  SetCredentialBackend(std::make_shared<UnavailableCredentialBackend>());
  EXPECT_FALSE(WriteCredential("cam", "secret"));
  EXPECT_EQ(ReadCredential("cam"), std::nullopt);
}

}  // namespace
}  // namespace crl::platform
