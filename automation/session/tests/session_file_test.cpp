#include "automation/session/session_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"

namespace crl::automation {
namespace {

const std::string kNonce(64, 'a');

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class SessionFileTest : public ::testing::Test {
 protected:
  platform::testing::TempFolder folder_{"crl-session"};
  std::filesystem::path path_ = folder_ / "automation-session.json";
};

TEST_F(SessionFileTest, WritesSortedIndentedPrivateFileAndReadsItBack) {
  const AutomationSession session{1, 4321, kNonce, "/run/user/1/crl-link-x"};
  ASSERT_TRUE(WriteSessionFile(path_, session));
  EXPECT_EQ(ReadText(path_), "{\n  \"endpoint\": \"/run/user/1/crl-link-x\",\n  \"nonce\": \"" +
                                 kNonce +
                                 "\",\n  \"process_id\": 4321,\n  \"schema_version\": 1,\n"
                                 "  \"transport\": \"crl-link-local-user\"\n}\n");
  EXPECT_EQ(ModeOf(path_), 0600u);
  AutomationSession read;
  ASSERT_TRUE(ReadSessionFile(path_, &read));
  EXPECT_EQ(read.processId, 4321u);
  EXPECT_EQ(read.nonce, kNonce);
  EXPECT_EQ(read.endpoint, session.endpoint);

  // A second editor rewrites it; the previous file is kept as a private backup.
  ASSERT_TRUE(WriteSessionFile(path_, AutomationSession{1, 99, std::string(64, 'b'), "/e"}));
  EXPECT_EQ(ModeOf(path_), 0600u);
  EXPECT_EQ(ModeOf(folder_ / "automation-session.json.bak"), 0600u);
}

TEST_F(SessionFileTest, AnotherUserCannotReadTheNonce) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to read as another user";
  // Open the folder to everyone on purpose: the file's own mode must still keep them out.
  chmod(folder_.path().c_str(), 0755);
  ASSERT_TRUE(WriteSessionFile(path_, AutomationSession{1, 1, kNonce, "/e"}));
  std::string error;
  EXPECT_TRUE(
      platform::testing::RunUnprivileged([&] { return !ReadSessionFile(path_, nullptr, &error); }));
}

TEST_F(SessionFileTest, ReadingAcceptsOnlyValidFiles) {
  const std::string nonce = "\"nonce\":\"" + kNonce + "\"";
  const struct {
    std::string text;
    const char* error;  // nullptr: valid
  } cases[] = {
      {"{\"schema_version\":1,\"process_id\":7,\"endpoint\":\"e\"," + nonce + "}", nullptr},
      {"{\"schema_version\":1,\"process_id\":7,\"endpoint\":\"e\",\"nonce\":\"" +
           std::string(64, 'F') + "\",\"extra\":true,\"transport\":\"x\"}",
       nullptr},
      {"{\"schema_version\":1,\"process_id\":8589934592,\"endpoint\":\"e\"," + nonce + "}",
       nullptr},
      {"{\"schema_version\":\"1\",\"process_id\":7,\"endpoint\":\"e\"," + nonce + "}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":2,\"process_id\":7,\"endpoint\":\"e\"," + nonce + "}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":1,\"endpoint\":\"e\"," + nonce + "}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":1,\"process_id\":0,\"endpoint\":\"e\"," + nonce + "}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":1,\"process_id\":7,\"endpoint\":\"\"," + nonce + "}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":1,\"process_id\":7,\"endpoint\":\"e\",\"nonce\":\"" +
           std::string(63, 'a') + "\"}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":1,\"process_id\":7,\"endpoint\":\"e\",\"nonce\":\"" +
           std::string(65, 'a') + "\"}",
       "automation session file has invalid required fields"},
      {"{\"schema_version\":1,\"process_id\":7,\"endpoint\":\"e\",\"nonce\":\"" +
           std::string(63, 'a') + "g\"}",
       "automation session file has invalid required fields"},
      {"[]", "automation session file is not a JSON object"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.text);
    WriteText(path_, test.text);
    AutomationSession out;
    out.processId = 12345;
    std::string error;
    EXPECT_EQ(ReadSessionFile(path_, &out, &error), test.error == nullptr);
    if (test.error != nullptr) {
      EXPECT_EQ(error, test.error);
      EXPECT_EQ(out.processId, 12345u);
    }
  }
  std::string error;
  EXPECT_FALSE(ReadSessionFile(folder_ / "missing.json", nullptr, &error));
  EXPECT_EQ(error, "file not found");
  WriteText(path_, "{\"schema_version\":");
  EXPECT_FALSE(ReadSessionFile(path_, nullptr, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(SessionFileTest, RemovesOnlyAFileCarryingTheNonce) {
  ASSERT_TRUE(WriteSessionFile(path_, AutomationSession{1, 1, kNonce, "/e"}));
  RemoveSessionFileIfOwned(path_, std::string(64, 'b'));
  EXPECT_TRUE(std::filesystem::exists(path_));
  RemoveSessionFileIfOwned(path_, kNonce);
  EXPECT_FALSE(std::filesystem::exists(path_));
  RemoveSessionFileIfOwned(path_, kNonce);
  EXPECT_FALSE(std::filesystem::exists(path_));
}

}  // namespace
}  // namespace crl::automation
