// The real D-Bus backends against a private bus of our own, with stand-ins for logind and the
// file manager, so that the requests are checked as the services would receive them.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files/posix_file.h"
#include "platform/system/keep_awake.h"
#include "platform/system/process_spawn.h"
#include "platform/system/shell.h"
#include "platform/system/shell_backend.h"
#include "platform/system/testing/private_bus.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using ::testing::ElementsAre;

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.login1.Manager">
    <method name="Inhibit">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="h" direction="out"/>
    </method>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg type="as" direction="in"/><arg type="s" direction="in"/>
    </method>
  </interface>
</node>)";

// Stand-ins for logind and the file manager, served from a thread of their own.
class FakeServices {
 public:
  explicit FakeServices(const std::string& address)
      : service_(
            address, kIntrospection, {"/org/freedesktop/login1", "/org/freedesktop/FileManager1"},
            [this](const std::string&, const std::string& method, GVariant* parameters,
                   GDBusMethodInvocation* invocation) { Answer(method, parameters, invocation); }) {
  }

  bool Ready() const { return service_.Connected(); }

  bool Own(const char* name) { return service_.Own(name); }
  bool Disown(const char* name) { return service_.Disown(name); }

  void RefuseInhibit(bool refuse) {
    std::lock_guard lock(mutex_);
    refuseInhibit_ = refuse;
  }
  std::vector<std::vector<std::string>> Calls() {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  // The service's end of the last lock it granted: it reports end of file once every holder of
  // the other end has closed it.
  int LockWatch() {
    std::lock_guard lock(mutex_);
    return lockWatch_.get();
  }

 private:
  void Answer(const std::string& method, GVariant* parameters, GDBusMethodInvocation* invocation) {
    std::vector<std::string> call{method};
    if (method == "Inhibit") {
      const gchar* texts[4];
      g_variant_get(parameters, "(&s&s&s&s)", &texts[0], &texts[1], &texts[2], &texts[3]);
      call.insert(call.end(), texts, texts + 4);
    } else {
      GVariantIter* uris = nullptr;
      const gchar* startup = nullptr;
      g_variant_get(parameters, "(as&s)", &uris, &startup);
      const gchar* uri = nullptr;
      while (g_variant_iter_next(uris, "&s", &uri))
        call.push_back(uri);
      g_variant_iter_free(uris);
      call.push_back(std::string("startup:") + startup);
    }
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    if (method != "Inhibit") {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (refuseInhibit_) {
      g_dbus_method_invocation_return_dbus_error(
          invocation, "org.freedesktop.DBus.Error.AccessDenied", "Permission denied");
    } else {
      int fds[2];
      if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
      lockWatch_.Reset(fds[0]);
      GUnixFDList* list = g_unix_fd_list_new();
      const gint index = g_unix_fd_list_append(list, fds[1], nullptr);
      ::close(fds[1]);
      g_dbus_method_invocation_return_value_with_unix_fd_list(invocation,
                                                              g_variant_new("(h)", index), list);
      g_object_unref(list);
    }
  }

  std::mutex mutex_;
  bool refuseInhibit_ = false;
  std::vector<std::vector<std::string>> calls_;
  UniqueFd lockWatch_;
  testing::StandInService service_;
};

class DbusBackendsTest : public testing::PrivateBusTest<FakeServices> {
 protected:
  void SetUp() override {
    PrivateBusTest::SetUp();
    if (IsSkipped()) return;
    systemBus_.emplace("DBUS_SYSTEM_BUS_ADDRESS", bus_->Address().c_str());
    previousPower_ = SetPowerRequestBackend(MakeLogindPowerRequestBackend());
    previousShell_ = SetShellBackend(MakeDesktopShellBackend());
  }
  void TearDown() override {
    if (previousPower_) SetPowerRequestBackend(previousPower_);
    if (previousShell_) SetShellBackend(previousShell_);
  }

  std::optional<testing::ScopedEnvironment> systemBus_;
  std::shared_ptr<PowerRequestBackend> previousPower_;
  std::shared_ptr<ShellBackend> previousShell_;
};

TEST_F(DbusBackendsTest, KeepAwakeHoldsALogindSleepLockUntilReleased) {
  ASSERT_TRUE(service_->Own("org.freedesktop.login1"));
  service_->RefuseInhibit(false);
  KeepAwakeRequest request(u"Exporting \"Trailer\" & more");
  ASSERT_TRUE(request.SetActive(true));
  EXPECT_THAT(NewCalls(), ElementsAre(ElementsAre("Inhibit", "sleep", "Corlane",
                                                  "Exporting \"Trailer\" & more", "block")));
  pollfd watch{service_->LockWatch(), POLLIN, 0};
  EXPECT_EQ(::poll(&watch, 1, 0), 0) << "the lock must be held while the request is active";

  EXPECT_TRUE(request.SetActive(false));
  EXPECT_EQ(::poll(&watch, 1, 5000), 1) << "releasing must close the lock";
  EXPECT_TRUE(service_->Disown("org.freedesktop.login1"));
}

TEST_F(DbusBackendsTest, ARefusedLockOrAMissingLogindLeavesTheRequestReleased) {
  KeepAwakeRequest request(u"Exporting");
  EXPECT_FALSE(request.SetActive(true));  // nobody owns the name

  ASSERT_TRUE(service_->Own("org.freedesktop.login1"));
  service_->RefuseInhibit(true);
  EXPECT_FALSE(request.SetActive(true));
  EXPECT_FALSE(request.IsActive());
  service_->RefuseInhibit(false);
  EXPECT_TRUE(service_->Disown("org.freedesktop.login1"));
}

TEST_F(DbusBackendsTest, RevealAsksTheFileManagerToSelectTheItem) {
  ASSERT_TRUE(service_->Own("org.freedesktop.FileManager1"));
  EXPECT_TRUE(RevealInExplorer(u"/srv/media/Take 1.mov"));
  EXPECT_THAT(NewCalls(),
              ElementsAre(ElementsAre("ShowItems", "file:///srv/media/Take%201.mov", "startup:")));
  EXPECT_TRUE(service_->Disown("org.freedesktop.FileManager1"));
}

TEST_F(DbusBackendsTest, ShowItemsFailsWithoutAFileManager) {
  // Asked of the backend directly: RevealInExplorer would go on to start a real opener.
  EXPECT_FALSE(MakeDesktopShellBackend()->ShowItems({"file:///srv/media/a.mov"}));
  EXPECT_TRUE(NewCalls().empty());
}

}  // namespace
}  // namespace crl::platform
