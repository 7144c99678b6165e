// The portal chooser against a stand-in portal on a private session bus, so that the request
// object's path, the answer on it and the cancel reach the caller as a real portal sends them.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dialogs/portal_file_chooser.h"

namespace crl::platform {
namespace {

using ::testing::ElementsAre;

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
    <method name="SaveFile">
      <arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/>
    </method>
  </interface>
</node>)";

// Owns org.freedesktop.portal.Desktop on its own thread and answers every request at once
// with `answer`, on the Request path the portal documents.
class StandInPortal {
 public:
  StandInPortal(std::string address, std::string answer)
      : address_(std::move(address)), answer_(std::move(answer)) {
    thread_ = std::thread([this] { Run(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return state_ != kStarting; });
  }
  ~StandInPortal() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    if (context_ != nullptr) g_main_context_wakeup(context_);
    thread_.join();
  }

  bool Ready() {
    std::lock_guard lock(mutex_);
    return state_ == kReady;
  }
  std::vector<std::string> Methods() {
    std::lock_guard lock(mutex_);
    return methods_;
  }

 private:
  enum State { kStarting, kReady, kFailed };

  static void OnCall(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                     const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                     gpointer data) {
    auto* self = static_cast<StandInPortal*>(data);
    {
      std::lock_guard lock(self->mutex_);
      self->methods_.push_back(method);
    }
    GVariant* options = g_variant_get_child_value(parameters, 2);
    const gchar* token = "none";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string name = sender + 1;
    for (char& c : name) {
      if (c == '.') c = '_';
    }
    const std::string path = "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    GVariant* answer = g_variant_parse(nullptr, self->answer_.c_str(), nullptr, nullptr, nullptr);
    g_dbus_connection_emit_signal(connection, sender, path.c_str(),
                                  "org.freedesktop.portal.Request", "Response", answer, nullptr);
    g_variant_unref(answer);
  }

  void Run() {
    context_ = g_main_context_new();
    g_main_context_push_thread_default(context_);
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address_.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
    const GDBusInterfaceVTable table{OnCall, nullptr, nullptr, {}};
    bool ready = false;
    if (connection != nullptr && node != nullptr) {
      ready = g_dbus_connection_register_object(connection, "/org/freedesktop/portal/desktop",
                                                node->interfaces[0], &table, this, nullptr,
                                                nullptr) != 0;
      GVariant* owned = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
          "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr,
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
      ready = ready && owned != nullptr;
      if (owned != nullptr) g_variant_unref(owned);
    }
    {
      std::lock_guard lock(mutex_);
      state_ = ready ? kReady : kFailed;
    }
    changed_.notify_all();
    while (ready) {
      {
        std::lock_guard lock(mutex_);
        if (stop_) break;
      }
      g_main_context_iteration(context_, TRUE);
    }
    if (connection != nullptr) {
      g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    if (node != nullptr) g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
  }

  std::string address_;
  std::string answer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = kStarting;
  bool stop_ = false;
  std::vector<std::string> methods_;
  GMainContext* context_ = nullptr;
  std::thread thread_;
};

class PortalExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    g_test_dbus_up(bus_);
    address_ = g_test_dbus_get_bus_address(bus_) ? g_test_dbus_get_bus_address(bus_) : "";
    if (address_.empty()) GTEST_SKIP() << "no dbus-daemon to run a private bus";
  }
  void TearDown() override {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  GTestDBus* bus_ = nullptr;
  std::string address_;
};

TEST_F(PortalExchangeTest, ChosenFilesArriveOnTheRequestPath) {
  StandInPortal portal(address_,
                       "(uint32 0, {'uris': <['file:///a/one.mp4', 'file:///b/two%20.mov']>})");
  ASSERT_TRUE(portal.Ready());
  FileChooserRequest request;
  request.kind = FileChooserKind::kOpenFiles;
  request.title = u"Import";
  const auto chosen = ChooseWithPortal(request);
  ASSERT_TRUE(chosen);
  EXPECT_THAT(*chosen, ElementsAre("/a/one.mp4", "/b/two .mov"));
  EXPECT_THAT(portal.Methods(), ElementsAre("OpenFile"));
}

TEST_F(PortalExchangeTest, ACancelIsAnAnswerNotAMissingPortal) {
  StandInPortal portal(address_, "(uint32 1, @a{sv} {})");
  ASSERT_TRUE(portal.Ready());
  FileChooserRequest request;
  request.kind = FileChooserKind::kSaveFile;
  const auto chosen = ChooseWithPortal(request);
  ASSERT_TRUE(chosen);
  EXPECT_TRUE(chosen->empty());
  EXPECT_THAT(portal.Methods(), ElementsAre("SaveFile"));
}

TEST_F(PortalExchangeTest, WithoutAPortalAnotherChooserMayBeTried) {
  EXPECT_FALSE(ChooseWithPortal(FileChooserRequest{}));
}

}  // namespace
}  // namespace crl::platform
