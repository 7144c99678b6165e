#include "platform/secrets/secret_service_credential_backend.h"

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/secrets/credential_schema.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using testing::ScopedEnvironment;

// A socket that takes connections into its backlog and never says a word: a bus that hangs.
class SilentBus {
 public:
  SilentBus() {
    // Under /tmp itself: a socket path must fit in sun_path.
    if (folder_.path().empty()) return;
    path_ = (folder_ / "bus").string();
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof(address.sun_path) - 1);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd_, 8) != 0) {
      path_.clear();
    }
  }
  ~SilentBus() {
    if (fd_ >= 0) close(fd_);
    if (!path_.empty()) unlink(path_.c_str());
  }
  std::string Address() const { return path_.empty() ? std::string() : "unix:path=" + path_; }

 private:
  testing::TempFolder folder_{"crl-silent-bus", "/tmp"};
  std::string path_;
  int fd_ = -1;
};

// Must run before any test that reaches a real bus: GLib keeps the process's first working
// session bus connection, whatever the variable says later.
TEST(SecretServiceCredentialBackendTest, WithoutAUsableSessionBusItAnswersUnavailable) {
  const SilentBus silent;
  const std::string silentAddress = silent.Address();
  ASSERT_FALSE(silentAddress.empty());
  const struct {
    const char* what;
    const char* address;
  } cases[] = {
      {"no variable", nullptr},
      {"empty variable", ""},
      {"autolaunch", "autolaunch:"},
      {"nobody listening", "unix:path=/nonexistent-crl-folder/bus"},
      {"malformed", "not an address"},
      {"a bus that never answers", silentAddress.c_str()},
  };
  for (const auto& c : cases) {
    const ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS", c.address);
    SecretServiceCredentialBackend backend;
    EXPECT_FALSE(backend.Write(u"Corlane/test", "secret")) << c.what;
    EXPECT_EQ(backend.Read(u"Corlane/test"), std::nullopt) << c.what;
    EXPECT_FALSE(SecretServiceCredentialBackend::IsReachable()) << c.what;
  }
}

// Runs only where a Secret Service answers (a desktop session); CI has none. The items it
// writes are removed again.
class RealSecretServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SecretServiceCredentialBackend::IsReachable()) {
      GTEST_SKIP() << "no Secret Service answers on the session bus";
    }
    prefix_ = "Corlane/crl-test-" + std::to_string(getpid()) + "-";
  }
  void TearDown() override {
    for (const std::string& target : written_) {
      secret_password_clear_sync(CredentialSchema(), nullptr, nullptr, kCredentialTargetAttribute,
                                 target.c_str(), kCredentialUserAttribute, "Corlane", nullptr);
    }
  }

  std::u16string Target(const std::string& suffix) {
    written_.push_back(prefix_ + suffix);
    return WidenText(written_.back());
  }

  SecretServiceCredentialBackend backend;

 private:
  std::string prefix_;
  std::vector<std::string> written_;
};

TEST_F(RealSecretServiceTest, StoresReplacesAndReadsBackSecrets) {
  const std::u16string never = Target("never");
  EXPECT_EQ(backend.Read(never), std::nullopt);

  const std::u16string empty = Target("empty");
  ASSERT_TRUE(backend.Write(empty, ""));
  EXPECT_EQ(backend.Read(empty), std::string());

  const std::u16string twice = Target("twice");
  ASSERT_TRUE(backend.Write(twice, "first"));
  const std::string binary("second\0\xFF", 8);
  ASSERT_TRUE(backend.Write(twice, binary));
  EXPECT_EQ(backend.Read(twice), binary);

  const std::u16string unicode = Target("\xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87");
  ASSERT_TRUE(backend.Write(unicode, "u"));
  EXPECT_EQ(backend.Read(unicode), "u");
}

}  // namespace
}  // namespace crl::platform
