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
#include "platform/system/tests/private_bus.h"
#include "platform/system/tests/test_support.h"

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
  explicit FakeServices(const std::string& address) {
    thread_ = std::thread([this, address] { Serve(address); });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_; });
  }
  ~FakeServices() {
    if (loop_ != nullptr) {
      g_main_context_invoke(
          context_,
          [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(loop));
            return G_SOURCE_REMOVE;
          },
          loop_);
    }
    thread_.join();
  }

  bool Ready() const { return connection_ != nullptr; }

  bool Own(const char* name) { return BusCall("RequestName", g_variant_new("(su)", name, 4u)); }
  bool Disown(const char* name) { return BusCall("ReleaseName", g_variant_new("(s)", name)); }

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
  bool BusCall(const char* method, GVariant* parameters) {
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        method, parameters, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 code = 0;
    g_variant_get(reply, "(u)", &code);
    g_variant_unref(reply);
    return code == 1;
  }

  void Serve(const std::string& address) {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    guint ids[2] = {0, 0};
    if (connection_ != nullptr) {
      static const GDBusInterfaceVTable vtable = {&FakeServices::OnCall, nullptr, nullptr, {}};
      ids[0] =
          g_dbus_connection_register_object(connection_, "/org/freedesktop/login1",
                                            node->interfaces[0], &vtable, this, nullptr, nullptr);
      ids[1] =
          g_dbus_connection_register_object(connection_, "/org/freedesktop/FileManager1",
                                            node->interfaces[1], &vtable, this, nullptr, nullptr);
      loop_ = g_main_loop_new(context_, FALSE);
    }
    {
      std::lock_guard lock(mutex_);
      started_ = true;
    }
    changed_.notify_all();
    if (loop_ != nullptr) g_main_loop_run(loop_);

    for (guint id : ids) {
      if (id != 0) g_dbus_connection_unregister_object(connection_, id);
    }
    if (connection_ != nullptr) {
      g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
    }
    if (loop_ != nullptr) g_main_loop_unref(loop_);
    g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  static void OnCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer self) {
    static_cast<FakeServices*>(self)->Answer(method, parameters, invocation);
  }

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

  std::thread thread_;
  GMainContext* context_ = nullptr;
  GMainLoop* loop_ = nullptr;
  GDBusConnection* connection_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool started_ = false;
  bool refuseInhibit_ = false;
  std::vector<std::vector<std::string>> calls_;
  UniqueFd lockWatch_;
};

class DbusBackendsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new testing::TempFolder();
    bus_ = new testing::PrivateBus(folder_->Path());
    if (!bus_->Address().empty()) services_ = new FakeServices(bus_->Address());
  }
  static void TearDownTestSuite() {
    delete services_;
    delete bus_;
    delete folder_;
    services_ = nullptr;
    bus_ = nullptr;
    folder_ = nullptr;
  }
  void SetUp() override {
    if (services_ == nullptr || !services_->Ready()) GTEST_SKIP() << "dbus-daemon could not run";
    systemBus_.emplace("DBUS_SYSTEM_BUS_ADDRESS", bus_->Address().c_str());
    sessionBus_.emplace("DBUS_SESSION_BUS_ADDRESS", bus_->Address().c_str());
    previousPower_ = SetPowerRequestBackend(MakeLogindPowerRequestBackend());
    previousShell_ = SetShellBackend(MakeDesktopShellBackend());
    callsBefore_ = services_->Calls().size();
  }
  void TearDown() override {
    if (previousPower_) SetPowerRequestBackend(previousPower_);
    if (previousShell_) SetShellBackend(previousShell_);
  }
  std::vector<std::vector<std::string>> NewCalls() {
    auto calls = services_->Calls();
    return {calls.begin() + static_cast<std::ptrdiff_t>(callsBefore_), calls.end()};
  }

  static inline testing::TempFolder* folder_ = nullptr;
  static inline testing::PrivateBus* bus_ = nullptr;
  static inline FakeServices* services_ = nullptr;
  std::optional<testing::ScopedEnvironment> systemBus_;
  std::optional<testing::ScopedEnvironment> sessionBus_;
  std::shared_ptr<PowerRequestBackend> previousPower_;
  std::shared_ptr<ShellBackend> previousShell_;
  std::size_t callsBefore_ = 0;
};

TEST_F(DbusBackendsTest, KeepAwakeHoldsALogindSleepLockUntilReleased) {
  ASSERT_TRUE(services_->Own("org.freedesktop.login1"));
  services_->RefuseInhibit(false);
  KeepAwakeRequest request(u"Exporting \"Trailer\" & more");
  ASSERT_TRUE(request.SetActive(true));
  EXPECT_THAT(NewCalls(), ElementsAre(ElementsAre("Inhibit", "sleep", "Corlane",
                                                  "Exporting \"Trailer\" & more", "block")));
  pollfd watch{services_->LockWatch(), POLLIN, 0};
  EXPECT_EQ(::poll(&watch, 1, 0), 0) << "the lock must be held while the request is active";

  EXPECT_TRUE(request.SetActive(false));
  EXPECT_EQ(::poll(&watch, 1, 5000), 1) << "releasing must close the lock";
  EXPECT_TRUE(services_->Disown("org.freedesktop.login1"));
}

TEST_F(DbusBackendsTest, ARefusedLockOrAMissingLogindLeavesTheRequestReleased) {
  KeepAwakeRequest request(u"Exporting");
  EXPECT_FALSE(request.SetActive(true));  // nobody owns the name

  ASSERT_TRUE(services_->Own("org.freedesktop.login1"));
  services_->RefuseInhibit(true);
  EXPECT_FALSE(request.SetActive(true));
  EXPECT_FALSE(request.IsActive());
  services_->RefuseInhibit(false);
  EXPECT_TRUE(services_->Disown("org.freedesktop.login1"));
}

TEST_F(DbusBackendsTest, RevealAsksTheFileManagerToSelectTheItem) {
  ASSERT_TRUE(services_->Own("org.freedesktop.FileManager1"));
  EXPECT_TRUE(RevealInExplorer(u"/srv/media/Take 1.mov"));
  EXPECT_THAT(NewCalls(),
              ElementsAre(ElementsAre("ShowItems", "file:///srv/media/Take%201.mov", "startup:")));
  EXPECT_TRUE(services_->Disown("org.freedesktop.FileManager1"));
}

TEST_F(DbusBackendsTest, ShowItemsFailsWithoutAFileManager) {
  // Asked of the backend directly: RevealInExplorer would go on to start a real opener.
  EXPECT_FALSE(MakeDesktopShellBackend()->ShowItems({"file:///srv/media/a.mov"}));
  EXPECT_TRUE(NewCalls().empty());
}

}  // namespace
}  // namespace crl::platform
